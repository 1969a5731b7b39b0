/*
 * Sets up the user tests: test-mode paths and resources, SQL text that inserts users, and a
 * counter of card-read events. TModuleHost builds a shown window with a button column holding a
 * log-off button named sbtLogOff beside a stretching work area, and it logs in through the
 * program's module-button logic. TMessageResponder installs a message box handler for its
 * lifetime, records each request and restores the previous handler.
 */
#include "support/userstest.h"

#include <QHBoxLayout>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/modulelist.h"
#include "app/userbuttons.h"
#include "core/identity.h"
#include "data/messages.h"
#include "gui/glyph.h"
#include "modules/appmodules.h"
#include "users/password.h"

void InitUsersTest() {
  QStandardPaths::setTestModeEnabled(true);
  InitIdentity();
  InitResources();
}

void RegisterModulesOnce() {
  // Registration runs only while no module class is registered, so several tests can call this and
  // the modules are registered once.
  if (!AppModules().ModuleClasses().isEmpty()) return;
  RegisterAllModules();
}

QString StoredUserColumn(const TestDatabase &db, const QString &column, const QString &loginId) {
  return db.QueryApp(QStringLiteral("select %1 from desktop_app_users where login_id=%2")
                         .arg(column, SqlText(loginId)));
}

bool TCardReadCounter::event(QEvent *event) {
  if (event->type() == QEvent::Type(UM_CARD_READ)) {
    ++count;
    // Accepting the event here counts it once and keeps it from reaching the default handler.
    return true;
  }
  return QObject::event(event);
}

TModuleHost::TModuleHost(QSize workAreaMinimum) : m_window(std::make_unique<QWidget>()) {
  auto *columns = new QHBoxLayout(m_window.get());
  m_panel = new QWidget;
  auto *buttons = new QVBoxLayout(m_panel);
  auto *logOff = new QToolButton;
  logOff->setObjectName(QStringLiteral("sbtLogOff"));
  buttons->addWidget(logOff);
  buttons->addStretch();
  columns->addWidget(m_panel);
  m_workArea = new QWidget;
  m_workArea->setMinimumSize(workAreaMinimum);
  columns->addWidget(m_workArea, 1);
  m_window->show();
}

// The frames go first: closing one reaches back into the registry.
TModuleHost::~TModuleHost() { AppModules().CloseAll(); }

bool TModuleHost::LogIn(const QString &loginId) const {
  return LogInWithModuleButtons(loginId, m_panel, m_workArea, 72);
}

QString SqlText(const QString &text) {
  QString escaped = text;
  // Backslashes and quotes are both doubled; for example it's a\b becomes 'it''s a\\b'.
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
      .replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

void InsertUser(const TestDatabase &db, const TTestUser &user) { db.ExecApp(InsertUserSql(user)); }

QString InsertUserSql(const TTestUser &user) {
  // An empty password, or one marked plain, is stored as given; any other is hashed first, as the
  // program would store it.
  const QString stored =
      user.password.isEmpty() || user.plainPassword ? user.password : HashPassword(user.password);
  return (
      QStringLiteral("insert into desktop_app_users (login_id, login_passwd, user_name, card_id, "
                     "login_forbidden, privileges) values (%1, %2, %3, %4, %5, %6);")
          .arg(SqlText(user.loginId), SqlText(stored), SqlText(user.userName),
               user.cardId.isEmpty() ? QStringLiteral("null") : SqlText(user.cardId),
               QString::number(user.forbidden), SqlText(user.privileges)));
}

TMessageResponder::TMessageResponder(MsgButton answer) : m_answer(answer) {
  m_previous = InstallMessageBoxHandler([this](const MessageRequest &request) {
    requests.append(request);
    // MsgButton::None means each message gets its own default button as the answer.
    return m_answer == MsgButton::None ? request.defaultButton : m_answer;
  });
}

TMessageResponder::~TMessageResponder() { InstallMessageBoxHandler(m_previous); }

QStringList TMessageResponder::Texts() const {
  QStringList texts;
  for (const MessageRequest &request : requests) texts.append(request.text);
  return texts;
}
