// What the plan grids show, computed without widgets: the covering-plan
// rows (texts, check notes, order, flags), the winding plan rows (order,
// shift split, totals, marking conflicts, remarks about changes), the nylon
// summary (colours, merged time slots), the covered yarns of an item, and
// the status lines.
#include <QtTest>

#include "data/productiondata.h"
#include "production/bfplan.h"
#include "production/bfplanrows.h"
#include "production/ltplan.h"
#include "production/ltplanrows.h"
#include "production/machines.h"
#include "production/nylonsummary.h"
#include "production/planstatus.h"
#include "support/apptest.h"
#include "tst_bfplanfixture.h"

// Registering TRowRun lets the data columns of mergedRuns_data hold a QList<TRowRun>, and lets
// QFETCH and QTEST compare such lists.
Q_DECLARE_METATYPE(TRowRun)

namespace {

// The doubled backslash leaves a single backslash between the two parts of the workshop name that
// TLTPlan receives.
const QString kWorkshop = QStringLiteral("总部\\络筒车间");

// A day of the covering plan whose rows trip the checks, in order of
// action time: BF104 needs nothing (stop), BF103 changes tubes without
// needing them, BF101 is right, BF105 runs a layered card without twists,
// BF102 needs tubes without changing them.
void CheckedDay(PlanFixture &f) {
  f.Shifts();
  f.Card(1, "C1", CardJson("N20", "红", "N20", "红", "6"));
  f.Card(2, "C2", CardJson("N30", "蓝", "N31", "绿", "8"));
  f.Card(4, "L4", CardJson("N50", "红", "N51", "黄", "6", true));
  for (int m : {101, 102, 103, 104, 105}) f.Machine(m, 240);
  // Only BF101 gets these two values, and BF101 is the row whose cells bfPlanRows checks one by
  // one.
  f.db.ExecErp("update ct_machine set up_nian=1, down_nian=2 where id=101");
  f.Plan();
  // Machines are loaded after every ct_machine row and the update exist, so the loaded list sees
  // them; the details below only reference machine ids.
  BFMachines().Load();
  f.Detail(104, 0, 0, 0, 11, 0, f.At(8, 30));
  f.Detail(103, 1, 1, 2, 7, 1, f.At(9));
  f.Detail(101, 1, 1, 2, 7, 2, f.At(10), 2);
  f.Detail(105, 4, 0, 0, 7, 2, f.At(11));
  f.Detail(102, 2, 1, 2, 11, 2, f.At(14, 30));
}

// Collects the machine-number cell of each row in display order, so that row order can be compared
// as one list.
QStringList Machines(const TBFPlanRows &rows) {
  QStringList numbers;
  for (const TBFPlanRow &row : rows.Rows()) numbers.append(row.Cells[bcMachine]);
  return numbers;
}

}  // namespace

class TestPlanRows : public QObject {
  Q_OBJECT
 private slots:
  // No database check here: checkNote, ownShiftShare, columnTitles, periodColours and mergedRuns
  // run without one, and only the tests that read tables call KORVANE_REQUIRE_DATABASE.
  void initTestCase() { UsePrivateDataFolder(); }
  // Frees the loaded machines, cards and plans after each test, so one fixture's data cannot leak
  // into the next test.
  void cleanup() { FreeProductionData(); }

