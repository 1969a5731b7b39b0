// The erp-service binary against a private ERP database: what a request
// stores in ct_technology, what it answers, and the failure-mode switches.
// Requests are written on a plain socket, byte for byte as the program
// sends them (quotes and UTF-8 unencoded).
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

#include "support/childprocess.h"
#include "support/testdatabase.h"

namespace {

constexpr int kWaitMs = 60000;  // guard against a hung service, not a timing check
// Subtracted from the test's clock to bound the update time the service answers with. The
// service's times are expected to lag epoch seconds by this amount.
constexpr qint64 kErpTimeShift = 28800;
// Every request goes to this path, and the query follows the '?' without any encoding.
const QByteArray kPath = "/crontab/updatetechparam?";
// Control fields for card 1, to which each test appends the parameters to change. The quotes and
// Chinese text are sent raw, not percent-encoded.
const QByteArray kHead = "tech_id=1&p_name=\"LT.u1(张三)\"";

// One erp-service process on a free port; stopped with SIGTERM.
class TServiceProcess {
 public:
  // Port 0 lets the service choose a free port, which it announces on its first stdout line. The
  // constructor blocks until a whole line is readable, or until a wait of kWaitMs brings no data.
  explicit TServiceProcess(QStringList switches = {}) {
    EndWithThisProcess(m_process);
    m_process.start(QStringLiteral(ERP_SERVICE_PATH),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0")} + switches);
    while (!m_process.canReadLine() && m_process.waitForReadyRead(kWaitMs)) {
    }
    const QByteArray line = m_process.readLine().trimmed();
    // 'listening on ' is 13 characters, so mid(13) is the port number. Any other first line leaves
    // m_port at 0, which every test checks before sending.
    if (line.startsWith("listening on ")) m_port = line.mid(13).toInt();
  }
  ~TServiceProcess() {
    // A process that has already ended is not signalled again.
    if (m_process.state() != QProcess::NotRunning) Stop();
  }
  quint16 Port() const { return m_port; }
  // Waits until the service has logged that a request arrived.
  bool WaitForRequestLogged() {
    // The request log is read from stderr; stdout served only for the port line.
    m_process.setReadChannel(QProcess::StandardError);
    // Each pass takes all stderr buffered so far and waits for more while 'request:' is absent. It
    // gives up with false once a wait of kWaitMs brings nothing.
    while (!m_process.readAll().contains("request:"))
      if (!m_process.waitForReadyRead(kWaitMs)) return false;
    return true;
  }
  // True when the service ended by itself with exit code 0.
  bool Stop() {
    // terminate sends SIGTERM. A crash or a non-zero exit code makes Stop return false.
    m_process.terminate();
    m_process.waitForFinished(kWaitMs);
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
  }

 private:
  QProcess m_process;
  quint16 m_port = 0;
};

struct THttpAnswer {
  int status = 0;  // 0: no answer
  QByteArray contentType;
  QByteArray body;
};

// ReadAnswer reads until the peer closes the connection, so the request asks for Connection:
// close.
void SendGet(QTcpSocket &socket, quint16 port, const QByteArray &query) {
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  socket.waitForConnected(kWaitMs);
  // The query bytes are written unchanged, so raw quotes, '?' and UTF-8 reach the service as they
  // are.
  socket.write("GET " + kPath + query + " HTTP/1.1\r\nHost: erp\r\nConnection: close\r\n\r\n");
  socket.waitForBytesWritten(kWaitMs);
}

THttpAnswer ReadAnswer(QTcpSocket &socket) {
  // Reads until the server disconnects or kWaitMs passes without data; the answer is then parsed
  // from everything received.
  while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kWaitMs)) {
  }
  const QByteArray all = socket.readAll();
  const qsizetype split = all.indexOf("\r\n\r\n");
  THttpAnswer answer;
  // Without the blank line that ends the headers, status stays 0, meaning no answer.
  if (split < 0) return answer;
  const QList<QByteArray> head = all.left(split).split('\n');
  // The status is the second space-separated word of the first line: 'HTTP/1.1 200 OK' gives 200.
  // Header lines keep a trailing '\r', because the split is on '\n' alone.
  answer.status = head.value(0).split(' ').value(1).toInt();
  for (const QByteArray &line : head)
    if (line.toLower().startsWith("content-type:")) answer.contentType = line.mid(13).trimmed();
  // The body starts after the four bytes of CRLF CRLF.
  answer.body = all.mid(split + 4);
  return answer;
}

