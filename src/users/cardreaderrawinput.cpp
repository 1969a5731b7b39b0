// Windows: the Qt side of the raw-input card reader. A native event filter
// hands the GUI thread's messages to TRawInputKeyboardWin (cardreader_win.cpp)
// and turns what it reports into buffer keys and run-log lines.
#ifdef _WIN32

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include "users/cardreader_win.h"
#include "users/cardreaderbackend.h"
#include "users/cardreaderbuffer.h"
#include "core/format.h"
#include "core/runlog.h"
#include "core/utilities.h"

namespace {

const QString DefaultDevicePathPrefix = QStringLiteral(R"(\\?\HID#VID_FFFF&PID_0035&MI_00#)");
const QString RegisterFailedLog = QStringLiteral("Failed to register raw input keyboard.");
const QString WrongSizeLog = QStringLiteral("GetRawInputData returned a wrong size data.");
const QString DeviceNameLog = QStringLiteral("HID Keyboard device name: %s");
const QString RemovedMessageLog = QStringLiteral("Remove Msg: %s to %d");

// Qt sends a top-level window's messages under this type; the dispatcher's
// copy of the same message ("windows_dispatcher_MSG") is left alone so each
// WM_INPUT is read once.
const QByteArray WindowMessageType = QByteArrayLiteral("windows_generic_MSG");

HWND WindowHandle(QObject *target) {
  auto *widget = qobject_cast<QWidget *>(target);
  return widget ? reinterpret_cast<HWND>(widget->winId()) : nullptr;
}

class TRawInputBackend final : public TCardReaderBackend,
                               public QAbstractNativeEventFilter,
                               private TRawKeyboardSink {
 public:
  TRawInputBackend(const QString &prefix, QObject *target, TCardReaderBuffer &buffer)
      : m_buffer(buffer), m_keyboard(prefix.toStdWString(), WindowHandle(target), *this) {
    m_active = m_keyboard.Register();
    if (!m_active) {
      LogError(RegisterFailedLog);
      return;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~TRawInputBackend() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool Active() const override { return m_active; }

  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
    if (eventType == WindowMessageType && message)
      m_keyboard.HandleMessage(*static_cast<const MSG *>(message));
    return false;  // DefWindowProc still runs: it frees the raw input
  }

 private:
  void ReaderKey(wchar_t character) override { m_buffer.AddKey(QChar(char16_t(character))); }
  void KeyboardDeviceName(const std::wstring &name) override {
    LogDebug(DeviceNameLog, {QString::fromStdWString(name)});
  }
  void KeyMessageRemoved(UINT message, HWND window) override {
    LogDebug(RemovedMessageLog, {MessageName(message), qint64(reinterpret_cast<quintptr>(window))});
  }
  void RawInputSizeMismatch() override { LogError(WrongSizeLog); }

  TCardReaderBuffer &m_buffer;
  TRawInputKeyboardWin m_keyboard;
  bool m_active = false;
};

}  // namespace

QString PlatformCardReaderDefaultPrefix() { return DefaultDevicePathPrefix; }

std::unique_ptr<TCardReaderBackend> CreateCardReaderBackend(const QString &devicePathPrefix,
                                                            QObject *targetWindow,
                                                            TCardReaderBuffer &buffer) {
  return std::make_unique<TRawInputBackend>(devicePathPrefix, targetWindow, buffer);
}

#endif  // _WIN32
