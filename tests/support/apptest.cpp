#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "support/apptest.h"
#include "core/identity.h"
#include "core/runlog.h"

void UsePrivateDataFolder() {
  static QTemporaryDir home;  // removed when the test program ends
  QVERIFY(home.isValid());
  qputenv("HOME", home.path().toLocal8Bit());
  QStandardPaths::setTestModeEnabled(true);
  // Identity is set up only after HOME and test mode change, which is what the check below
  // expects.
  InitIdentity();
  QVERIFY(DataFolder().startsWith(home.path()));
}

QString InstallStandIn(const QString &name, const QByteArray &script) {
  static QTemporaryDir bin;
  static bool onPath = false;
  if (!onPath) {
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    onPath = true;
  }
  QFile file(bin.filePath(name));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write a stand-in");
  file.write(script);
  file.close();
  // Owner read, write and execute permissions make the script runnable as a command.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return bin.path();
}

void InstallAnsweringPing() {
  InstallStandIn(QStringLiteral("ping"),
                 "#!/bin/sh\necho '64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.1 ms'\n");
}

QStringList RunLogLines() {
  QFile file(RunLogFileName());
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(file.readAll());
  // Only one trailing CR LF is dropped, so "a\r\nb\r\n" gives ["a","b"] with no empty last line;
  // an empty or missing file gives an empty list.
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

TMessageResponder::TMessageResponder(MsgButton answer) : answer(answer) {
  // The lambda reads this->answer on every call, so setting answer later changes the reply.
  m_previous = InstallMessageBoxHandler([this](const MessageRequest &request) {
    requests.append(request);
    return this->answer;
  });
}

TMessageResponder::~TMessageResponder() { InstallMessageBoxHandler(m_previous); }