THttpAnswer Get(quint16 port, const QByteArray &query) {
  QTcpSocket socket;
  SendGet(socket, port, query);
  return ReadAnswer(socket);
}

// Invalid JSON, or JSON that is not an object, yields an empty object, so lookups on it give empty
// strings.
QJsonObject JsonOf(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

// The stored text exactly (through HEX, so the client's escaping of
// backslashes and line breaks does not get in the way); "NULL" for NULL.
QString StoredJson(const TestDatabase &db, int id) {
  const QString hex = db.QueryErp(
      QStringLiteral("SELECT IFNULL(HEX(parameters_json), 'NULL') FROM ct_technology WHERE id = %1")
          .arg(id));
  // Hex output holds only 0-9 and A-F, so the text NULL that IFNULL substitutes cannot be confused
  // with stored content.
  return hex == QLatin1String("NULL") ? hex
                                      : QString::fromUtf8(QByteArray::fromHex(hex.toLatin1()));
}

// The service's record of applied changes, "tech_id|p_name|params|update_at"
// per change in commit order (through HEX, as StoredJson).
QStringList RecordedChanges(const TestDatabase &db) {
  // With no rows, GROUP_CONCAT gives NULL, IFNULL turns it into '', and SkipEmptyParts then
  // returns an empty list.
  const QString hex = db.QueryErp(QStringLiteral(
      "SELECT IFNULL(HEX(GROUP_CONCAT(CONCAT_WS('|', tech_id, p_name, params, update_at) "
      "ORDER BY id SEPARATOR '\n')), '') FROM ct_param_change"));
  return QString::fromUtf8(QByteArray::fromHex(hex.toLatin1())).split('\n', Qt::SkipEmptyParts);
}

// jsonSql is spliced in as an SQL expression, so callers pass either SqlText(...) or a bare NULL.
// updated_at starts at 0, so any later update can be detected.
void InsertCard(const TestDatabase &db, int id, const QString &jsonSql) {
  db.ExecErp(
      QStringLiteral("INSERT INTO ct_technology (id, batch_num, updated_at, parameters_json) "
                     "VALUES (%1, 'B%1', 0, %2);")
          .arg(id)
          .arg(jsonSql));
}

// Backslashes and single quotes are both doubled inside the quotes: a\b'c becomes 'a\\b''c'.
QString SqlText(const QString &text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
      .replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

class TestErpService : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void stores_data();
  void stores();
  void refuses_data();
  void refuses();
  void failureModes_data();
  void failureModes();
  void stopsWhileSilent();
  void slowCommitsBeforeAnswering();
};

void TestErpService::init() {
  // QtTest calls init before each test function, so each one starts by passing this database
  // requirement.
  KORVANE_REQUIRE_DATABASE();
}

void TestErpService::stores_data() {
  QTest::addColumn<QString>("initialSql");  // parameters_json as an SQL expression
  QTest::addColumn<QByteArray>("query");
  QTest::addColumn<QString>("expected");  // "%T" stands for the answered update time
  QTest::addColumn<QString>("recorded");  // the change's p_name and params

  // The service also writes p_name and p_updated_at into the card, appending them when absent. The
  // recorded params hold only the requested members, in compact JSON.
  QTest::newRow("flag with '+' arrives unchanged")
      << SqlText(R"j({"p15": "N1", "p16": "红"})j") << kHead + "&p16=\"红三角+蓝A\""
      << R"j({"p15": "N1", "p16": "红三角+蓝A", "p_name": "LT.u1(张三)", "p_updated_at": %T})j"
      << R"j(LT.u1(张三)|{"p16":"红三角+蓝A"})j";
  QTest::newRow("cleared flag is the text 无")
      << SqlText(R"j({"p133": "白"})j") << kHead + "&p133=\"无\""
      << R"j({"p133": "无", "p_name": "LT.u1(张三)", "p_updated_at": %T})j"
      << R"j(LT.u1(张三)|{"p133":"无"})j";
  QTest::newRow("percent-encoded request")
      << SqlText(R"j({"p16": "红"})j")
      << QByteArray(
             "tech_id=1&p_name=%22LT.u1%28%E5%BC%A0%20%E4%B8%89%29%22&p16=%22%E8%93%9D%2B%E7%99%BD%"
             "22")
      << R"j({"p16": "蓝+白", "p_name": "LT.u1(张 三)", "p_updated_at": %T})j"
      << R"j(LT.u1(张 三)|{"p16":"蓝+白"})j";
  // Existing members, including p_name and p_updated_at, are replaced in place, and new ones are
  // appended. The recorded params keep request order, with p_outdated first.
  QTest::newRow("member order kept, new members appended")
      << SqlText(R"j({"p_name": "LT.old(旧)", "p16": "红", "p_updated_at": 5, "p29": "x"})j")
      << kHead + "&p_outdated=\"1\"&p16=\"蓝\""
      << R"j({"p_name": "LT.u1(张三)", "p16": "蓝", "p_updated_at": %T, "p29": "x", "p_outdated": "1"})j"
      << R"j(LT.u1(张三)|{"p_outdated":"1","p16":"蓝"})j";
  QTest::newRow("other value types untouched")
      << SqlText(R"j({"p302": 1, "p40": [1, 2], "p41": {"a": null}})j") << kHead + "&p16=\"蓝\""
      << R"j({"p302": 1, "p40": [1, 2], "p41": {"a": null}, "p16": "蓝", "p_name": "LT.u1(张三)", "p_updated_at": %T})j"
      << R"j(LT.u1(张三)|{"p16":"蓝"})j";
  QTest::newRow("NULL parameters become an object")
      << "NULL" << kHead + "&p16=\"蓝\""
      << R"j({"p16": "蓝", "p_name": "LT.u1(张三)", "p_updated_at": %T})j"
      << R"j(LT.u1(张三)|{"p16":"蓝"})j";
  QTest::newRow("a raw '?' inside a value")
      << SqlText(R"j({"p16": "红"})j") << kHead + "&p16=\"红?蓝\"&p133=\"?\""
      << R"j({"p16": "红?蓝", "p133": "?", "p_name": "LT.u1(张三)", "p_updated_at": %T})j"
      << R"j(LT.u1(张三)|{"p16":"红?蓝","p133":"?"})j";
  // The edit is textual. The odd spacing around the top-level p16 stays, and both the nested p16
  // and the '}' inside a string are left alone.
  QTest::newRow("only the top-level member changes, the text around it stays")
      << SqlText(R"j({ "p16" : "红" ,"p9":{"p16":[1, "}"]}})j") << kHead + "&p16=\"蓝\""
      << R"j({ "p16" : "蓝" ,"p9":{"p16":[1, "}"]}, "p_name": "LT.u1(张三)", "p_updated_at": %T})j"
      << R"j(LT.u1(张三)|{"p16":"蓝"})j";
  // %22 and %0A decode to a quote and a line feed, and the raw backslash passes through. All three
  // come out escaped in the stored JSON.
  QTest::newRow("special characters are escaped JSON")
      << SqlText("{}") << kHead + "&p16=\"a%22b\\c%0Ad\""
      << R"j({"p16": "a\"b\\c\nd", "p_name": "LT.u1(张三)", "p_updated_at": %T})j"
      << R"j(LT.u1(张三)|{"p16":"a\"b\\c\nd"})j";
}

