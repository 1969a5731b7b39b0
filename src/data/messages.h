#pragma once
// The main window's private messages, as custom events with the numbers the
// program has always used (WM_USER + n).
#include <QEvent>
#include <QCoreApplication>

enum UserMessage : int {
  UM_START = 1025,
  UM_DB_CONNECTING = 1026,
  UM_DB_CONNECTED = 1027,
  UM_DB_CONNECT_FAILED = 1028,
  UM_PROGRESS = 1029,
  UM_LOG_OFF = 1030,
  UM_LOG_ON = 1031,
  UM_CARD_READ = 1124,
};

class TUserMessageEvent : public QEvent {
 public:
  TUserMessageEvent(UserMessage message, qint64 wParam = 0, qint64 lParam = 0)
      : QEvent(QEvent::Type(message)), wParam(wParam), lParam(lParam) {}
  qint64 wParam;
  qint64 lParam;
};

// Thread-safe: posts the message to target's event queue.
inline void PostUserMessage(QObject *target, UserMessage message, qint64 wParam = 0,
                            qint64 lParam = 0) {
  if (target) QCoreApplication::postEvent(target, new TUserMessageEvent(message, wParam, lParam));
}
