#include "data/dbconnection.h"

#include <mysql.h>

#include "core/appclock.h"
#include "data/clientlibrary.h"
#include "data/sqlerror.h"

namespace {
// Character set of both connections. utf8mb4 rather than the three-byte
// "utf8": a four-byte character in a card or a name must arrive intact.
constexpr const char *kCharset = "utf8mb4";
// The server's mode with strict checks added (once).
constexpr const char *kStrictMode =
    "SET SESSION sql_mode = IF(FIND_IN_SET('STRICT_TRANS_TABLES', @@sql_mode) > 0, @@sql_mode, "
    "CONCAT_WS(',', NULLIF(@@sql_mode, ''), 'STRICT_TRANS_TABLES'))";
}  // namespace

TDbLink::TDbLink(const TConnectionSettings &settings) : m_settings(settings) {}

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
  const unsigned connectTimeout = unsigned(m_settings.connectTimeoutSeconds);
  mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  if (m_settings.readTimeoutSeconds > 0) {
    const unsigned readTimeout = unsigned(m_settings.readTimeoutSeconds);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  }
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, kCharset);
  const QByteArray host = m_settings.host.toUtf8();
  const QByteArray user = m_settings.user.toUtf8();
  const QByteArray password = m_settings.password.toUtf8();
  const QByteArray database = m_settings.database.toUtf8();
  const QByteArray socket = m_settings.socket.toUtf8();
  const unsigned long flags = CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS;
  if (!mysql_real_connect(mysql, socket.isEmpty() ? host.constData() : nullptr, user.constData(),
                          password.constData(), database.constData(), unsigned(m_settings.port),
                          socket.isEmpty() ? nullptr : socket.constData(), flags)) {
    const int code = int(mysql_errno(mysql));
    const QString text = QString::fromUtf8(mysql_error(mysql));
    mysql_close(mysql);
    throw ESqlError(code, text);
  }
  if (m_settings.strictMode && mysql_query(mysql, kStrictMode) != 0) {
    const int code = int(mysql_errno(mysql));
    const QString text = QString::fromUtf8(mysql_error(mysql));
    mysql_close(mysql);
    throw ESqlError(code, text);
  }
  m_mysql = mysql;
  ++m_generation;
  m_inTransaction = false;
}

void TDbLink::Close() {
  if (!m_mysql) return;
  mysql_close(m_mysql);
  m_mysql = nullptr;
  m_inTransaction = false;
}

void TDbLink::Reconnect() {
  Close();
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
  throw ESqlError(code, text, state);
}

TDbConnection::TDbConnection(TConnectionSettings settings) : m_settings(std::move(settings)) {}

TDbConnection::~TDbConnection() = default;

void TDbConnection::Open() { PrimaryLink().Open(); }

void TDbConnection::Close() {
  for (auto &link : m_links) link->Close();
}

bool TDbConnection::Connected() const { return !m_links.empty() && m_links.front()->Connected(); }

TDbLink &TDbConnection::PrimaryLink() {
  if (m_links.empty()) m_links.push_back(std::make_unique<TDbLink>(m_settings));
  return *m_links.front();
}

TDbLink &TDbConnection::FreeLink() {
  for (auto &link : m_links)
    if (!link->InTransaction()) return *link;
  m_links.push_back(std::make_unique<TDbLink>(m_settings));
  return *m_links.back();
}

void TDbConnection::Touch() { m_lastActivity = NowMSecsSinceEpoch() / 1000; }