void TestErpService::stores() {
  QFETCH(QString, initialSql);
  QFETCH(QByteArray, query);
  QFETCH(QString, expected);
  QFETCH(QString, recorded);
  TestDatabase db;
  InsertCard(db, 1, initialSql);
  InsertCard(db, 2, SqlText(R"j({"p16": "红"})j"));
  TServiceProcess service;
  QVERIFY(service.Port() != 0);

  // The answered update_at must fall between these two shifted clock readings, taken on either
  // side of the request.
  const qint64 before = QDateTime::currentSecsSinceEpoch() - kErpTimeShift;
  const THttpAnswer answer = Get(service.Port(), query);
  const qint64 after = QDateTime::currentSecsSinceEpoch() - kErpTimeShift;

  QCOMPARE(answer.status, 200);
  QCOMPARE(answer.contentType, QByteArray("application/json; charset=utf-8"));
  const QJsonObject json = JsonOf(answer.body);
  QCOMPARE(json.value("status").toString(), QStringLiteral("y"));
  const qint64 updateAt = json.value("data").toObject().value("update_at").toInteger(-1);
  QVERIFY2(updateAt >= before && updateAt <= after, answer.body.constData());
  // %T is replaced by the answered time. The stored p_updated_at, the updated_at column and the
  // recorded change must therefore all match the answer.
  QCOMPARE(StoredJson(db, 1), QString(expected).replace("%T", QString::number(updateAt)));
  QCOMPARE(db.QueryErp("SELECT updated_at FROM ct_technology WHERE id = 1").toLongLong(), updateAt);
  QCOMPARE(RecordedChanges(db), QStringList{QStringLiteral("1|%1|%2").arg(recorded).arg(updateAt)});
  // Only the named card changes.
  QCOMPARE(StoredJson(db, 2), QStringLiteral(R"j({"p16": "红"})j"));
  QCOMPARE(db.QueryErp("SELECT updated_at FROM ct_technology WHERE id = 2"), QStringLiteral("0"));
}

