#include "data/dbconnection.h"

#include <mysql.h>

#include <QList>

#include "core/appclock.h"
#include "data/clientlibrary.h"
#include "data/connectionerrors.h"

namespace {
// Character set of both connections. utf8mb4 rather than the three-byte
// "utf8": a four-byte character in a card or a name must arrive intact.
constexpr const char *kCharset = "utf8mb4";
// The server's mode with strict checks added (once).
constexpr const char *kStrictMode =
    "sql_mode = IF(FIND_IN_SET('STRICT_TRANS_TABLES', @@sql_mode) > 0, @@sql_mode, "
    "CONCAT_WS(',', NULLIF(@@sql_mode, ''), 'STRICT_TRANS_TABLES'))";
constexpr const char *kLockWait = "innodb_lock_wait_timeout = ";

// Closes a handle that did not become a link and throws its error.
[[noreturn]] void FailConnect(MYSQL *mysql, const QString &componentName) {
  const int code = int(mysql_errno(mysql));
  const QString text = QString::fromUtf8(mysql_error(mysql));
  const QString state = QString::fromLatin1(mysql_sqlstate(mysql));
  mysql_close(mysql);
  throw SqlErrorOf(componentName, code, text, state, true);
}

void SetTimeout(MYSQL *mysql, mysql_option option, int seconds) {
  const unsigned value = unsigned(seconds);
  mysql_options(mysql, option, &value);
}
}  // namespace

TDbLink::TDbLink(TDbConnection &owner) : m_owner(owner), m_settings(owner.Settings()) {}

TDbLink::~TDbLink() { Close(); }

MYSQL *TDbLink::Handle() {
  if (!m_mysql) Open();
  return m_mysql;
}

void TDbLink::Open() {
  if (m_mysql) return;
  PrepareClientLibrary();
  MYSQL *mysql = mysql_init(nullptr);
  if (!mysql) throw ESqlError(2008, QStringLiteral("MySQL client ran out of memory"));
  // The connect time-out also bounds the wait for the server's greeting: a
  // server that accepts but does not answer fails the connect with 2013.
  SetTimeout(mysql, MYSQL_OPT_CONNECT_TIMEOUT, m_settings.connectTimeoutSeconds);
  // Without these a server that stops answering (frozen host, dropped
  // packets) holds the statement, and the screen, for ever. A time-out is
  // a lost connection (2013).
  SetTimeout(mysql, MYSQL_OPT_READ_TIMEOUT, m_settings.readTimeoutSeconds);
  SetTimeout(mysql, MYSQL_OPT_WRITE_TIMEOUT, m_settings.readTimeoutSeconds);
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, kCharset);
  const QByteArray host = m_settings.host.toUtf8();
  const QByteArray user = m_settings.user.toUtf8();
  const QByteArray password = m_settings.password.toUtf8();
  const QByteArray database = m_settings.database.toUtf8();
  const QByteArray socket = m_settings.socket.toUtf8();
  const unsigned long flags = CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS;
  if (!mysql_real_connect(mysql, socket.isEmpty() ? host.constData() : nullptr, user.constData(),
                          password.constData(), database.constData(), unsigned(m_settings.port),
                          socket.isEmpty() ? nullptr : socket.constData(), flags))
    FailConnect(mysql, m_settings.componentName);
  if (!SetUpSession(mysql)) FailConnect(mysql, m_settings.componentName);
  // Before this link repeats anything, the sessions given up on end, with
  // their locks: this link has just been answered, so the server is there.
  if (!m_owner.Abandoned().EndOn(mysql, m_settings.componentName))
    FailConnect(mysql, m_settings.componentName);
  m_mysql = mysql;
  m_threadId = mysql_thread_id(mysql);
  m_openedMs = TAbandonedSessions::SteadyMs();
  ++m_generation;
  m_inTransaction = false;
}

// One statement for the session's settings: strict mode and the lock wait
// (our own database). False when it failed (the error is in mysql).
bool TDbLink::SetUpSession(MYSQL *mysql) const {
  QList<QByteArray> settings;
  if (m_settings.strictMode) settings.append(kStrictMode);
  if (m_settings.lockWaitSeconds > 0)
    settings.append(kLockWait + QByteArray::number(m_settings.lockWaitSeconds));
  if (settings.isEmpty()) return true;
  const QByteArray sql = "SET SESSION " + settings.join(", ");
  return mysql_real_query(mysql, sql.constData(), (unsigned long)sql.size()) == 0;
}

void TDbLink::Close() {
  if (!m_mysql) return;
  mysql_close(m_mysql);
  m_mysql = nullptr;
  m_inTransaction = false;
}

void TDbLink::Drop() {
  if (!m_mysql) return;
  m_owner.Abandoned().Add(m_threadId, m_openedMs);
  Close();
}

void TDbLink::Reconnect() {
  Drop();
  Open();
}

unsigned long TDbLink::ServerThreadId() { return mysql_thread_id(Handle()); }

void TDbLink::ExecDirect(const QByteArray &sql) {
  MYSQL *mysql = Handle();
  if (mysql_real_query(mysql, sql.constData(), sql.size()) != 0) ThrowLastError();
  // Statements sent here return no rows; drain anything that came anyway.
  do {
    if (MYSQL_RES *res = mysql_store_result(mysql)) mysql_free_result(res);
  } while (mysql_next_result(mysql) == 0);
}

void TDbLink::ThrowLastError(const QString &context) {
  const int code = m_mysql ? int(mysql_errno(m_mysql)) : 2006;
  QString text = m_mysql ? QString::fromUtf8(mysql_error(m_mysql))
                         : QStringLiteral("MySQL server has gone away");
  const QString state = m_mysql ? QString::fromLatin1(mysql_sqlstate(m_mysql)) : QString();
  if (!context.isEmpty()) text = context + QStringLiteral(": ") + text;
  throw SqlErrorOf(m_settings.componentName, code, text, state);
}

TDbConnection::TDbConnection(TConnectionSettings settings) : m_settings(std::move(settings)) {}

TDbConnection::~TDbConnection() = default;

void TDbConnection::Open() { PrimaryLink().Open(); }

void TDbConnection::Close() {
  for (auto &link : m_links) link->Close();
}

bool TDbConnection::Connected() const { return !m_links.empty() && m_links.front()->Connected(); }

TDbLink &TDbConnection::PrimaryLink() {
  if (m_links.empty()) m_links.push_back(std::make_unique<TDbLink>(*this));
  return *m_links.front();
}

TDbLink &TDbConnection::FreeLink() {
  for (auto &link : m_links)
    if (!link->InTransaction()) return *link;
  m_links.push_back(std::make_unique<TDbLink>(*this));
  return *m_links.back();
}

void TDbConnection::Touch() { m_lastActivity = NowMSecsSinceEpoch() / 1000; }
