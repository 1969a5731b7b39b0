// A flag saved from a card list that another terminal has made stale: the
// save is checked against the ERP's rows as they are now, under the flag's
// lock row. The other terminal is played by a direct change of the ERP row
// or, for the race, by a second process of this test program.
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cards/coveredyarn.h"
#include "cards/techcards.h"
#include "core/identity.h"
#include "core/messagebox.h"
#include "core/runlog.h"
#include "data/actinguser.h"
#include "data/connectionsettings.h"
#include "data/dm.h"
#include "data/productiondata.h"
#include "data/sqlerror.h"
#include "support/apptest.h"
#include "support/childprocess.h"
#include "support/erpserviceprocess.h"
#include "support/testdatabase.h"

namespace {

const QString kConflictBox = QStringLiteral("所选标识有冲突，请选择其它标识");
const QString kFailedBox = QStringLiteral("更新工艺单失败：\r\n");
// Set in the environment of a racing child: "<card id>,<yarn index>,<flag>".
const char *const kRacerVariable = "KORVANE_FLAG_RACER";
constexpr int kWaitMs = 60000;

// Tube 8 unless said: 1 has N1 (S) and N2 (Z), 2 has N3, 3 has N1 like
// card 1's S yarn, 4 has N4 on tube 9; no yarn has a flag. Card 5 was
// changed last, long after the others: a list read now holds cards 1 to 4
// as the ERP will hold them until one of them changes.
const QString kCards = QStringLiteral(R"sql(
INSERT INTO ct_technology (id, number, batch_num, author, updated_at, parameters_json) VALUES
 (1, 'GY-1', 'B001', 'erp', 1000, '{"p294":"1","p300":"2","p32":"8","p15":"N1","p213":"1",
  "p132":"N2","p214":"1","p16":"无","p133":"无"}'),
 (2, 'GY-2', 'B002', 'erp', 1000, '{"p294":"1","p32":"8","p15":"N3","p213":"1","p16":"无"}'),
 (3, 'GY-3', 'B003', 'erp', 1000, '{"p294":"1","p32":"8","p15":"N1","p213":"1","p16":"无"}'),
 (4, 'GY-4', 'B004', 'erp', 1000, '{"p294":"1","p32":"9","p15":"N4","p213":"1","p16":"无"}'),
 (5, 'GY-5', 'B005', 'erp', 100000, '{"p294":"1","p32":"7","p15":"N5","p213":"1","p16":"无"}');
)sql");

TActingUser terminalUser() {
  return TActingUser{QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("PC-7")};
}

// One case's databases and service, and the card list read before the
// other terminal's change.
struct TWorld {
  // beforeLoad: ERP statements run before the list is read.
  explicit TWorld(const QStringList &switches = {}, const QString &beforeLoad = {})
      : service(QStringLiteral(ERP_SERVICE_PATH), switches) {
    db.ExecErp(kCards + beforeLoad);
    cards = std::make_unique<TTechCards>();
    cards->LoadAll();
  }
  TCoveredYarn &Yarn(qint32 id, int index) { return *cards->FindById(id)->Yarn(index); }
  QString Stored(qint32 id, const QString &key) const {
    return db.QueryErp(QStringLiteral("SELECT JSON_VALUE(parameters_json, '$.%1') "
                                      "FROM ct_technology WHERE id = %2")
                           .arg(key)
                           .arg(id));
  }
  QString LogRows() const { return db.QueryApp(QStringLiteral("SELECT COUNT(*) FROM op_log")); }

  TestDatabase db;  // first: the service reads the environment it sets
  TErpService service;
  std::unique_ptr<TTechCards> cards;
  TMessageResponder responder;
};

// Times of ERP changes: after the list was read, and long before (older
// than card 5's).
const char *const kChangedSince = "200000";
const char *const kLongAgo = "1000";

// The ERP statement that sets members (JSON_SET arguments) of card id, and
// its updated_at to the time of the change (an SQL expression), as every
// ERP writer does.
QString Stores(qint32 id, const char *members, const char *time = kChangedSince) {
  return QStringLiteral(
             "UPDATE ct_technology SET parameters_json = JSON_SET(parameters_json, %1), "
             "updated_at = %3 WHERE id = %2;\n")
      .arg(QString::fromUtf8(members))
      .arg(id)
      .arg(QString::fromLatin1(time));
}

// A loopback port on which nothing listens.
quint16 closedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

// The racing child: reads its own card list, edits the flag, says "ready",
// waits for "go" on stdin, saves. Prints the last box; exit 0 when saved, 1
// when not, 2 when the save raised.
int RunRacer() {
  QStandardPaths::setTestModeEnabled(true);
  InitIdentity();
  QString box;
  InstallMessageBoxHandler([&box](const MessageRequest &request) {
    box = request.text;
    return request.defaultButton;
  });
  const QStringList spec = qEnvironmentVariable(kRacerVariable).split(QLatin1Char(','));
  InstallActingUserProvider([spec] {
    return TActingUser{QStringLiteral("racer"), QStringLiteral("racer"), spec.join('-')};
  });
  try {
    TTechCards cards;
    cards.LoadAll();
    TCoveredYarn *yarn = cards.FindById(spec[0].toInt())->Yarn(spec[1].toInt());
    if (cards.FlagLabelUsed(spec[2], yarn->TubeSpec())) return 2;  // the list must be stale
    yarn->SetFlag(spec[2]);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    const bool saved = yarn->SaveFlag();
    std::printf("%s\n", box.toUtf8().constData());
    return saved ? 0 : 1;
  } catch (const EKorvaneError &e) {
    std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
    return 2;
  }
}

}  // namespace