void TestErpService::refuses_data() {
  QTest::addColumn<QByteArray>("query");
  QTest::addColumn<QString>("error");

  QTest::newRow("unknown card") << QByteArray("tech_id=99&p_name=\"LT.u1(张三)\"&p16=\"蓝\"")
                                << "工艺单不存在";
  QTest::newRow("parameters are not an object")
      << QByteArray("tech_id=3&p_name=\"LT.u1(张三)\"&p16=\"蓝\"")
      << "工艺单的参数不是JSON对象，无法修改";
  QTest::newRow("parameters are not JSON")
      << QByteArray("tech_id=4&p_name=\"LT.u1(张三)\"&p16=\"蓝\"")
      << "工艺单的参数不是JSON对象，无法修改";
  QTest::newRow("malformed request")
      << QByteArray("tech_id=1&p16=\"蓝\"") << "请求格式错误：缺少p_name";
}

void TestErpService::refuses() {
  QFETCH(QByteArray, query);
  QFETCH(QString, error);
  TestDatabase db;
  InsertCard(db, 1, SqlText(R"j({"p16": "红"})j"));
  // Card 3 holds a JSON array, and card 4 holds text that is not JSON. Card 4 is inserted with
  // check constraint checks turned off for the session.
  InsertCard(db, 3, SqlText("[1, 2]"));
  db.ExecErp(
      "SET SESSION check_constraint_checks = 0; "
      "INSERT INTO ct_technology (id, batch_num, updated_at, parameters_json) "
      "VALUES (4, 'B4', 0, 'not json');");
  TServiceProcess service;
  QVERIFY(service.Port() != 0);

  const THttpAnswer answer = Get(service.Port(), query);
  // A refusal still arrives as HTTP 200; the outcome lies in the JSON status 'n' and the error
  // text.
  QCOMPARE(answer.status, 200);
  const QJsonObject json = JsonOf(answer.body);
  QCOMPARE(json.value("status").toString(), QStringLiteral("n"));
  QCOMPARE(json.value("error").toString(), error);
  // Every card started with updated_at 0, so a sum of 0 shows that no card's time moved.
  QCOMPARE(db.QueryErp("SELECT SUM(updated_at) FROM ct_technology"), QStringLiteral("0"));
  QCOMPARE(StoredJson(db, 1), QStringLiteral(R"j({"p16": "红"})j"));
  QCOMPARE(StoredJson(db, 3), QStringLiteral("[1, 2]"));
  QCOMPARE(RecordedChanges(db), QStringList());
}

