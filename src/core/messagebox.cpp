#include "core/messagebox.h"

#include <QTextStream>

namespace {

// Without a widget library there is nobody to ask: the text goes to stderr
// and the default button is the answer.
MsgButton PrintToStderr(const MessageRequest &request) {
  QTextStream(stderr) << request.text << Qt::endl;
  return request.defaultButton;
}

MessageHandler &CurrentHandler() {
  static MessageHandler handler = PrintToStderr;
  return handler;
}

}  // namespace

MsgButton ShowMessage(const QString &text, MsgIcon icon, MsgButtons buttons,
                      MsgButton defaultButton, const QString &caption) {
  const MessageRequest request{text, icon, buttons, defaultButton, caption};
  // Copy: a handler may install another one while it runs.
  const MessageHandler handler = CurrentHandler();
  return handler(request);
}

MessageHandler InstallMessageBoxHandler(MessageHandler handler) {
  MessageHandler previous = CurrentHandler();
  CurrentHandler() = handler ? std::move(handler) : MessageHandler(PrintToStderr);
  return previous;
}
