/*
 * Builds the plan benches' test day and the reference client they time against. MakeDay formats
 * every row as SQL text and sends each table's rows through TClient::Exec as one multi-row insert.
 * The benches then send their own statements through TClient::Run, which turns each list of TParam
 * values into MYSQL_BIND entries for one execution. Everything sits in an anonymous namespace, so
 * each bench that includes the header gets its own copy.
 */
#pragma once
// The day of the plan benches: a covering plan of 500 machine plans over 40
// cards, written into the databases the deployment settings name (fresh
// ones) by a minimal client of the MariaDB C library, which the benches also
// use as their reference.
#include <mysql.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/connectionsettings.h"
#include "data/dm.h"

namespace {

// Also the number of fnUpdateBFPlan calls that PrintCounts in the bfplan bench subtracts when it
// reports statements beyond the expected ones.
constexpr int kMachinePlans = 500;
constexpr int kCards = 40;
const QDate kDate(2030, 1, 10);

// Any client failure prints the step name and the library's message and ends the process with
// status 1, so no bench goes on timing after a failed statement.
[[noreturn]] void die(const char *what, const char *message) {
  std::fprintf(stderr, "%s: %s\n", what, message);
  std::exit(1);
}

// One bound parameter of a prepared statement.
struct TParam {
  // kind chooses which of the value fields below Run points the binding at; the other fields stay
  // unused.
  enum Kind { Int, Text, Date, DateTime } kind = Int;
  long long i = 0;
  std::string text;
  MYSQL_TIME time{};

  static TParam Of(long long value) { return {Int, value, {}, {}}; }
  static TParam Of(const QString &value) { return {Text, 0, value.toStdString(), {}}; }
  // Copies the calendar fields one by one, so milliseconds are dropped: 08:30:00.500 binds as
  // 08:30:00. time_type follows kind, so OfDate gives a date-only value.
  static TParam Of(const QDateTime &value, Kind kind = DateTime) {
    TParam p{kind, 0, {}, {}};
    p.time.year = unsigned(value.date().year());
    p.time.month = unsigned(value.date().month());
    p.time.day = unsigned(value.date().day());
    p.time.hour = unsigned(value.time().hour());
    p.time.minute = unsigned(value.time().minute());
    p.time.second = unsigned(value.time().second());
    p.time.time_type = kind == Date ? MYSQL_TIMESTAMP_DATE : MYSQL_TIMESTAMP_DATETIME;
    return p;
  }
  // Midnight of the date, marked Date, so Run binds it as MYSQL_TYPE_DATE.
  static TParam OfDate(const QDate &value) { return Of(QDateTime(value, QTime(0, 0)), Date); }
};

// The minimal client: one connection, text statements and prepared
// statements whose results are fetched and dropped.
class TClient {
 public:
  // The character set is set before connecting so that it applies to this connection.
  // CLIENT_MULTI_RESULTS lets Exec and FetchAll walk several result sets. An empty socket setting
  // is passed as null rather than as an empty path.
  explicit TClient(const TConnectionSettings &s) : m_mysql(mysql_init(nullptr)) {
    mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = s.host.toUtf8(), user = s.user.toUtf8(), password = s.password.toUtf8(),
                     db = s.database.toUtf8(), socket = s.socket.toUtf8();
    if (!mysql_real_connect(m_mysql, host.constData(), user.constData(), password.constData(),
                            db.constData(), unsigned(s.port),
                            socket.isEmpty() ? nullptr : socket.constData(), CLIENT_MULTI_RESULTS))
      die("connect", mysql_error(m_mysql));
  }
  ~TClient() { mysql_close(m_mysql); }

  // Drains every result set of the statement, freeing each stored result, so the connection
  // accepts the next command. Statements without rows give a null result, which the loop skips.
  void Exec(const QByteArray &sql) {
    if (mysql_real_query(m_mysql, sql.constData(), (unsigned long)sql.size()))
      die("query", mysql_error(m_mysql));
    do {
      if (MYSQL_RES *result = mysql_store_result(m_mysql)) mysql_free_result(result);
    } while (mysql_next_result(m_mysql) == 0);
  }

