// Flag and production-stop changes through the substitute ERP web service
// (tools/erp-service, started per case against the case's own databases):
// what reaches the ERP row, what the program keeps in memory, the operation
// log, and every kind of failure.
#include <QProcess>
#include <QTcpServer>
#include <QtTest>
#include <memory>

#include "cards/coveredyarn.h"
#include "cards/erpparamservice.h"
#include "cards/operationlogretry.h"
#include "cards/techcards.h"
#include "core/runlog.h"
#include "data/actinguser.h"
#include "data/connectionsettings.h"
#include "data/dm.h"
#include "data/operationlog.h"
#include "data/productiondata.h"
#include "support/apptest.h"
#include "support/erpserviceprocess.h"
#include "support/testdatabase.h"

namespace {

const QString kFailedBox = QStringLiteral("更新工艺单失败：\r\n");
const QString kUnknownBox = QStringLiteral("更新工艺单的结果不明：\r\n");
const QString kUnloggedBox = QStringLiteral("工艺单已修改，但操作日志没有写入：\r\n");
const QString kFlagDesc = QStringLiteral("修改单个工艺单的铝管标识");

// Cards 1 and 2 with an S and a Z yarn on tube 8; card 3 is stopped.
const QString kCards = QStringLiteral(R"sql(
INSERT INTO ct_technology (id, number, batch_num, author, updated_at, parameters_json) VALUES
 (1, 'GY-1', 'B001', 'erp', 1000,
  '{"p294":"1","p300":"2","p32":"8","p15":"N1","p132":"N2","p16":"红","p133":"白"}'),
 (2, 'GY-2', 'B002', 'erp', 1000,
  '{"p294":"1","p300":"2","p32":"8","p15":"N1","p132":"N2","p16":"蓝","p133":"白"}'),
 (3, 'GY-3', 'B003', 'erp', 1000,
  '{"p294":"1","p300":"2","p32":"8","p15":"N1","p16":"红","p_outdated":"1"}');
)sql");

TActingUser defaultUser() {
  return TActingUser{QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("PC-7")};
}

// A loopback port on which nothing listens.
quint16 closedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

// One case's world: fresh databases holding kCards, the service in the
// given mode, the cards read into a list of their own, every message box
// answered and recorded.
struct TWorld {
  explicit TWorld(const QStringList &switches = {})
      : service(QStringLiteral(ERP_SERVICE_PATH), switches) {
    db.ExecErp(kCards);
    cards = std::make_unique<TTechCards>();
    logStart = int(RunLogLines().size());
  }
  TTechCard &Card(qint32 id) { return *cards->FindById(id); }
  TCoveredYarn &Yarn(qint32 id, int index) { return *Card(id).Yarn(index); }
  // A member of the card's parameters_json as stored in the ERP.
  QString Stored(int id, const QString &key) const {
    return db.QueryErp(QStringLiteral("SELECT JSON_UNQUOTE(JSON_EXTRACT(parameters_json, '$.%1')) "
                                      "FROM ct_technology WHERE id = %2")
                           .arg(key)
                           .arg(id));
  }
  QString OpLog(const QString &select) const {
    return db.QueryApp(QStringLiteral("SELECT ") + select + QStringLiteral(" FROM op_log"));
  }
  // Messages of the run log written during the case.
  QStringList LogLines() const {
    QStringList messages;
    const QStringList lines = RunLogLines();
    for (int i = logStart; i < lines.size(); ++i)
      messages.append(lines[i].section(QStringLiteral("] "), 1));
    return messages;
  }
  bool Requested() const {
    return !LogLines().filter(QStringLiteral("update tech-card req: ")).isEmpty();
  }

