// The winding plan against real databases: items per tube kind and
// four-hour window from the current mirror version, their window texts,
// colour index, shift and tubes, the notes of earlier prints, the errors
// shown in one box, the department filter, and the day's attendance.
#include <QtTest>

#include "data/productiondata.h"
#include "production/ltplan.h"
#include "production/machines.h"
#include "support/apptest.h"
#include "tst_bfplanfixture.h"

namespace {

// The workshop given to every TLTPlan and to SetPlannedPeople; the doubled backslash is one
// backslash in the string.
const QString kWorkshop = QStringLiteral("总部\\络筒车间");

// Cards: C1 (N20 S/Z, both 红, tube 6), C2 (N30 蓝 / N31 绿, tube 8), C3 (S
// yarn only, N40 白点), C5 (both yarns on nylon N20*S with flag 红), L4
// (layered, N50 红 over N51 黄). Machines BF101/BF103 in 一车间, BF102 in
// 二车间 of 包覆二部; 240, 192 and 120 spindles.
void Basics(PlanFixture &f) {
  // Shifts go in first so the attendance shift names map to their tags.
  f.Shifts();
  f.Card(1, "C1", CardJson("N20", "红", "N20", "红", "6"));
  f.Card(2, "C2", CardJson("N30", "蓝", "N31", "绿", "8"));
  f.Card(3, "C3", CardJson("N40", "白点", QString(), QString(), "6"));
  f.Card(4, "L4", CardJson("N50", "红", "N51", "黄", "6", true));
  f.Card(5, "C5", CardJson("N20", "红", "N20", "红", "6", false, 1, 1));
  f.Machine(101, 240);
  f.Machine(102, 192, "总部.包覆二部.二车间");
  f.Machine(103, 120);
  // Load runs after the machines are inserted so the shared machine list sees BF101 to BF103;
  // cleanup frees it again through FreeProductionData.
  BFMachines().Load();
}

// "label @ window #period shift:tag tubes:n [lines]" per item, "; "-joined.
QString Describe(const TLTPlan &plan) {
  QStringList items;
  // Each item becomes one text; WindowText's "\r\n" is replaced by a space so an item fits one
  // data-row string, and the machine lines go in brackets.
  for (const auto &item : plan.Items().Items()) {
    QStringList lines;
    for (const TLTPlanMachine &line : item->Machines) lines.append(line.Text());
    items.append(QStringLiteral("%1 @ %2 #%3 shift:%4 tubes:%5 [%6]")
                     .arg(item->TubeLabel(), item->WindowText().replace("\r\n", " "))
                     .arg(item->PeriodIndex())
                     .arg(item->ShiftTag())
                     .arg(item->TubeCount())
                     .arg(lines.join(',')));
  }
  return items.join("; ");
}

}  // namespace