void TestErpService::failureModes_data() {
  QTest::addColumn<QStringList>("switches");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("body");  // "" = a JSON answer checked below
  QTest::addColumn<QString>("statusWord");
  QTest::addColumn<QString>("error");
  QTest::addColumn<bool>("stored");

  // Rows with a body compare it byte for byte, and their JSON columns go unused.
  QTest::newRow("--fail-status") << QStringList{"--fail-status", "500"} << 500
                                 << QByteArray("simulated failure") << ""
                                 << "" << false;
  QTest::newRow("--garbage") << QStringList{"--garbage"} << 200
                             << QByteArray("<html><body>Internal error</body></html>") << ""
                             << "" << false;
  QTest::newRow("--status-word n")
      << QStringList{"--status-word", "n", "--error-text", "工艺单已锁定"} << 200 << QByteArray()
      << "n"
      << "工艺单已锁定" << false;
  // Even with the status word Y in place of y, the answer carries data and the change is stored.
  QTest::newRow("--status-word Y")
      << QStringList{"--status-word", "Y"} << 200 << QByteArray() << "Y"
      << "" << true;
  // With these switches the service holds its answer back for a while, yet the answer still
  // arrives within the socket's read wait.
  QTest::newRow("--silent answers after the wait")
      << QStringList{"--silent", "1"} << 200 << QByteArray() << "y"
      << "" << true;
  QTest::newRow("--slow answers after the wait")
      << QStringList{"--slow", "1"} << 200 << QByteArray() << "y"
      << "" << true;
  // The change is stored and recorded, yet the answer body is HTML, not JSON.
  QTest::newRow("--garbage-after-store")
      << QStringList{"--garbage-after-store"} << 200
      << QByteArray("<html><body>Internal error</body></html>") << ""
      << "" << true;
}

void TestErpService::failureModes() {
  QFETCH(QStringList, switches);
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  QFETCH(QString, statusWord);
  QFETCH(QString, error);
  QFETCH(bool, stored);
  TestDatabase db;
  InsertCard(db, 1, SqlText(R"j({"p16": "红"})j"));
  TServiceProcess service(switches);
  QVERIFY(service.Port() != 0);

  const THttpAnswer answer = Get(service.Port(), kHead + "&p16=\"蓝\"");
  QCOMPARE(answer.status, status);
  if (!body.isEmpty()) {
    QCOMPARE(answer.body, body);
  } else {
    const QJsonObject json = JsonOf(answer.body);
    QCOMPARE(json.value("status").toString(), statusWord);
    QCOMPARE(json.value("error").toString(), error);
    // A 'data' member must appear exactly when the change was stored.
    QCOMPARE(json.contains("data"), stored);
  }
  // Card 1 starts with 红, so finding 蓝 in it shows the requested value was written.
  QCOMPARE(StoredJson(db, 1).contains("蓝"), stored);
  QCOMPARE(RecordedChanges(db).size(), stored ? 1 : 0);
  // Whatever the mode, the service must still exit with code 0 on SIGTERM.
  QVERIFY(service.Stop());
}

// SIGTERM ends the service cleanly even while a request waits in --silent.
void TestErpService::stopsWhileSilent() {
  TestDatabase db;
  InsertCard(db, 1, SqlText(R"j({"p16": "红"})j"));
  // The wait is set long enough that the request is still pending when the service is stopped.
  TServiceProcess service({"--silent", "600"});
  QVERIFY(service.Port() != 0);

  QTcpSocket socket;
  SendGet(socket, service.Port(), kHead + "&p16=\"蓝\"");
  // Stopping only after the log line ensures the service read the request and was waiting on it.
  QVERIFY(service.WaitForRequestLogged());
  QVERIFY(service.Stop());
  // Whatever the socket received holds no JSON object, so no answer was given.
  QVERIFY(JsonOf(ReadAnswer(socket).body).isEmpty());
  QCOMPARE(StoredJson(db, 1), QStringLiteral(R"j({"p16": "红"})j"));
}

// --slow commits before it waits; stopping the service ends the wait.
void TestErpService::slowCommitsBeforeAnswering() {
  TestDatabase db;
  InsertCard(db, 1, SqlText(R"j({"p16": "红"})j"));
  TServiceProcess service({"--slow", "600"});
  QVERIFY(service.Port() != 0);

  QTcpSocket socket;
  SendGet(socket, service.Port(), kHead + "&p16=\"蓝\"");
  // Polls until the change row appears, which shows the commit happened while the answer is still
  // held back.
  QTRY_COMPARE_WITH_TIMEOUT(RecordedChanges(db).size(), 1, kWaitMs);
  QVERIFY(StoredJson(db, 1).contains("蓝"));
  QVERIFY(!socket.waitForReadyRead(200));  // still waiting to answer
  QVERIFY(service.Stop());
  QVERIFY(ReadAnswer(socket).status != 200);  // never the success
}

QTEST_MAIN(TestErpService)
#include "tst_erpservice.moc"