  // The plan date is 2024-05-10; the allowed range is 08:00 of it up to,
  // not including, 08:00 of the next day, and 00:00 to 08:00 inclusive
  // counts as after midnight.
  void checkNote_data() {
    QTest::addColumn<bool>("need");
    QTest::addColumn<int>("status");
    QTest::addColumn<QDateTime>("start");  // invalid: not set
    QTest::addColumn<bool>("allowAfterMidnight");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("error");
    const QDate d(2024, 5, 10);
    const QDate next = d.addDays(1);
    // An invalid start becomes action time 0 in checkNote, and the note then names the missing
    // time.
    QTest::newRow("no start time")
        << true << 7 << QDateTime() << false << "计划执行时间未填" << true;
    // One second before the window opens is out of range even when after-midnight times are
    // allowed.
    QTest::newRow("07:59:59") << true << 7 << QDateTime(d, QTime(7, 59, 59)) << true
                              << "计划执行时间不在允许范围" << true;
    // 08:00 of the plan date is inside both the allowed range and the inclusive 00:00–08:00
    // after-midnight span, so it is flagged unless those times are allowed.
    QTest::newRow("08:00 sharp") << true << 7 << QDateTime(d, QTime(8, 0)) << false
                                 << "计划执行时间在后半夜，需要修改" << true;
    QTest::newRow("08:00 sharp, allowed")
        << true << 7 << QDateTime(d, QTime(8, 0)) << true << "" << false;
    // 08:00:01 is the first time that needs no permission.
    QTest::newRow("08:00:01") << true << 7 << QDateTime(d, QTime(8, 0, 1)) << false << "" << false;
    QTest::newRow("next day 00:00") << true << 7 << QDateTime(next, QTime(0, 0)) << false
                                    << "计划执行时间在后半夜，需要修改" << true;
    QTest::newRow("next day 07:59:59") << true << 7 << QDateTime(next, QTime(7, 59, 59)) << false
                                       << "计划执行时间在后半夜，需要修改" << true;
    QTest::newRow("next day 07:59:59, allowed")
        << true << 7 << QDateTime(next, QTime(7, 59, 59)) << true << "" << false;
    // 08:00 of the next day is the exclusive end of the range, so allowing after-midnight times
    // does not help.
    QTest::newRow("next day 08:00")
        << true << 7 << QDateTime(next, QTime(8, 0)) << true << "计划执行时间不在允许范围" << true;
    // Status 11 with tubes needed, and status 4 without, are the two mismatches between the tube
    // need and the status; 7 (改开) with tubes passes.
    QTest::newRow("tubes without a tube change")
        << true << 11 << QDateTime(d, QTime(10, 0)) << false << "包覆计划指示需要备管，但可能是错的"
        << true;
    QTest::newRow("a tube change without tubes")
        << false << 4 << QDateTime(d, QTime(10, 0)) << false << "包覆计划指示无需备管，但可能是错的"
        << true;
    // Without a tube need the start time is not checked at all: an unset time still gives a plain
    // note and no error.
    QTest::newRow("no tubes, no change")
        << false << 11 << QDateTime() << false << "无需备管" << false;
  }
  void checkNote() {
    QFETCH(bool, need);
    QFETCH(int, status);
    QFETCH(QDateTime, start);
    QFETCH(bool, allowAfterMidnight);
    TBFMachinePlan plan;
    plan.NeedNylon = need;
    plan.Status = status;
    // The plan stores Unix seconds; the QDateTime is read as local time, the same clock the window
    // boundaries above use.
    plan.PlanActionTime = start.isValid() ? LocalDateTimeToUnix(start) : 0;
    bool error = false;
    QTEST(TBFPlanRows::CheckNote(plan, QDate(2024, 5, 10), allowAfterMidnight, &error), "note");
    QTEST(error, "error");
  }

  void bfPlanRows() {
    KORVANE_REQUIRE_DATABASE();
    PlanFixture f;
    CheckedDay(f);
    TBFPlan plan(f.date, f.Sink());
    const TBFPlanRows rows(plan, false);
    // Rows that need tubes first, each group in plan order.
    QCOMPARE(Machines(rows), QStringList({"BF101", "BF105", "BF102", "BF104", "BF103"}));
    // Two errors come from BF102 and BF103 (Error set in the flags below); BF105's twist failure
    // goes to Errors() only and adds nothing to the count or the flags.
    QCOMPARE(rows.ErrorCount(), 2);
    QStringList flags;
    for (const TBFPlanRow &row : rows.Rows())
      flags.append(QStringLiteral("%1%2%3").arg(row.Error).arg(row.ErrorRow).arg(row.Greyed));
    // Each entry is Error, ErrorRow, Greyed: BF102 is an error row, BF104 (no tubes) is only
    // greyed, and BF103 is all three.
    QCOMPARE(flags, QStringList({"000", "000", "110", "001", "111"}));

    // Cell 0 is skipped; the remaining cells are compared as texts, with "\r\n" separating the two
    // lines of a cell.
    const auto &cells = rows.Rows().front().Cells;
    const QStringList texts(cells.begin() + 1, cells.end());
    QCOMPARE(texts, QStringList({"BF101", "C2", "S\r\nZ", "120\r\n120", "改开", "C1",
                                 "上层：S\r\n下层：Z", "N20\r\nN20", "S", "6", "红", "240",
                                 "2024-05-10 10:00:00", DateTimeToText(1700000000), ""}));
    // Row 3 is BF104 after the reordering, which has no planned batch.
    QCOMPARE(rows.Rows().at(3).Cells[bcPlannedBatch], QString());  // needs no tubes
    QCOMPARE(rows.Rows().at(3).Note(), QStringLiteral("无需备管"));
    // The layered card's "无" layers name no yarn: the cell stays empty and
    // the failure is reported once.
    QCOMPARE(rows.Rows().at(1).Cells[bcNylonBatch], QString());
    QCOMPARE(rows.Errors(), QStringList({"BF105计划错误：L4 指定的包纱捻向错误：无捻"}));
    // FindByMachine returns a pointer into Rows(), so the comparison is by address, not by value.
    QCOMPARE(rows.FindByMachine("BF102"), &rows.Rows().at(2));
    QCOMPARE(TBFPlanRows::ColumnTitles().size(), 15);

    // A filter naming another department empties the rows, and the error count drops to 0 with
    // them.
    plan.SetFilter("总部.包覆二部");
    const TBFPlanRows none(plan, false);
    QVERIFY(none.Rows().empty());
    QCOMPARE(none.ErrorCount(), 0);
  }