  TestDatabase db;  // first: the service reads the environment it sets
  TErpService service;
  std::unique_ptr<TTechCards> cards;
  TMessageResponder responder;
  int logStart = 0;
};

// Another session of the application database that holds op_log locked,
// kills the program's connection twice while its insert waits for the lock,
// then lets the third try through. Prints "locked" once it holds the lock.
const QString kKiller = QStringLiteral(R"sql(
LOCK TABLES op_log WRITE;
SELECT 'locked';
DELIMITER //
BEGIN NOT ATOMIC
  DECLARE killed INT DEFAULT 0;
  DECLARE polls INT DEFAULT 0;
  DECLARE victim BIGINT;
  DECLARE last BIGINT DEFAULT 0;
  WHILE killed < 2 AND polls < 1200 DO
    SET victim = (SELECT id FROM information_schema.PROCESSLIST WHERE db = DATABASE()
                  AND id <> CONNECTION_ID() AND id <> last AND command <> 'Killed'
                  AND info LIKE 'insert into op_log%' LIMIT 1);
    IF victim IS NULL THEN
      DO SLEEP(0.05);
      SET polls = polls + 1;
    ELSE
      KILL CONNECTION victim;
      SET killed = killed + 1;
      SET last = victim;
    END IF;
  END WHILE;
END//
DELIMITER ;
UNLOCK TABLES;
)sql");

// The op_log columns a change fills, joined by "|".
const QString kChangeColumns = QStringLiteral(
    "CONCAT_WS('|', operator, client, op_type, obj_class, obj_name, obj_property, old_value, "
    "new_value, op_desc)");

}  // namespace

