/*
 * Reads the first administrator's password for db-init. Typed writes a prompt to standard error,
 * reads a hidden line and turns end of input into an EKorvaneError. ReadNewPassword asks twice at
 * a terminal, otherwise takes the first line of standard input, and refuses an empty result either
 * way.
 */
#include "cli/passwordprompt.h"

#include <cstdio>
#include <string>

#include "cli/terminalinput.h"

namespace {

const char *const kPrompt = "管理员密码：";
const char *const kPromptAgain = "再输入一次：";
const QString kNoPassword = QStringLiteral("没有读到密码（标准输入已结束）");
const QString kEmpty = QStringLiteral("密码不能为空");
const QString kDiffer = QStringLiteral("两次输入的密码不同，没有建立任何内容");

QString Typed(const char *prompt) {
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  std::string line;
  if (!ReadHiddenLine(line)) throw EKorvaneError(kNoPassword);
  return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

}  // namespace

QString ReadNewPassword() {
  QString password;
  if (StandardInputIsTerminal()) {
    password = Typed(kPrompt);
    // An empty first typing skips the second prompt and falls through to the empty-password error
    // below.
    if (!password.isEmpty() && Typed(kPromptAgain) != password) throw EKorvaneError(kDiffer);
  } else {
    std::string line;
    if (!ReadInputLine(line)) throw EKorvaneError(kNoPassword);
    password = QString::fromUtf8(line.data(), qsizetype(line.size()));
  }
  if (password.isEmpty()) throw EKorvaneError(kEmpty);
  return password;
}