  void ownShiftShare_data() {
    QTest::addColumn<int>("tubes");
    QTest::addColumn<int>("share");
    // Each share is 3/5 of the tubes rounded to the nearest whole: 1→0.6→1, 2→1.2→1, 3→1.8→2,
    // 7→4.2→4, 12→7.2→7.
    for (const auto &[tubes, share] :
         {std::pair{1, 1}, {2, 1}, {3, 2}, {5, 3}, {7, 4}, {12, 7}, {0, 0}})
      QTest::addRow("%d", tubes) << tubes << share;
  }
  void ownShiftShare() {
    QFETCH(int, tubes);
    QTEST(TLTPlanRows::OwnShiftShare(tubes), "share");
  }

  void columnTitles() {
    // Columns 4 to 6 are the middle and night shifts of the day before and the early shift of the
    // plan date; on May 1 the day before is April 30.
    QCOMPARE(TLTPlanRows::ColumnTitles(QDate(2024, 5, 10)).mid(4, 3),
             QStringList({"9日中班", "9日晚班", "10日早班"}));
    QCOMPARE(TLTPlanRows::ColumnTitles(QDate(2024, 5, 1)).mid(4, 3),
             QStringList({"30日中班", "30日晚班", "1日早班"}));
  }

  // Rows in byte order of their tube labels, one per label; an early-shift
  // item puts 3/5 into the first shift column, a middle-shift item into the
  // third, the rest into the second. N20 and N60 share the marking 6管+红.
  void ltPlanRows() {
    KORVANE_REQUIRE_DATABASE();
    PlanFixture f;
    f.Shifts();
    f.Card(1, "C1", CardJson("N20", "红", "N20", "红", "6"));
    f.Card(3, "C3", CardJson("N40", "白点", QString(), QString(), "6"));
    f.Card(6, "C6", CardJson("N60", "红", QString(), QString(), "6"));
    const std::pair<int, int> machines[] = {
        {201, 12}, {202, 7}, {203, 12345}, {204, 100}, {205, 10}};
    for (const auto &[number, spindles] : machines) f.Machine(number, spindles);
    BFMachines().Load();
    f.MirrorRow(201, "C3", "S", "S", f.Time(17));  // window 16:00: early shift
    f.MirrorRow(202, "C3", "S", "S", f.Time(10));  // window 08:00: middle shift
    f.MirrorRow(203, "C1", "S", "S", f.Time(10));
    f.MirrorRow(204, "C6", "S", "S", f.Time(10));
    f.MirrorRow(205, "C1", "S", "S", f.Time(17));
    f.db.ExecApp(
        "insert into printed_lt_plan(plan_date, nylon, tube_spec, tube_flag, note) values "
        "('2024-05-10', 'N20*S捻', '6', '红', '注意')");
    TLTPlan plan(f.date, kWorkshop, f.Sink());
    const TLTPlanRows rows(plan, nullptr);
    QStringList got;
    for (const TLTPlanRow &row : rows.Rows()) {
      QStringList cells;
      for (int c = lcTwistSpec; c < lcColumnCount; ++c) cells.append(row.Cell(c));
      got.append(cells.join('|') + (row.Conflict ? " !" : ""));
    }
    // Traced for N20: BF203 (12345, middle) puts 7407 in the third column and 4938 in the second;
    // BF205 (10, early) puts 6 in the first and 4 in the second, so the second holds 4942; N20 and
    // N60 share 6管+红, so both are marked " !".
    QCOMPARE(got, QStringList({"N20*S捻|6|红|12,355|6|4,942|7,407|注意 !",
                               "N40*S捻|6|白点|19|7|8|4|", "N60*S捻|6|红|100|0|40|60| !"}));
    // The N20 item lists BF203 ahead of BF205.
    QCOMPARE(rows.Rows().front().Item->Machines.front().MachineNum, QStringLiteral("BF203"));
    QVERIFY(rows.HasConflict());
    // Column sums over the three rows: 12355+19+100=12474, first 6+7+0=13, second 4942+8+40=4990,
    // third 7407+4+60=7471.
    QCOMPARE(rows.TotalCells(), QStringList({"4", "合计", "12,474", "13", "4,990", "7,471"}));
    QVERIFY(rows.RemarkLines().isEmpty());
    // The first argument is the covering-plan error count, put into the text as given.
    QCOMPARE(PlanStatusText(2, plan),
             QStringLiteral("包覆有2台数据错误；需备管机台数：5；锦纶品种数：3；备管量：12,474"));

    plan.SetFilter("总部.包覆二部");
    const TLTPlanRows none(plan, nullptr);
    QVERIFY(none.Rows().empty());
    QVERIFY(none.TotalCells().isEmpty());
    QCOMPARE(PlanStatusText(0, plan),
             QStringLiteral("包覆有0台数据错误；需备管机台数：0；锦纶品种数：0；备管量：0"));
  }