  std::map<std::string, long long> Status() {
    std::map<std::string, long long> values;
    const char *sql =
        "show global status where variable_name in ('Com_stmt_execute', "
        "'Com_stmt_prepare', 'Com_begin', 'Com_commit', 'Com_rollback')";
    if (mysql_query(m_mysql, sql)) die("status", mysql_error(m_mysql));
    // Rows are name and value as text; a counter missing from the result stays missing from the
    // map. The counters are server-wide, so statements from other clients count too.
    MYSQL_RES *result = mysql_store_result(m_mysql);
    while (MYSQL_ROW row = mysql_fetch_row(result)) values[row[0]] = std::atoll(row[1]);
    mysql_free_result(result);
    return values;
  }

  // Prepares sql, executes it once per parameter list, fetches every row
  // into nothing; returns the first column of the last row as an integer.
  long long Run(const char *sql, const std::vector<std::vector<TParam>> &executions) {
    // One prepare serves every parameter list, so the server sees one Com_stmt_prepare and one
    // Com_stmt_execute per list. For example, the 500 fnUpdateBFPlan calls of the bfplan bench are
    // 1 prepare and 500 executes.
    MYSQL_STMT *stmt = mysql_stmt_init(m_mysql);
    if (mysql_stmt_prepare(stmt, sql, (unsigned long)std::strlen(sql)))
      die("prepare", mysql_stmt_error(stmt));
    // Stays 0 when executions is empty or when no execution returns rows.
    long long value = 0;
    for (const std::vector<TParam> &params : executions) {
      // Rebuilt for each execution. The binds point into params and lengths, which must stay alive
      // until mysql_stmt_execute has read them.
      std::vector<MYSQL_BIND> binds(params.size());
      std::vector<unsigned long> lengths(params.size());
      for (size_t k = 0; k < params.size(); ++k) {
        MYSQL_BIND &b = binds[k];
        std::memset(&b, 0, sizeof b);
        // MYSQL_BIND.buffer is a non-const pointer, hence the cast; Run itself writes nothing into
        // params.
        TParam &p = const_cast<TParam &>(params[k]);
        switch (p.kind) {
          case TParam::Int:
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &p.i;
            break;
          case TParam::Text:
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = p.text.data();
            // The length is given through b.length, which is read when the statement executes, so
            // lengths must outlive the bind call.
            lengths[k] = (unsigned long)p.text.size();
            b.buffer_length = lengths[k];
            b.length = &lengths[k];
            break;
          case TParam::Date:
          case TParam::DateTime:
            b.buffer_type = p.kind == TParam::Date ? MYSQL_TYPE_DATE : MYSQL_TYPE_DATETIME;
            // Date and DateTime share the MYSQL_TIME field; only the buffer type tells them apart.
            b.buffer = &p.time;
            break;
        }
      }
      // A statement without placeholders gets empty lists and is not bound.
      if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()))
        die("bind", mysql_stmt_error(stmt));
      if (mysql_stmt_execute(stmt)) die("execute", mysql_stmt_error(stmt));
      value = FetchAll(stmt);
    }
    mysql_stmt_close(stmt);
    return value;
  }

 private:
  // Fetches every result set. continue jumps to the loop condition, so result sets with zero
  // columns are skipped but the sets after them are still reached. Each column is fetched as a
  // string into a 256-byte buffer. Longer values come back as MYSQL_DATA_TRUNCATED, which the
  // fetch loop accepts. The result is the first column of the last row of the last set that has
  // rows, read with atoll, so text gives 0.
  static long long FetchAll(MYSQL_STMT *stmt) {
    long long value = 0;
    do {
      const unsigned columns = mysql_stmt_field_count(stmt);
      if (columns == 0) continue;
      // Buffers the whole result on the client before binding.
      mysql_stmt_store_result(stmt);
      std::vector<MYSQL_BIND> results(columns);
      std::vector<std::vector<char>> buffers(columns, std::vector<char>(256));
      std::vector<unsigned long> lengths(columns);
      for (unsigned i = 0; i < columns; ++i) {
        std::memset(&results[i], 0, sizeof results[i]);
        results[i].buffer_type = MYSQL_TYPE_STRING;
        results[i].buffer = buffers[i].data();
        results[i].buffer_length = 256;
        results[i].length = &lengths[i];
      }
      mysql_stmt_bind_result(stmt, results.data());
      int status;
      // lengths holds the full length, so the parse is clamped to 255 bytes of the buffer: a
      // 300-byte value is parsed from its first 255.
      while ((status = mysql_stmt_fetch(stmt)) == 0 || status == MYSQL_DATA_TRUNCATED)
        value =
            std::atoll(std::string(buffers[0].data(), std::min<size_t>(lengths[0], 255)).c_str());
      mysql_stmt_free_result(stmt);
    } while (mysql_stmt_next_result(stmt) == 0);
    return value;
  }

  MYSQL *m_mysql;
};

