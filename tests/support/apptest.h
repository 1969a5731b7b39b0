#pragma once
// Shared by the application-shell tests.
#include <QList>
#include <QString>
#include <QStringList>

#include "core/messagebox.h"

// Points $HOME at a fresh temporary folder and switches QStandardPaths to
// its test mode, so DataFolder() is private to this test run (tests run in
// parallel), then calls InitIdentity(). Call first in initTestCase().
void UsePrivateDataFolder();

// Writes an executable shell script `name` into a private folder that is put
// first on PATH (once), so programs the code under test runs are stand-ins.
// Returns the folder.
QString InstallStandIn(const QString &name, const QByteArray &script);
// A "ping" that always answers, so the start-up finds the servers reachable.
void InstallAnsweringPing();

// The run log's lines (without CR LF) since the last StartRunLog().
QStringList RunLogLines();

// Answers every message box with a chosen button and records the requests,
// so no test ever blocks on a dialog. Restores the previous handler when
// it goes.
class TMessageResponder {
 public:
  explicit TMessageResponder(MsgButton answer = MsgButton::Ok);
  ~TMessageResponder();
  QList<MessageRequest> requests;
  MsgButton answer;

 private:
  MessageHandler m_previous;
};
