/*
 * Test helpers that move the program's data folder into a temporary home, read the run log back as
 * lines, and answer message boxes with a fixed button.
 */
#include "apptest.h"

#include "identity.h"
#include "runlog.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

void UsePrivateDataFolder() {
  static QTemporaryDir home;  // removed when the test program ends
  QVERIFY(home.isValid());
  qputenv("HOME", home.path().toLocal8Bit());
  QStandardPaths::setTestModeEnabled(true);
  InitIdentity();
  QVERIFY(DataFolder().startsWith(home.path()));
}

QStringList RunLogLines() {
  QFile file(RunLogFileName());
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(file.readAll());
  // Without the chop, splitting "a\r\nb\r\n" would add an empty last entry; this way it gives
  // ["a", "b"].
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

TMessageResponder::TMessageResponder(MsgButton answer) : answer(answer) {
  // Each request is recorded and answered with the fixed button until the destructor puts back the
  // previous handler.
  m_previous = InstallMessageBoxHandler([this](const MessageRequest &request) {
    requests.append(request);
    return this->answer;
  });
}

TMessageResponder::~TMessageResponder() { InstallMessageBoxHandler(m_previous); }