// A day: kCards cards with an S and a Z yarn, kMachinePlans machines known
// to both databases, and a plan whose every tenth machine needs no nylon.
void MakeDay(TClient &app, TClient &erp) {
  // The VALUES lists for the five tables are built as text first, then each list is sent as one
  // insert.
  QStringList cards, machines, erpMachines, details;
  for (int c = 1; c <= kCards; ++c)
    cards.append(QStringLiteral("(%1, 'GY-%1', 'B%1', 1000, '{\"p32\":\"8\",\"p294\":\"1\","
                                "\"p15\":\"N%1\",\"p213\":\"1\",\"p16\":\"红%1\",\"p300\":\"2\","
                                "\"p132\":\"M%1\",\"p214\":\"2\",\"p133\":\"蓝%1\"}')")
                     .arg(c));
  for (int m = 1; m <= kMachinePlans; ++m) {
    // The numbers run from 1001 to 1500. Each one is the ERP machine id and number, the detail's
    // machine_id, and the digits of the application's machine_num.
    const int number = 1000 + m;
    machines.append(QStringLiteral("('BF%1', '包覆机', '总部.包覆一部', '伟峰', 240)").arg(number));
    erpMachines.append(QStringLiteral("(%1, '%1', 'WF240', 1, 2)").arg(number));
    // Start times step 100 seconds from 08:30 on kDate. Machine 1 starts at 08:31:40 and machine
    // 500 starts at 08:30 plus 50000 s, which is 22:23:20.
    const qint64 start = LocalDateTimeToUnix(QDateTime(kDate, QTime(8, 30)).addSecs(m * 100));
    // Card ids wrap within 1..kCards: for m = 39, (m+1)%40+1 = 1 and m%40+1 = 40. is_need_stock is
    // 1 for every tenth machine and 2 for the rest. Detail ids equal m, so change(run) in the
    // bfplan bench moves ids 1 to 10.
    details.append(QStringLiteral("(%1, 1, %2, %3, %4, 1, 2, 7, %5, %6, 1700000000)")
                       .arg(m)
                       .arg(number)
                       .arg((m + 1) % kCards + 1)
                       .arg(m % kCards + 1)
                       .arg(m % 10 == 0 ? 1 : 2)
                       .arg(start));
  }
  erp.Exec(
      ("insert into ct_technology(id, number, batch_num, updated_at, parameters_json) values " +
       cards.join(','))
          .toUtf8());
  erp.Exec(("insert into ct_machine(id, number, type, up_nian, down_nian) values " +
            erpMachines.join(','))
               .toUtf8());
  // date_time is the ISO date of kDate. The bfplan bench reads this row back by binding
  // TParam::OfDate(kDate).
  erp.Exec(
      QStringLiteral("insert into ct_plan(id, name, date_time, updated_at) values (1, '开机计划', "
                     "'%1', 1700000000)")
          .arg(kDate.toString(Qt::ISODate))
          .toUtf8());
  erp.Exec(("insert into ct_plan_detail(id, plan_id, machine_id, cur_technology_id, "
            "plan_action_technology_id, up_nian, down_nian, plan_action_status, is_need_stock, "
            "plan_action_time, updated_at) values " +
            details.join(','))
               .toUtf8());
  // machine_num is 'BF' plus the ERP number, which matches concat('BF', m.number) in the bfplan
  // bench's detail read.
  app.Exec(("insert into machines(machine_num, machine_class, machine_position, machine_model, "
            "machine_spindles) values " +
            machines.join(','))
               .toUtf8());
}

}  // namespace