  // The remark memo and the print status follow the covering plan's prints.
  void remarksAndPrintStatus() {
    KORVANE_REQUIRE_DATABASE();
    PlanFixture f;
    CheckedDay(f);
    TBFPlan plan(f.date, f.Sink());
    QCOMPARE(PrintStatusOf(plan).Caption, QStringLiteral(" 络筒生产计划未曾打印 "));
    QCOMPARE(PrintStatusOf(plan).Background, TRgb({166, 202, 240}));
    plan.MarkPrinted();
    QCOMPARE(PrintStatusOf(plan).Caption,
             QStringLiteral(" 络筒生产计划已打印1次，自上次打印后，包覆计划无变化 "));
    QVERIFY(TLTPlanRows::RemarkLinesOf(plan).isEmpty());

    // A later start in the same window changes the plan, not the tubes.
    f.db.ExecErp(
        "update ct_plan_detail set plan_action_time=plan_action_time+1800 where machine_id=101");
    // The plan does not see ERP changes until it is reloaded.
    plan.Reload();
    const TPrintStatus changed = PrintStatusOf(plan);
    QCOMPARE(changed.Caption,
             QStringLiteral(" 络筒生产计划已打印1次，自上次打印后，包覆计划有变化 "));
    QCOMPARE(changed.Background, TRgb({255, 0, 0}));
    QVERIFY(changed.Bold);
    QCOMPARE(TLTPlanRows::RemarkLinesOf(plan),
             QStringList({"自上次打印后，包覆计划有变，但络筒计划无需变动"}));

    f.db.ExecErp(
        "update ct_plan_detail set plan_action_technology_id=1, down_nian=1 where machine_id=102");
    plan.Reload();
    // BF102's 240 moves from C2, where it was 120 of N30 and 120 of N31, onto N20: 120+240=360,
    // and both N30 and N31 fall to 0.
    QCOMPARE(TLTPlanRows::RemarkLinesOf(plan),
             QStringList({"自上次打印后，络筒计划有3处变动：",
                          "    N20*S捻[6管+红] 从   120 变为   360；",
                          "    N30*S捻[8管+蓝] 从   120 变为     0；",
                          "    N31*Z捻[8管+绿] 从   120 变为     0；"}));
    TLTPlan ltPlan(f.date, kWorkshop, f.Sink());
    // Given the covering plan, the winding rows carry the same remark lines as RemarkLinesOf.
    QCOMPARE(TLTPlanRows(ltPlan, &plan).RemarkLines().size(), 4);
  }