class TestLTPlan : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
  }
  void cleanup() { FreeProductionData(); }

  // rows: "machine card up down hour minute [days]" separated by ";".
  void items_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("items");
    // A window ends at the start time rounded down to four hours: 13:30 and 15:59 both round to
    // 12:00, so both fall in 08:00 ~ 12:00 and their tubes add up, 240 + 192 = 432.
    QTest::newRow("13:30 and 15:59 in one window")
        << "101 C3 S S 13 30; 102 C3 S S 15 59"
        << "N40*S捻[6管+白点] @ 2024-05-10 08:00 ~ 12:00 #3 shift:1 tubes:432 [BF101=2,BF102=2]";
    // 00:30 of the next day rounds down to 24:00, so it lands in the date's last window.
    QTest::newRow("00:30 is due before midnight")
        << "101 C3 S S 0 30 1"
        << "N40*S捻[6管+白点] @ 2024-05-10 20:00 ~ 24:00 #0 shift:0 tubes:240 [BF101=2]";
    QTest::newRow("window at noon: middle shift")
        << "101 C3 S S 12 0"
        << "N40*S捻[6管+白点] @ 2024-05-10 08:00 ~ 12:00 #3 shift:1 tubes:240 [BF101=2]";
    QTest::newRow("window at 16:00: early shift")
        << "101 C3 S S 16 0"
        << "N40*S捻[6管+白点] @ 2024-05-10 12:00 ~ 16:00 #4 shift:0 tubes:240 [BF101=2]";
    // 21:00 rounds to 20:00; the 16:00 ~ 20:00 window gets period index -1.
    QTest::newRow("the 20:00 window")
        << "101 C3 S S 21 0"
        << "N40*S捻[6管+白点] @ 2024-05-10 16:00 ~ 20:00 #-1 shift:0 tubes:240 [BF101=2]";
    QTest::newRow("S+Z, one nylon and flag")
        << "101 C5 S Z 10 0"
        << "N20*S捻[6管+红] @ 2024-05-10 04:00 ~ 08:00 #2 shift:1 tubes:240 [BF101=2]";
    // Two flags split one machine into two items of 120 tubes each, and each machine line shows 1
    // where a single-yarn line shows 2.
    QTest::newRow("S+Z, two flags")
        << "101 C2 S Z 10 0"
        << "N30*S捻[8管+蓝] @ 2024-05-10 04:00 ~ 08:00 #2 shift:1 tubes:120 [BF101=1]; "
           "N31*Z捻[8管+绿] @ 2024-05-10 04:00 ~ 08:00 #2 shift:1 tubes:120 [BF101=1]";
    // The "无" layers of a layered card still give one item per layer; BF103's 120 spindles give 60
    // tubes each.
    QTest::newRow("layered card without twists runs both layers")
        << "103 L4 无 无 10 0"
        << "N50*S捻[6管+红] @ 2024-05-10 04:00 ~ 08:00 #2 shift:1 tubes:60 [BF103=1]; "
           "N51*Z捻[6管+黄] @ 2024-05-10 04:00 ~ 08:00 #2 shift:1 tubes:60 [BF103=1]";
    // Rows of one tube kind and window merge with machines in number order, whatever the row
    // order: 120 from BF101's S half plus all 120 of BF103 make 240, while BF102 at 17:00 falls in
    // 12:00 ~ 16:00 and stays apart.
    QTest::newRow("machines in number order, other windows apart")
        << "103 C1 S S 9 0; 101 C1 S Z 11 0; 102 C1 S S 17 0"
        << "N20*S捻[6管+红] @ 2024-05-10 04:00 ~ 08:00 #2 shift:1 tubes:240 [BF101=1,BF103=2]; "
           "N20*Z捻[6管+红] @ 2024-05-10 04:00 ~ 08:00 #2 shift:1 tubes:120 [BF101=1]; "
           "N20*S捻[6管+红] @ 2024-05-10 12:00 ~ 16:00 #4 shift:0 tubes:192 [BF102=2]";
  }
  void items() {
    QFETCH(QString, rows);
    PlanFixture f;
    Basics(f);
    // Each row is split on spaces; v.value(6) is empty when the day offset is left out, so toInt
    // gives 0, the plan date itself.
    for (const QString &row : rows.split(';')) {
      const QStringList v = row.trimmed().split(' ');
      f.MirrorRow(v[0].toInt(), v[1], v[2], v[3],
                  f.Time(v[4].toInt(), v[5].toInt(), 0, v.value(6).toInt()));
    }
    TLTPlan plan(f.date, kWorkshop, f.Sink());
    QTEST(Describe(plan), "items");
    QCOMPARE(f.errors, QStringList());
    // MirrorRow writes version 1 unless given another, so the plan number read back is 1.
    QCOMPARE(plan.PlanNum(), quint8(1));
  }

  // Only the current version counts; rows that cannot be placed are
  // reported together, once, after the notes.
  void versionsAndErrors() {
    PlanFixture f;
    Basics(f);
    f.MirrorRow(101, "C3", "S", "S", f.Time(10), 2);
    f.MirrorRow(102, "NOPE", "S", "Z", f.Time(10), 2);
    f.MirrorRow(103, "C3", "Z", "Z", f.Time(10), 2);
    // The BF105 row keeps machine_plan_num 1 while the others are at 2, and it yields neither an
    // item nor an error.
    f.db.ExecApp(
        "insert into bf_plan_from_erp(plan_date, machine_num, machine_plan_num_start, "
        "machine_plan_num, plan_num, cy_no, dir_upper, dir_lower, plan_start) values "
        "('2024-05-10', 'BF105', 1, 1, 2, 'C1', 'S', 'Z', '2024-05-10 10:00:00')");
    TLTPlan plan(f.date, kWorkshop, f.Sink());
    QCOMPARE(plan.PlanNum(), quint8(2));
    QCOMPARE(plan.Items().Count(), 1);
    // Both unplaceable rows arrive in one sink call, joined by "\r\n": an unknown batch, and a Z
    // twist asked of card C3, which has only an S yarn.
    QCOMPARE(f.errors, QStringList({"BF102计划错误：没找到包纱批号为 NOPE 的工艺单\r\n"
                                    "BF103计划错误：C3 工艺单没有定义Z捻的包纱"}));
    // The items' error text begins with a line break, setting it apart from the notes before it.
    QCOMPARE(plan.Items().Errors().left(2), QStringLiteral("\r\n"));
  }

  void dateWithoutRows() {
    PlanFixture f;
    Basics(f);
    TLTPlan plan(f.date, kWorkshop, f.Sink());
    // With no mirror rows the plan number and the tube total read as zero.
    QVERIFY(!plan.HasItems());
    QCOMPARE(plan.PlanNum(), quint8(0));
    QCOMPARE(plan.TotalTubes(), 0);
  }

  // Each item takes the note of the latest print that had its tube kind.
  void printedNotes() {
    PlanFixture f;
    Basics(f);
    f.MirrorRow(101, "C2", "S", "Z", f.Time(10));
    f.MirrorRow(103, "C3", "S", "S", f.Time(10));
    // print_num orders the prints: N30*S has notes at prints 0 and 1 and takes "second"; N31*Z was
    // printed only at 0; the N40 row is of the next day, so N40 gets no note.
    f.db.ExecApp(
        "insert into printed_lt_plan(plan_date, plan_num, nylon, tube_spec, tube_flag, "
        "note, print_num) values "
        "('2024-05-10', 1, 'N30*S捻', '8', '蓝', 'first', 0),"
        "('2024-05-10', 1, 'N31*Z捻', '8', '绿', 'only the first', 0),"
        "('2024-05-10', 1, 'N30*S捻', '8', '蓝', 'second', 1),"
        "('2024-05-11', 1, 'N40*S捻', '6', '白点', 'another day', 2)");
    TLTPlan plan(f.date, kWorkshop, f.Sink());
    QStringList notes;
    for (const auto &item : plan.Items().Items())
      notes.append(item->TubeLabel() + "=" + item->Note);
    QCOMPARE(notes, QStringList({"N30*S捻[8管+蓝]=second", "N31*Z捻[8管+绿]=only the first",
                                 "N40*S捻[6管+白点]="}));
  }

  // The filter changes what is counted, never the items.
  void filterAndCounts() {
    PlanFixture f;
    Basics(f);
    f.MirrorRow(101, "C2", "S", "Z", f.Time(10));
    f.MirrorRow(102, "C2", "S", "S", f.Time(10));
    f.MirrorRow(103, "C3", "S", "S", f.Time(17));
    TLTPlan plan(f.date, kWorkshop, f.Sink());
    QCOMPARE(plan.MachineCount(), 3);
    QCOMPARE(plan.TubeKindCount(), 3);
    // C2 S/Z on BF101 gives 120 per yarn, C2 S/S on BF102 all 192, and C3 on BF103 120 in the
    // later window.
    QCOMPARE(plan.TotalTubes(), 120 + 120 + 192 + 120);
    // MachinesText groups the machines by short position, one workshop per line.
    QCOMPARE(plan.Items().At(0)->MachinesText(), QStringLiteral("一车间: BF101\r\n二车间: BF102"));
    // Only BF102 sits under 总部.包覆二部, so after filtering it alone is counted; the spaces and the
    // trailing "|" in the filter text don't change that.
    plan.SetFilter(" 总部.包覆二部| ");
    QCOMPARE(plan.Items().Count(), 3);
    QCOMPARE(plan.MachineCount(), 1);
    QCOMPARE(plan.TubeKindCount(), 1);
    QCOMPARE(plan.TotalTubes(), 192);
    QCOMPARE(plan.Items().At(0)->MachinesText(), QStringLiteral("二车间: BF102"));
    // The N31 item came only from BF101, which the filter hides.
    QVERIFY(!plan.Items().At(1)->HasVisibleMachine());
  }

  void attendance() {
    PlanFixture f;
    Basics(f);
    {
      // The first plan lives in its own block, so it is gone before a fresh plan reads the saved
      // rows back.
      TLTPlan plan(f.date, kWorkshop, f.Sink());
      plan.SetPlannedPeople(kWorkshop, "早班", "张三", 8);
      // A second call for the same shift and group replaces the count, so 9 is stored, not 8 or
      // 17.
      plan.SetPlannedPeople(kWorkshop, "早班", "张三", 9);
      plan.SetPlannedPeople(kWorkshop, "中班", "李四", 7);
      // The attendances are saved inside an application-database transaction and persist only
      // after Commit.
      auto transaction = fmDM().NewTransaction(fmDM().AppDB());
      plan.SaveAttendances(*transaction);
      transaction->Commit();
    }
    // att_shift holds the tags set by Shifts: 早班 0, 中班 1.
    QCOMPARE(f.db.QueryApp("select group_concat(concat(att_date, ' ', att_shift, ' ', work_group, "
                           "' ', plan_nop) order by att_shift) from attendance_master"),
             QStringLiteral("2024-05-10 0 张三 9,2024-05-10 1 李四 7"));
    TLTPlan again(f.date, kWorkshop, f.Sink());
    // Find at 08:00 of the date with shift 早班 must see the row saved above, with count 9.
    TAttendance *early =
        again.Attendances().Find(QDateTime(f.date, QTime(8, 0)), "", "早班", "", false);
    QVERIFY(early);
    QCOMPARE(early->PlanNop, 9);
    // Moving the plan to the next day reloads the attendances for that day, which has none.
    again.SetDate(f.date.addDays(1), kWorkshop);
    QCOMPARE(again.Attendances().Count(), 0);
  }
};

// QTEST_GUILESS_MAIN gives a core application without a GUI for these database tests.
QTEST_GUILESS_MAIN(TestLTPlan)
#include "tst_ltplan.moc"
