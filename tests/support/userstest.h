#pragma once
// Shared by the users tests: the program's set-up for a test, users in the
// test database, the five module classes, a window to show them in, a
// message-box responder and a card-read counter.
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "core/messagebox.h"
#include "support/testdatabase.h"

// Test-mode folders, identity, resources; call from initTestCase.
void InitUsersTest();
// Registers the program's five module classes, in their order, into
// AppModules() (once per test program).
void RegisterModulesOnce();

struct TTestUser {
  QString loginId;
  QString password;  // stored hashed unless plainPassword; empty = none
  QString userName;
  QString cardId;  // empty = null
  int forbidden = 0;
  QString privileges;
  bool plainPassword = false;
};
void InsertUser(const TestDatabase &db, const TTestUser &user);
// The insert statement of one user (to batch several in one ExecApp).
QString InsertUserSql(const TTestUser &user);
// An SQL string literal.
QString SqlText(const QString &text);
// One column (or expression over the columns) of a stored user, as text.
QString StoredUserColumn(const TestDatabase &db, const QString &column, const QString &loginId);

// Counts the UM_CARD_READ events posted to it.
class TCardReadCounter : public QObject {
 public:
  int count = 0;
  bool event(QEvent *event) override;
};

// A stand-in for the main window, shown at once: a column for the module
// buttons, headed by a "sbtLogOff" button as in the program, beside the
// work area that hosts the module frames.
class TModuleHost {
 public:
  explicit TModuleHost(QSize workAreaMinimum);
  ~TModuleHost();
  QWidget *Panel() const { return m_panel; }
  QWidget *WorkArea() const { return m_workArea; }
  // LogInWithModuleButtons into this window.
  bool LogIn(const QString &loginId) const;

 private:
  std::unique_ptr<QWidget> m_window;
  QWidget *m_panel = nullptr;
  QWidget *m_workArea = nullptr;
};

// Answers every message box while it exists, recording the requests.
class TMessageResponder {
 public:
  explicit TMessageResponder(MsgButton answer = MsgButton::None);  // None = the default button
  ~TMessageResponder();
  TMessageResponder(const TMessageResponder &) = delete;
  TMessageResponder &operator=(const TMessageResponder &) = delete;

  void SetAnswer(MsgButton answer) { m_answer = answer; }
  QStringList Texts() const;
  QList<MessageRequest> requests;

 private:
  MsgButton m_answer;
  MessageHandler m_previous;
};