class TestTechCardUpdate : public QObject {
  Q_OBJECT
 private:
  TActingUserProvider m_previousUser;

 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
    StartRunLog();
    m_previousUser = InstallActingUserProvider(defaultUser);
  }
  void cleanupTestCase() {
    InstallActingUserProvider(m_previousUser);
    StopRunLog();
  }
  void cleanup() {
    FreeProductionData();
    SetErpServiceTimeoutForTests(-1);
    InstallActingUserProvider(defaultUser);
    InstallErpServiceBusyHook({});
    SetOperationLogRetryForTests(-1);
  }

  void sentTarget_data() {
    QTest::addColumn<bool>("percentEncode");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QByteArray>("expected");  // the target after "p_name="

    QTest::newRow("as built: UTF-8, quotes, '?' and '%' as they are")
        << false << "张三"
        << "红+蓝?50%" << QByteArray("\"LT.u1(张三)\"&p16=\"红+蓝?50%\"");
    QTest::newRow("as built: blanks and control characters encoded")
        << false << "Li Si"
        << "a\tb\x7f" << QByteArray("\"LT.u1(Li%20Si)\"&p16=\"a%09b%7F\"");
    QTest::newRow("encoded: plus sign and sub-delimiters kept")
        << true << "Li"
        << "red+blue=a'b(c)*!$,;:@/~"
        << QByteArray("%22LT.u1(Li)%22&p16=%22red+blue=a'b(c)*!$,;:@/~%22");
    QTest::newRow("encoded: blank, percent and question mark")
        << true << "Li"
        << "a b%?c" << QByteArray("%22LT.u1(Li)%22&p16=%22a%20b%25%3Fc%22");
    QTest::newRow("encoded: UTF-8 bytes")
        << true << "张三"
        << "无" << QByteArray("%22LT.u1(%E5%BC%A0%E4%B8%89)%22&p16=%22%E6%97%A0%22");
  }
  // The target as text (the run log's) and as it goes on the request line.
  void sentTarget() {
    QFETCH(bool, percentEncode);
    QFETCH(QString, userName);
    QFETCH(QString, flag);
    QFETCH(QByteArray, expected);
    const TErpParamRequest request(QStringLiteral("erp:8082"), 7, QStringLiteral("u1"), userName,
                                   {{QStringLiteral("p16"), flag}}, percentEncode);
    QCOMPARE(request.Target(),
             QStringLiteral("http://erp:8082/crontab/updatetechparam?tech_id=7&p_name=\"LT.u1(") +
                 userName + QStringLiteral(")\"&p16=\"") + flag + QLatin1Char('"'));
    QCOMPARE(request.SentTarget(), "/crontab/updatetechparam?tech_id=7&p_name=" + expected);
    QVERIFY(request.RefusedText().isEmpty());
  }

  void targetOnTheWire_data() {
    QTest::addColumn<QString>("percentEncode");  // the setting's value
    QTest::addColumn<QByteArray>("target");      // as the service receives it
    const QByteArray path = "/crontab/updatetechparam?tech_id=1&p_name=";
    QTest::newRow("as built (default)")
        << "" << path + "\"LT.u1(张三)\"&p16=\"红三角+蓝A?1\"";
    QTest::newRow("percent-encoded")
        << "true"
        << path + "%22LT.u1(%E5%BC%A0%E4%B8%89)%22&p16=%22%E7%BA%A2%E4%B8%89%E8%A7%92+%E8%93%9DA"
                  "%3F1%22";
  }
  // What the service receives for each setting, and the flag it stores.
  void targetOnTheWire() {
    QFETCH(QString, percentEncode);
    QFETCH(QByteArray, target);
    TWorld world;
    qputenv("KORVANE_ERP_SERVICE_PERCENT_ENCODE", percentEncode.toUtf8());
    TDeploymentSettings::Reload();
    TCoveredYarn &yarn = world.Yarn(1, 0);
    yarn.SetFlag(QStringLiteral("红三角+蓝A?1"));
    const bool saved = yarn.SaveFlag();
    qunsetenv("KORVANE_ERP_SERVICE_PERCENT_ENCODE");
    TDeploymentSettings::Reload();

    QVERIFY(saved);
    QCOMPARE(world.service.NextRequestTarget(), target);
    QCOMPARE(world.Stored(1, QStringLiteral("p16")), QStringLiteral("红三角+蓝A?1"));
    QCOMPARE(world.Stored(1, QStringLiteral("p_name")), QStringLiteral("LT.u1(张三)"));
  }

  // A service that fails every request shows that nothing is sent.
  void unchangedSendsNothing() {
    TWorld world({QStringLiteral("--fail-status"), QStringLiteral("500")});
    TCoveredYarn &yarn = world.Yarn(1, 0);
    QVERIFY(yarn.SaveFlag());
    yarn.SetFlag(QStringLiteral("蓝"));
    yarn.SetFlag(QStringLiteral("红"));
    QVERIFY(yarn.SaveFlag());
    std::unique_ptr<TOperationRec> rec;
    QVERIFY(yarn.SaveFlag(rec));
    QVERIFY(!rec);
    // Marking a stopped card stopped, or a live card live.
    QVERIFY(world.Card(3).SetOutdated(true));
    QVERIFY(world.Card(1).SetOutdated(false));
    QVERIFY(world.Yarn(3, 0).SetOutdated(true, rec));
    QVERIFY(!rec);
    QVERIFY(!world.Requested());
    QVERIFY(world.responder.requests.isEmpty());
    QCOMPARE(world.OpLog(QStringLiteral("COUNT(*)")), QStringLiteral("0"));
  }

  void flagArrives_data() {
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("yarn");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("key");

    QTest::newRow("cleared flag of the S yarn") << QStringList() << 0 << "无"
                                                << "p16";
    QTest::newRow("cleared flag of the Z yarn") << QStringList() << 1 << "无"
                                                << "p133";
    QTest::newRow("plus sign") << QStringList() << 0 << "红三角+蓝A"
                               << "p16";
    QTest::newRow("blank, percent, question mark") << QStringList() << 1 << "红 50%?蓝"
                                                   << "p133";
    QTest::newRow("status Y is success")
        << QStringList{QStringLiteral("--status-word"), QStringLiteral("Y")} << 0 << "绿"
        << "p16";
  }
  void flagArrives() {
    QFETCH(QStringList, switches);
    QFETCH(int, yarn);
    QFETCH(QString, flag);
    QFETCH(QString, key);
    TWorld world(switches);
    QList<bool> busy;
    InstallErpServiceBusyHook([&](bool on) { busy.append(on); });
    TCoveredYarn &saved = world.Yarn(1, yarn);
    const QString oldFlag = saved.SavedFlag();
    saved.SetFlag(flag);

    QVERIFY(saved.SaveFlag());
    QVERIFY(world.responder.requests.isEmpty());
    QCOMPARE(busy, QList<bool>({true, false}));
    // In the ERP: the flag unchanged, the modifier, the time the card took.
    QCOMPARE(world.Stored(1, key), flag);
    QCOMPARE(world.Stored(1, QStringLiteral("p_name")), QStringLiteral("LT.u1(张三)"));
    QCOMPARE(
        QString::number(world.Card(1).UpdatedAt()),
        world.db.QueryErp(QStringLiteral("SELECT updated_at FROM ct_technology WHERE id = 1")));
    QCOMPARE(world.Card(1).Author(), QStringLiteral("u1"));
    QCOMPARE(saved.SavedFlag(), flag);
    QVERIFY(!saved.IsModified());
    // The request as text, each value in its double quotes, and the answer.
    const QString target = QStringLiteral(
                               "http://127.0.0.1:%1/crontab/"
                               "updatetechparam?tech_id=1&p_name=\"LT.u1(张三)\"&%2=\"%3\"")
                               .arg(world.service.Port())
                               .arg(key, flag);
    const QStringList log = world.LogLines();
    QVERIFY2(log.contains(QStringLiteral("update tech-card req: ") + target),
             qPrintable(log.join('\n')));
    QCOMPARE(log.filter(QStringLiteral("update tech-card rsq: {")).size(), 1);
    QCOMPARE(world.OpLog(kChangeColumns),
             QStringList({"u1(张三)", "PC-7", "修改", "工艺单", saved.Name(), "锦纶铝管标识",
                          oldFlag, flag, kFlagDesc})
                 .join(QLatin1Char('|')));
  }

  void failures_data() {
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("setup");   // "", "delete card", "no service"
    QTest::addColumn<QString>("reason");  // after the box's first line
    QTest::addColumn<bool>("exact");      // else the reason's beginning

    QTest::newRow("status n with its error")
        << QStringList{QStringLiteral("--status-word"), QStringLiteral("n"),
                       QStringLiteral("--error-text"), QStringLiteral("ERP服务拒绝了请求")}
        << ""
        << "ERP服务拒绝了请求" << true;
    QTest::newRow("unknown card") << QStringList() << "delete card"
                                  << "工艺单不存在" << true;
    QTest::newRow("HTTP 500") << QStringList{QStringLiteral("--fail-status"), QStringLiteral("500")}
                              << ""
                              << "ERP服务回答了HTTP状态500。ERP数据库中的工艺单没有这次修改"
                              << true;
    QTest::newRow("not JSON") << QStringList{QStringLiteral("--garbage")} << ""
                              << "ERP服务的回答不是JSON：" << false;
    QTest::newRow("nothing listening") << QStringList() << "no service"
                                       << "无法连接ERP服务，工艺单没有修改（" << false;
  }
  // Each failure: one error box and one log line per attempt, nothing
  // changed in memory or in the ERP, no operation-log row.
  void failures() {
    QFETCH(QStringList, switches);
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    QFETCH(bool, exact);
    TWorld world(switches);
    TTechCard &card = world.Card(1);
    TStringList<TCoveredYarn *> yarns;
    world.cards->ListYarnsByFlagLabel(QStringLiteral("红@8管"), yarns);
    QCOMPARE(yarns.Count(), 1);
    if (setup == QLatin1String("delete card"))
      world.db.ExecErp(QStringLiteral("DELETE FROM ct_technology WHERE id = 1"));
    if (setup == QLatin1String("no service"))
      PointServiceSettingAt(QStringLiteral("127.0.0.1:%1").arg(closedPort()));

    TCoveredYarn &yarn = *card.Yarn(0);
    yarn.SetFlag(QStringLiteral("绿"));
    std::unique_ptr<TOperationRec> rec;
    QVERIFY(!yarn.SaveFlag(rec));
    QVERIFY(!card.SetOutdated(true, rec));

    QCOMPARE(world.responder.requests.size(), 2);
    for (const MessageRequest &box : world.responder.requests) {
      QCOMPARE(box.icon, MsgIcon::Error);
      if (exact)
        QCOMPARE(box.text, kFailedBox + reason);
      else
        QVERIFY2(box.text.startsWith(kFailedBox + reason), qPrintable(box.text));
    }
    const QString failedLine = world.responder.requests[0].text.mid(kFailedBox.size());
    QCOMPARE(
        world.LogLines().filter(QStringLiteral("update tech-card failed: ") + failedLine).size(),
        2);
    QCOMPARE(yarn.Flag(), QStringLiteral("绿"));
    QCOMPARE(yarn.SavedFlag(), QStringLiteral("红"));
    QVERIFY(!card.Outdated());
    QCOMPARE(card.Author(), QStringLiteral("erp"));
    QCOMPARE(card.UpdatedAt(), qint64(1000));
    world.cards->ListYarnsByFlagLabel(QStringLiteral("绿@8管"), yarns);
    QCOMPARE(yarns.Count(), 1);  // the card is still live
    if (setup != QLatin1String("delete card")) {
      QCOMPARE(world.Stored(1, QStringLiteral("p16")), QStringLiteral("红"));
      QCOMPARE(world.Stored(1, QStringLiteral("p_outdated")), QStringLiteral("NULL"));
    }
    QCOMPARE(world.OpLog(QStringLiteral("COUNT(*)")), QStringLiteral("0"));
  }

  void sharedRecord() {
    TWorld world;
    const QList<TCoveredYarn *> yarns{&world.Yarn(1, 0), &world.Yarn(1, 1), &world.Yarn(2, 0)};
    // The Z yarn's nylon is another: it may not share the S yarns' label.
    const QStringList flags{QStringLiteral("黄"), QStringLiteral("紫"), QStringLiteral("黄")};
    std::unique_ptr<TOperationRec> rec;
    for (qsizetype i = 0; i < yarns.size(); ++i) {
      TCoveredYarn *yarn = yarns[i];
      yarn->SetFlag(flags[i]);
      QVERIFY(yarn->SaveFlag(rec));
      QVERIFY(rec);
    }
    QCOMPARE(world.OpLog(QStringLiteral("COUNT(*)")), QStringLiteral("3"));
    QCOMPARE(world.OpLog(QStringLiteral("COUNT(DISTINCT op_group_id)")), QStringLiteral("1"));
    QCOMPARE(world.OpLog(QStringLiteral("COUNT(DISTINCT op_time)")), QStringLiteral("1"));
    QCOMPARE(world.OpLog(QStringLiteral("MIN(op_group_id)")), QString::number(rec->op_group_id));
    QCOMPARE(world.OpLog(QStringLiteral("GROUP_CONCAT(obj_name, '/', op_desc ORDER BY op_id)")),
             QStringLiteral("B001*S捻/%1,B001*Z捻/%1,B002*S捻/%1").arg(kFlagDesc));
    QCOMPARE(world.Stored(2, QStringLiteral("p16")), QStringLiteral("黄"));
  }

  void refused_data() {
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("refused");

    QTest::newRow("ampersand in the user name") << "u1"
                                                << "张&三"
                                                << "绿"
                                                << "张&三";
    QTest::newRow("double quote in the login name") << "u\"1"
                                                    << "张三"
                                                    << "绿"
                                                    << "u\"1";
    QTest::newRow("number sign in the flag") << "u1"
                                             << "张三"
                                             << "红#1"
                                             << "红#1";
    QTest::newRow("carriage return in the flag") << "u1"
                                                 << "张三"
                                                 << "红\r蓝"
                                                 << "红\r蓝";
    QTest::newRow("line feed in the flag") << "u1"
                                           << "张三"
                                           << "红\n蓝"
                                           << "红\n蓝";
  }
  // Refused before anything is sent: the box names the text.
  void refused() {
    QFETCH(QString, loginId);
    QFETCH(QString, userName);
    QFETCH(QString, flag);
    QFETCH(QString, refused);
    TWorld world;
    InstallActingUserProvider([&] {
      return TActingUser{loginId, userName, QStringLiteral("PC-7")};
    });
    TCoveredYarn &yarn = world.Yarn(1, 0);
    yarn.SetFlag(flag);
    QVERIFY(!yarn.SaveFlag());

    QCOMPARE(world.responder.requests.size(), 1);
    const QString box = world.responder.requests[0].text;
    QVERIFY2(box.startsWith(kFailedBox) &&
                 box.contains(QStringLiteral("“") + refused + QStringLiteral("”")),
             qPrintable(box));
    QVERIFY(!world.Requested());
    QCOMPARE(world.LogLines().filter(QStringLiteral("update tech-card failed: ")).size(), 1);
    QCOMPARE(yarn.SavedFlag(), QStringLiteral("红"));
    QCOMPARE(world.Stored(1, QStringLiteral("p16")), QStringLiteral("红"));
    QCOMPARE(world.OpLog(QStringLiteral("COUNT(*)")), QStringLiteral("0"));
  }

  void lostAnswerSettled_data() {
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("otherModifier");  // the row already holds the value, set by another
    QTest::addColumn<bool>("applied");

    QTest::newRow("answered after the client's time-out")
        << QStringList{QStringLiteral("--slow"), QStringLiteral("60")} << false << true;
    QTest::newRow("garbage after the change")
        << QStringList{QStringLiteral("--garbage-after-store")} << false << true;
    // Still waiting in the service: it may yet apply the change.
    QTest::newRow("never handled, the value set by another user")
        << QStringList{QStringLiteral("--silent"), QStringLiteral("120")} << true << false;
  }
  // A lost answer is settled from the card's ERP row before the user is
  // told anything: a change the row holds is done and logged once, any
  // other is the usual failure.
  void lostAnswerSettled() {
    QFETCH(QStringList, switches);
    QFETCH(bool, otherModifier);
    QFETCH(bool, applied);
    TWorld world(switches);
    SetErpServiceTimeoutForTests(1500);
    TTechCard &card = world.Card(1);  // read before the row changes
    if (otherModifier)
      world.db.ExecErp(QStringLiteral(
          "UPDATE ct_technology SET parameters_json = JSON_SET(parameters_json, '$.p16', '绿', "
          "'$.p_name', 'LT.u9(李四)') WHERE id = 1"));
    TCoveredYarn &yarn = *card.Yarn(0);
    yarn.SetFlag(QStringLiteral("绿"));

    QCOMPARE(yarn.SaveFlag(), applied);
    QCOMPARE(world.LogLines().filter(QStringLiteral("update tech-card answer lost")).size(), 1);
    QCOMPARE(world.OpLog(QStringLiteral("COUNT(*)")), applied ? QStringLiteral("1") : "0");
    QCOMPARE(yarn.SavedFlag(), applied ? QStringLiteral("绿") : QStringLiteral("红"));
    if (applied) {
      QVERIFY(world.responder.requests.isEmpty());
      QCOMPARE(world.OpLog(QStringLiteral("CONCAT_WS('|', obj_name, old_value, new_value)")),
               QStringLiteral("B001*S捻|红|绿"));
      QCOMPARE(
          QString::number(card.UpdatedAt()),
          world.db.QueryErp(QStringLiteral("SELECT updated_at FROM ct_technology WHERE id = 1")));
      QCOMPARE(card.Author(), QStringLiteral("u1"));
    } else {
      QCOMPARE(world.responder.requests.size(), 1);
      QVERIFY2(
          world.responder.requests[0].text.startsWith(QStringLiteral("更新工艺单的结果不明：")),
          qPrintable(world.responder.requests[0].text));
      QCOMPARE(world.LogLines().filter(QStringLiteral("update tech-card result unknown")).size(),
               1);
      QCOMPARE(card.Author(), QStringLiteral("erp"));
    }
  }

  // Neither an answer nor the card's row: the user learns that nobody
  // knows, the run log keeps the whole change, memory stays as it was.
  void resultUnknown() {
    TWorld world({QStringLiteral("--garbage-after-store")});
    TCoveredYarn &yarn = world.Yarn(1, 0);
    qputenv("KORVANE_ERPDB_NAME", "no_such_erp_database");
    TDeploymentSettings::Reload();
    fmDM().CloseThreadConnections();
    // A cleared flag needs no look at the ERP's cards first, so the change
    // reaches the service while the ERP database is out of reach.
    yarn.ClearFlag();
    std::unique_ptr<TOperationRec> rec;

    QVERIFY(!yarn.SaveFlag(rec));
    QCOMPARE(world.responder.requests.size(), 1);
    const MessageRequest &box = world.responder.requests[0];
    QCOMPARE(box.icon, MsgIcon::Error);
    QVERIFY2(box.text.startsWith(kUnknownBox) && box.text.contains(QStringLiteral("B001")),
             qPrintable(box.text));
    const QString change = QStringLiteral("card 1, batch B001, p16=无, operator u1(张三), group %1")
                               .arg(rec->op_group_id);
    QVERIFY2(!world.LogLines().filter(change).isEmpty(), qPrintable(world.LogLines().join('\n')));
    QCOMPARE(yarn.Flag(), QStringLiteral("无"));
    QCOMPARE(yarn.SavedFlag(), QStringLiteral("红"));
    QCOMPARE(world.Card(1).Author(), QStringLiteral("erp"));
    QCOMPARE(world.OpLog(QStringLiteral("COUNT(*)")), QStringLiteral("0"));
    QCOMPARE(world.Stored(1, QStringLiteral("p16")), QStringLiteral("无"));  // it did arrive
    qputenv("KORVANE_ERPDB_NAME", world.db.ErpName().toUtf8());
    TDeploymentSettings::Reload();
  }

  // The change is in the ERP but its row cannot be written (no retry helps a
  // missing table): the user is told, the run log keeps the row, memory
  // follows the ERP.
  void unloggedChangeTold() {
    TWorld world;
    world.db.ExecApp(QStringLiteral("RENAME TABLE op_log TO op_log_away"));
    TTechCard &card = world.Card(1);

    QVERIFY(card.SetOutdated(true));
    world.db.ExecApp(QStringLiteral("RENAME TABLE op_log_away TO op_log"));
    QVERIFY(card.Outdated());
    QCOMPARE(world.Stored(1, QStringLiteral("p_outdated")), QStringLiteral("1"));
    QCOMPARE(world.responder.requests.size(), 1);
    QCOMPARE(world.responder.requests[0].icon, MsgIcon::Warning);
    QVERIFY2(world.responder.requests[0].text.startsWith(kUnloggedBox),
             qPrintable(world.responder.requests[0].text));
    const QStringList rows =
        world.LogLines().filter(QStringLiteral("operation log row not written"));
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows[0].contains(QStringLiteral("operator u1(张三), client PC-7")) &&
                 rows[0].contains(QStringLiteral("obj_name B001, obj_property 停产标识, "
                                                 "old_value 否, new_value 是")),
             qPrintable(rows[0]));
    QCOMPARE(world.OpLog(QStringLiteral("COUNT(*)")), QStringLiteral("0"));
  }

  // The program's connection killed twice while the row's insert waits: the
  // data layer's own retry meets the second kill, the log write tries again
  // after a pause, and exactly one row arrives.
  void logWriteSurvivesKilledConnection() {
    TWorld world;
    QProcess killer;
    killer.start(
        QStringLiteral("mariadb"),
        TestDatabase::ClientArgs() + QStringList{QStringLiteral("--unbuffered"),
                                                 QStringLiteral("--batch"), world.db.AppName()});
    QVERIFY(killer.waitForStarted());
    killer.write(kKiller.toUtf8());
    killer.closeWriteChannel();
    while (!killer.readAllStandardOutput().contains("locked"))
      QVERIFY2(killer.waitForReadyRead(60000), killer.readAllStandardError().constData());
    TCoveredYarn &yarn = world.Yarn(1, 0);
    yarn.SetFlag(QStringLiteral("绿"));

    QVERIFY(yarn.SaveFlag());
    QVERIFY(killer.state() == QProcess::NotRunning || killer.waitForFinished(60000));
    QVERIFY2(killer.exitCode() == 0, killer.readAllStandardError().constData());
    QVERIFY(world.responder.requests.isEmpty());
    QCOMPARE(world.LogLines().filter(QStringLiteral("operation log write failed (try 1)")).size(),
             1);
    QCOMPARE(world.OpLog(QStringLiteral("COUNT(*)")), QStringLiteral("1"));
    QCOMPARE(yarn.SavedFlag(), QStringLiteral("绿"));
  }

  // Stopping and resuming a card: the ERP's mark, the operation log and the
  // flag-label questions, which leave stopped cards out.
  void outdatedRoundTrip() {
    TWorld world;
    TTechCard &card = world.Card(1);
    TStringList<TCoveredYarn *> yarns;
    world.cards->ListYarnsByFlagLabel(QStringLiteral("红@8管"), yarns);
    QCOMPARE(yarns.Count(), 1);

    QVERIFY(card.SetOutdated(true));
    QVERIFY(card.Outdated());
    QCOMPARE(world.Stored(1, QStringLiteral("p_outdated")), QStringLiteral("1"));
    world.cards->ListYarnsByFlagLabel(QStringLiteral("红@8管"), yarns);
    QCOMPARE(yarns.Count(), 0);

    QVERIFY(card.Yarn(1)->SetOutdated(false));
    QVERIFY(!card.Outdated());
    QCOMPARE(world.Stored(1, QStringLiteral("p_outdated")), QStringLiteral("0"));
    world.cards->ListYarnsByFlagLabel(QStringLiteral("红@8管"), yarns);
    QCOMPARE(yarns.Count(), 1);

    const QString desc = QStringLiteral("修改单个工艺单的停产标识");
    QCOMPARE(world.OpLog(QStringLiteral("GROUP_CONCAT(") + kChangeColumns +
                         QStringLiteral(" ORDER BY op_id)")),
             QStringList({QStringList({"u1(张三)", "PC-7", "修改", "工艺单", "B001", "停产标识",
                                       "否", "是", desc})
                              .join(QLatin1Char('|')),
                          QStringList({"u1(张三)", "PC-7", "修改", "工艺单", "B001", "停产标识",
                                       "是", "否", desc})
                              .join(QLatin1Char('|'))})
                 .join(QLatin1Char(',')));
    // One action each.
    QCOMPARE(world.OpLog(QStringLiteral("COUNT(DISTINCT op_group_id)")), QStringLiteral("2"));
  }
};

QTEST_MAIN(TestTechCardUpdate)
#include "tst_techcardupdate.moc"