class TestFlagLabelGuard : public QObject {
  Q_OBJECT
 private:
  TActingUserProvider m_previousUser;

 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
    StartRunLog();
    m_previousUser = InstallActingUserProvider(terminalUser);
  }
  void cleanupTestCase() {
    InstallActingUserProvider(m_previousUser);
    StopRunLog();
  }
  void cleanup() { FreeProductionData(); }

  void staleList_data() {
    QTest::addColumn<QString>("otherTerminal");  // what it stored in the ERP
    QTest::addColumn<QString>("flag");           // saved on card 1's S yarn (N1, tube 8)
    QTest::addColumn<bool>("saved");

    QTest::newRow("other nylon took the label") << Stores(2, "'$.p16', '红'") << "红" << false;
    QTest::newRow("taken in an old spelling") << Stores(2, "'$.p16', '兰/白'") << "蓝+白" << false;
    QTest::newRow("taken as 本") << Stores(2, "'$.p16', '本'") << "本色" << false;
    QTest::newRow("the card's other yarn took it") << Stores(1, "'$.p133', '红'") << "红" << false;
    QTest::newRow("this card moved to a tube where it is taken")
        << Stores(4, "'$.p16', '红'") + Stores(1, "'$.p32', '9'") << "红" << false;
    QTest::newRow("the same nylon has it") << Stores(3, "'$.p16', '红'") << "红" << true;
    QTest::newRow("a stopped card has it")
        << Stores(2, "'$.p16', '红', '$.p_outdated', '1'") << "红" << true;
    QTest::newRow("another tube spec has it") << Stores(4, "'$.p16', '红'") << "红" << true;
  }
  // The list read before the change says the label is free; the ERP says
  // otherwise. A refusal sends nothing and writes no log row, and another
  // flag can be saved at once.
  void staleList() {
    QFETCH(QString, otherTerminal);
    QFETCH(QString, flag);
    QFETCH(bool, saved);
    TWorld world;
    TCoveredYarn &yarn = world.Yarn(1, 0);
    QVERIFY(!world.cards->FlagLabelUsed(flag, yarn.TubeSpec()));
    world.db.ExecErp(otherTerminal);
    const int logStart = int(RunLogLines().size());

    yarn.SetFlag(flag);
    QCOMPARE(yarn.SaveFlag(), saved);
    const QStringList log = RunLogLines().mid(logStart);
    if (saved) {
      QVERIFY(world.responder.requests.isEmpty());
      QCOMPARE(world.Stored(1, QStringLiteral("p16")), flag);
      QCOMPARE(world.LogRows(), QStringLiteral("1"));
      return;
    }
    QCOMPARE(world.responder.requests.size(), 1);
    QCOMPARE(world.responder.requests[0].text, kConflictBox);
    QVERIFY2(log.filter(QStringLiteral("update tech-card req")).isEmpty(),
             qPrintable(log.join('\n')));
    QCOMPARE(world.Stored(1, QStringLiteral("p16")), QStringLiteral("无"));
    QCOMPARE(world.LogRows(), QStringLiteral("0"));
    QCOMPARE(yarn.SavedFlag(), QStringLiteral("无"));

    yarn.SetFlag(QStringLiteral("青"));
    QVERIFY(yarn.SaveFlag());
    QCOMPARE(world.Stored(1, QStringLiteral("p16")), QStringLiteral("青"));
    QCOMPARE(world.LogRows(), QStringLiteral("1"));
  }

  void listedCards_data() {
    QTest::addColumn<QString>("beforeLoad");  // the ERP when the list is read
    QTest::addColumn<QString>("afterLoad");   // what another terminal stored since
    QTest::addColumn<QString>("editedHere");  // a flag edited on card 2, not saved
    QTest::addColumn<bool>("saved");          // 红 on card 1's S yarn

    const QString red = Stores(2, "'$.p16', '红'", kLongAgo);
    QTest::newRow("a card unchanged since carries the label") << red << "" << "" << false;
    QTest::newRow("a card stopped before the load carries it")
        << Stores(2, "'$.p16', '红', '$.p_outdated', '1'", kLongAgo) << "" << "" << true;
    QTest::newRow("the label was cleared in the ERP since")
        << red << Stores(2, "'$.p16', '无'") << "" << true;
    QTest::newRow("the card was stopped in the ERP since")
        << red << Stores(2, "'$.p_outdated', '1'") << "" << true;
    QTest::newRow("a writer whose clock runs fast hides no later change")
        << "UPDATE ct_technology SET updated_at = UNIX_TIMESTAMP() + 86400 WHERE id = 5;"
        << Stores(2, "'$.p16', '红'", "UNIX_TIMESTAMP() - 28800") << "" << false;
    QTest::newRow("an edit not saved is not the ERP's") << "" << "" << "红" << true;
    QTest::newRow("an edit not saved does not hide the ERP's") << red << "" << "无" << false;
  }
  // The ERP's cards that have not changed since the list read them are
  // checked as the list holds them, with their stored flags: the answer is
  // the same as when every card is read again.
  void listedCards() {
    QFETCH(QString, beforeLoad);
    QFETCH(QString, afterLoad);
    QFETCH(QString, editedHere);
    QFETCH(bool, saved);
    TWorld world({}, beforeLoad);
    QVERIFY(world.cards->StaleFrom().has_value());
    if (!afterLoad.isEmpty()) world.db.ExecErp(afterLoad);
    if (!editedHere.isEmpty()) world.Yarn(2, 0).SetFlag(editedHere);

    TCoveredYarn &yarn = world.Yarn(1, 0);
    yarn.SetFlag(QStringLiteral("红"));
    QCOMPARE(yarn.SaveFlag(), saved);
    QCOMPARE(world.Stored(1, QStringLiteral("p16")), saved ? QStringLiteral("红") : "无");
    if (!saved) QCOMPARE(world.responder.requests.value(0).text, kConflictBox);
  }

  // Without the lock row there is no check: the save fails and sends
  // nothing. Clearing a flag needs no check.
  void appDatabaseOutOfReach() {
    TWorld world;
    TCoveredYarn &yarn = world.Yarn(1, 0);
    const QByteArray port = qgetenv("KORVANE_APPDB_PORT");
    qputenv("KORVANE_APPDB_PORT", QByteArray::number(closedPort()));
    TDeploymentSettings::Reload();
    fmDM().CloseThreadConnections();

    yarn.SetFlag(QStringLiteral("红"));
    const bool saved = yarn.SaveFlag();
    qputenv("KORVANE_APPDB_PORT", port);
    TDeploymentSettings::Reload();
    fmDM().CloseThreadConnections();

    QVERIFY(!saved);
    QCOMPARE(world.responder.requests.size(), 1);
    const QString box = world.responder.requests[0].text;
    QVERIFY2(box.startsWith(kFailedBox) && box.contains(QStringLiteral("红")), qPrintable(box));
    QCOMPARE(world.Stored(1, QStringLiteral("p16")), QStringLiteral("无"));
    QCOMPARE(yarn.SavedFlag(), QStringLiteral("无"));
  }

  // Two terminals whose lists both say 橙 is free on tube 8 give it at the
  // same moment to yarns of different nylon. Each request takes a second
  // (a save that checked without holding the lock would not yet see the
  // other's change): exactly one is stored, the other is refused.
  void twoTerminalsRace() {
    TWorld world({QStringLiteral("--silent"), QStringLiteral("1")});
    const QStringList racers = {QStringLiteral("1,0,橙"), QStringLiteral("2,0,橙")};
    QProcess processes[2];
    for (int i = 0; i < 2; ++i) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QString::fromLatin1(kRacerVariable), racers[i]);
      processes[i].setProcessEnvironment(env);
      processes[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
      EndWithThisProcess(processes[i]);
      processes[i].start(QCoreApplication::applicationFilePath(), QStringList());
    }
    for (QProcess &process : processes) {
      while (!process.canReadLine()) QVERIFY(process.waitForReadyRead(kWaitMs));
      QCOMPARE(process.readLine().trimmed(), QByteArray("ready"));
    }
    for (QProcess &process : processes) process.write("go\n");
    // Both hear "go" now, not when the other one's wait runs the event loop.
    for (QProcess &process : processes) QVERIFY(process.waitForBytesWritten(kWaitMs));
    QList<int> codes;
    QStringList boxes;
    for (QProcess &process : processes) {
      QVERIFY(process.waitForFinished(kWaitMs));
      codes.append(process.exitCode());
      boxes.append(QString::fromUtf8(process.readAllStandardOutput()).trimmed());
    }
    std::sort(codes.begin(), codes.end());
    QCOMPARE(codes, QList<int>({0, 1}));
    QVERIFY2(boxes.contains(kConflictBox), qPrintable(boxes.join('|')));
    QStringList stored = {world.Stored(1, QStringLiteral("p16")),
                          world.Stored(2, QStringLiteral("p16"))};
    std::sort(stored.begin(), stored.end());
    QCOMPARE(stored, QStringList({QStringLiteral("无"), QStringLiteral("橙")}));
    QCOMPARE(world.LogRows(), QStringLiteral("1"));
  }
};

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsSet(kRacerVariable)) return RunRacer();
  TestFlagLabelGuard test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "tst_flaglabelguard.moc"
