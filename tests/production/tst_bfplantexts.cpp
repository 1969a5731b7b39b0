// The texts of one machine plan that the covering-plan grid shows (single
// yarn, same flag, directions, nylon, flags, tube counts, the covered yarns
// of a nylon), from cards built in memory.
#include <QtTest>

#include "cards/techcardexception.h"
#include "production/bfplan.h"
#include "production/machines.h"
#include "support/cardfixture.h"
#include "tst_bfplanfixture.h"

// Each test builds a TBFMachinePlan by hand, pointing Machine at the shared m_machine and
// assigning one in-memory card with an upper and a lower twist, then reads its texts; no database
// is opened.
class TestBFPlanTexts : public QObject {
  Q_OBJECT
 public:
  // The cards are pushed in id order, so card n sits at m_cards[n - 1], which the data-driven
  // slots rely on when they index by the "card" column.
  TestBFPlanTexts() : m_builder(*m_defs.defs) {
    m_cards.push_back(Build(1, "C1", CardJson("N20", "红", "N20", "红", "6")));
    m_cards.push_back(Build(2, "C2", CardJson("N30", "蓝", "N31", "绿", "8")));
    m_cards.push_back(Build(3, "C3", CardJson("N40", "白点", QString(), QString(), "6")));
    m_cards.push_back(Build(4, "L4", CardJson("N50", "红", "N51", "黄", "6", true)));
    // Card 5 gives both nylons twist code 1, so its S and Z yarns share nylon N20 with S twist.
    m_cards.push_back(Build(5, "C5", CardJson("N20", "红", "N20", "红", "6", false, 1, 1)));
    // With 240 spindles, a machine running one yarn gets all 240 tubes, and one running S over Z
    // gets 120 per yarn.
    m_machine.MachineNum = QStringLiteral("BF101");
    m_machine.Spindles = 240;
  }

 private slots:
  void texts_data() {
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("up");
    QTest::addColumn<QString>("down");
    // single yarn | same flag | dir | nylon batch | nylon twist | flag | tubes
    QTest::addColumn<QString>("expected");
    // Two-valued texts put the S yarn's value and the Z yarn's value on two lines joined by
    // "\r\n"; with one shared flag, the flag and tube texts stay single, so the 240 tubes are not
    // split.
    QTest::newRow("S+Z, one flag") << 1 << "S"
                                   << "Z"
                                   << "0|1|S\r\nZ|N20\r\nN20|S|红|240";
    QTest::newRow("S+Z, two flags") << 2 << "S"
                                    << "Z"
                                    << "0|0|S\r\nZ|N30\r\nN31|S\r\nZ|蓝\r\n绿|120\r\n120";
    // The same twist on both layers makes the plan single-yarn and keeps only that yarn's nylon
    // and flag: S picks N30/蓝, Z picks N31/绿.
    QTest::newRow("both layers S") << 2 << "S"
                                   << "S"
                                   << "1|1|S|N30|S|蓝|240";
    QTest::newRow("both layers Z") << 2 << "Z"
                                   << "Z"
                                   << "1|1|Z|N31|Z|绿|240";
    // Card 3 has no Z yarn, so even an S/Z plan reads as single-yarn S with all 240 tubes.
    QTest::newRow("card without Z yarn") << 3 << "S"
                                         << "Z"
                                         << "1|1|S|N40|S|白点|240";
    // A layered card planned S over Z gives the same split texts as a two-flag S+Z card.
    QTest::newRow("layered, S over Z") << 4 << "S"
                                       << "Z"
                                       << "0|0|S\r\nZ|N50\r\nN51|S\r\nZ|红\r\n黄|120\r\n120";
  }
  void texts() {
    QFETCH(int, card);
    QFETCH(QString, up);
    QFETCH(QString, down);
    TBFMachinePlan plan;
    plan.Machine = &m_machine;
    // Assign takes a raw pointer; m_cards keeps ownership for the life of the test object.
    plan.Planned.Assign(m_cards[size_t(card - 1)].get(), up, down);
    const QStringList got = {QString::number(plan.PlannedSingleYarn()),
                             QString::number(plan.PlannedSameFlag()),
                             plan.Planned.DirText(),
                             plan.PlannedNylonBatchText(),
                             plan.PlannedNylonTwistText(),
                             plan.PlannedFlagText(),
                             plan.PlannedTubeCountText()};
    QTEST(got.join(QLatin1Char('|')), "expected");
  }

  // Without Assign the text getters return empty strings, but CurrentSameFlag throws the
  // missing-card exception instead.
  void withoutCard() {
    TBFMachinePlan plan;
    plan.Machine = &m_machine;
    QCOMPARE(plan.PlannedBatchNum(), QString());
    QCOMPARE(plan.CurrentDirText(), QString());
    QCOMPARE(plan.PlannedNylonBatchText(), QString());
    QCOMPARE(plan.PlannedTubeCountText(), QString());
    QCOMPARE(plan.NylonNeedText("N20*S捻"), QString());
    try {
      plan.CurrentSameFlag();
      QFAIL("no exception");
    } catch (const ETechCardException &e) {
      QCOMPARE(e.Message(), QStringLiteral("没找到工艺单"));
    }
  }

