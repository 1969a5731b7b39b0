#pragma once
// Every message box of the program goes through ShowMessage(). The widget
// library installs the real dialog (InstallMessageBoxHandler); tests install a
// responder that records the text and answers, so no test ever blocks; a
// program without widgets (korvane-cli) gets the text on stderr and the
// default button as the answer.
#include <QString>
#include <functional>

enum class MsgIcon { Information, Warning, Error, Question, None };  // None: a plain box
enum class MsgButton { None = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8 };
using MsgButtons = int;  // an OR of MsgButton values

struct MessageRequest {
  QString text;
  MsgIcon icon = MsgIcon::Information;
  MsgButtons buttons = int(MsgButton::Ok);
  MsgButton defaultButton = MsgButton::Ok;
  QString caption;  // empty: the program's title
};
using MessageHandler = std::function<MsgButton(const MessageRequest &)>;

MsgButton ShowMessage(const QString &text, MsgIcon icon = MsgIcon::Information,
                      MsgButtons buttons = int(MsgButton::Ok),
                      MsgButton defaultButton = MsgButton::Ok, const QString &caption = {});
// Returns the previous handler so a test can restore it.
MessageHandler InstallMessageBoxHandler(MessageHandler handler);