  // The covered yarns of an item come from the covering-plan rows of its
  // visible machines, without "捻", sorted, each once.
  void coveredYarns() {
    KORVANE_REQUIRE_DATABASE();
    PlanFixture f;
    f.Shifts();
    f.Card(1, "C1", CardJson("N20", "红", "N20", "红", "6"));
    f.Card(5, "C5", CardJson("N20", "红", "N20", "红", "6", false, 1, 1));
    f.Card(7, "C 7", CardJson("N20", "红", "N20", "红", "6"));
    for (int m : {101, 103, 104}) f.Machine(m, 240);
    // BF102 lies in another department, so the 包覆一部 filter hides it from the covered yarns,
    // although the item still counts it among its four machines.
    f.Machine(102, 240, "总部.包覆二部.二车间");
    f.Plan();
    BFMachines().Load();
    f.Detail(101, 1, 1, 2, 7, 2, f.At(10));
    f.Detail(103, 5, 1, 2, 7, 2, f.At(10, 30));
    f.Detail(104, 7, 1, 1, 7, 2, f.At(11));
    f.Detail(102, 1, 1, 1, 7, 2, f.At(11, 30));
    TBFPlan bfPlan(f.date, f.Sink());
    bfPlan.SetFilter("总部.包覆一部");
    TLTPlan ltPlan(f.date, kWorkshop, f.Sink());
    // The winding plan takes the covering plan's filter, so both views show the same machines.
    ltPlan.SetFilter(bfPlan.Filter());
    const TBFPlanRows bfRows(bfPlan, false);
    const TLTPlanItem &item = *ltPlan.Items().At(0);
    QCOMPARE(item.TubeLabel(), QStringLiteral("N20*S捻[6管+红]"));
    QCOMPARE(item.Machines.size(), size_t(4));
    // Sorting is by text, so "C 7" (space) comes before "C1"; C5 shows both twists as (S+Z).
    QCOMPARE(CoveredYarnsText(item, ltPlan, bfRows, true),
             QStringLiteral("C 7*S\r\nC1*S\r\nC5*(S+Z)\r\n"));
    // In the comma-joined form the name containing a space is quoted.
    QCOMPARE(CoveredYarnsText(item, ltPlan, bfRows, false),
             QStringLiteral("\"C 7*S\",C1*S,C5*(S+Z)"));

    const TNylonSummary summary(ltPlan);
    QCOMPARE(int(summary.Rows().size()), 2);
    const TNylonSummaryRow &row = summary.Rows().front();
    const QStringList texts(row.Cells.begin() + 1, row.Cells.end());
    QCOMPARE(texts, QStringList({"2024-05-10\r\n04:00 ~ 08:00", "N20*S捻", "6", "红", "600",
                                 "一车间: BF101,BF103,BF104"}));
    QCOMPARE(row.PeriodIndex, 2);
    // Period 2 picks index 3 of the periodColours list, the same colour shown here.
    QCOMPARE(row.Background, TRgb({223, 255, 231}));
    QCOMPARE(row.MachineLines, 1);
    // The two summary rows form one merged run, from row 0 to row 1.
    QCOMPARE(summary.MergedRuns(), QList<TRowRun>({{0, 1}}));
  }

  void periodColours() {
    const QList<TRgb> expected = {{191, 255, 255}, {202, 255, 247}, {212, 255, 239},
                                  {223, 255, 231}, {234, 255, 223}, {244, 255, 215},
                                  {255, 255, 207}};
    // PeriodColour(k) is entry k+1: k=-1 is the first colour and k=5 the last.
    for (int k = -1; k <= 5; ++k) QCOMPARE(TNylonSummary::PeriodColour(k), expected.at(k + 1));
  }

  void mergedRuns_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<TRowRun>>("runs");
    QTest::newRow("none") << QStringList() << QList<TRowRun>();
    QTest::newRow("four equal") << QStringList({"a", "a", "a", "a"}) << QList<TRowRun>({{0, 3}});
    // Runs are inclusive index pairs of adjacent equal texts; "a" at 0–1 and again at 6 stays
    // apart, and a single row forms no run.
    QTest::newRow("runs apart") << QStringList({"a", "a", "b", "c", "c", "c", "a"})
                                << QList<TRowRun>({{0, 1}, {3, 5}});
    QTest::newRow("all different") << QStringList({"a", "b", "a"}) << QList<TRowRun>();
  }
  void mergedRuns() {
    QFETCH(QStringList, texts);
    QTEST(TNylonSummary::MergedRuns(texts), "runs");
  }
};

QTEST_GUILESS_MAIN(TestPlanRows)
#include "tst_planrows.moc"