  // A layered card planned with "无" layers names no yarn by twist.
  void layeredWithoutTwist() {
    TBFMachinePlan plan;
    plan.Machine = &m_machine;
    // m_cards[3] is the layered card L4 (id 4).
    plan.Planned.Assign(m_cards[3].get(), "无", "无");
    QCOMPARE(plan.Planned.DirText(), QStringLiteral("无"));
    // Asking for the nylon batch of "无" layers throws rather than returning an empty text.
    QVERIFY_THROWS_EXCEPTION(ETechCardException, plan.PlannedNylonBatchText());
  }

  // Codes 0 and 15 have names; 16 is past them and comes back as its digits.
  void statusTexts() {
    QCOMPARE(TBFMachinePlan::StatusText(0), QStringLiteral("未定义"));
    QCOMPARE(TBFMachinePlan::StatusText(15), QStringLiteral("落纱续开"));
    QCOMPARE(TBFMachinePlan::StatusText(16), QStringLiteral("16"));
    QList<int> changes;
    TBFMachinePlan plan;
    // Status itself is the loop variable, so each code 0..16 goes once through IsTubeChange.
    for (plan.Status = 0; plan.Status < 17; ++plan.Status)
      if (plan.IsTubeChange()) changes.append(plan.Status);
    QCOMPARE(changes, QList<int>({4, 5, 7, 8, 10, 12, 14, 15}));
  }

  // twistSpec is a nylon with its twist, such as "N20*S捻"; the result names the planned card and
  // the twist or layers that use that nylon, and is empty when NeedNylon is false or no yarn
  // matches.
  void nylonNeedText_data() {
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("up");
    QTest::addColumn<QString>("down");
    QTest::addColumn<bool>("needNylon");
    QTest::addColumn<QString>("twistSpec");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no nylon needed") << 1 << "S"
                                     << "Z" << false << "N20*S捻"
                                     << "";
    QTest::newRow("S layer only") << 1 << "S"
                                  << "Z" << true << "N20*S捻"
                                  << "C1*S捻";
    QTest::newRow("Z layer only") << 1 << "S"
                                  << "Z" << true << "N20*Z捻"
                                  << "C1*Z捻";
    QTest::newRow("neither") << 1 << "S"
                             << "Z" << true << "N99*S捻"
                             << "";
    QTest::newRow("both layers one yarn") << 1 << "S"
                                          << "S" << true << "N20*S捻"
                                          << "C1*S捻";
    // Both yarns of card 5 run on N20 with S twist, so one spec covers both and the text reads
    // "(S+Z)".
    QTest::newRow("S and Z yarn, one nylon") << 5 << "S"
                                             << "Z" << true << "N20*S捻"
                                             << "C5*(S+Z)捻";
    // Layered cards are named by layer (上层, 下层, 上下层) instead of by twist.
    QTest::newRow("layered, both") << 4 << "S"
                                   << "S" << true << "N50*S捻"
                                   << "L4(上下层)";
    QTest::newRow("layered, upper") << 4 << "S"
                                    << "Z" << true << "N50*S捻"
                                    << "L4(上层)";
    QTest::newRow("layered, lower") << 4 << "S"
                                    << "Z" << true << "N51*Z捻"
                                    << "L4(下层)";
  }
  void nylonNeedText() {
    QFETCH(int, card);
    QFETCH(QString, up);
    QFETCH(QString, down);
    QFETCH(bool, needNylon);
    QFETCH(QString, twistSpec);
    TBFMachinePlan plan;
    plan.Machine = &m_machine;
    plan.NeedNylon = needNylon;
    plan.Planned.Assign(m_cards[size_t(card - 1)].get(), up, down);
    QTEST(plan.NylonNeedText(twistSpec), "expected");
  }

 private:
  // Builds one card from an id, batch and JSON through the fixture builder and hands ownership to
  // the caller.
  std::unique_ptr<TTechCard> Build(qint32 id, const QString &batch, const QString &json) {
    TFixtureRow row;
    row.id = id;
    row.batchNum = batch;
    row.json = json;
    return m_builder.Build(row);
  }

  // m_defs must stay declared before m_builder: members are built in declaration order, and the
  // constructor passes *m_defs.defs to m_builder.
  TFixtureDefs m_defs;
  TFixtureBuilder m_builder;
  TBFMachine m_machine;
  std::vector<std::unique_ptr<TTechCard>> m_cards;
};

// QTEST_APPLESS_MAIN runs the slots without an application object, which these in-memory tests
// don't need.
QTEST_APPLESS_MAIN(TestBFPlanTexts)
#include "tst_bfplantexts.moc"
