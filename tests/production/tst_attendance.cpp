// Attendance records: reading by day and filters, saving with details,
// calendar-day matching, the work groups of a department, terminals storing
// the same new record at once.
#include <QtTest>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cards/techcardexception.h"
#include "data/dm.h"
#include "data/productiondata.h"
#include "production/attendance.h"
#include "support/apptest.h"
#include "support/testdatabase.h"

namespace {

// The department on every record these tests create; readFilters adds rows of a second department
// to check that this one filters them out.
const QString kDept = QStringLiteral("络筒车间");
const QDate kDay(2024, 3, 8);

// Registers three shifts under one parameter class with tags 0, 1 and 2. Records store the tag, so
// the first shift name gives AttShift 0 and ShiftName() maps it back to the name.
void insertShifts(const TestDatabase &db) {
  db.ExecApp(
      "insert into sys_params(param_class, param_ord, param_name, param_tag) values "
      "('出勤班次', 1, '早班', 0), ('出勤班次', 2, '中班', 1), ('出勤班次', 3, '晚班', 2)");
}

// Commit and Committed() come in this order on purpose. idsOnlyAfterTheCommit shows that a
// rolled-back SaveAll leaves AttId at 0. It also shows that a commit without Committed() is still
// handled correctly at the next save.
void saveAll(TAttendances &records) {
  auto transaction = fmDM().NewTransaction(fmDM().AppDB());
  records.SaveAll(*transaction);
  transaction->Commit();
  records.Committed();
}

}  // namespace

class TestAttendance : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
  }
  // Qt runs this after each test function, so every test starts from FreeProductionData() rather
  // than from the previous test's cached state.
  void cleanup() { FreeProductionData(); }

  void saveAndRead() {
    TestDatabase db;
    insertShifts(db);
    {
      // Empty shift and group strings read the whole department for the day; on a fresh database
      // this yields no records.
      TAttendances records(QDateTime(kDay, QTime(0, 0)), kDept, QString(), QString());
      QCOMPARE(records.Count(), 0);
      // Matched on the calendar day: 08:00 finds what midnight made.
      TAttendance *early = records.Find(QDateTime(kDay, QTime(0, 0)), kDept, "早班", "王芳", true);
      QCOMPARE(records.Find(QDateTime(kDay, QTime(8, 0)), kDept, "早班", "", false), early);
      // The next day's midnight is a different calendar day, and false forbids creating a record,
      // so the result is null.
      QCOMPARE(records.Find(QDateTime(kDay.addDays(1), QTime(0, 0)), kDept, "", "", false),
               nullptr);
      QCOMPARE(early->AttShift, 0);
      early->PlanNop = 5;
      // Details get row_ord 0, 1, ... in the order they are added, which gives the "0张丽1a,1黄敏2b"
      // checked after the save.
      early->AddDetail("张丽", 1, "a");
      early->AddDetail("黄敏", 2, "b");
      // Another leader for the same shift is another record.
      TAttendance *other = records.Find(QDateTime(kDay, QTime(0, 0)), kDept, "早班", "李娟", true);
      QVERIFY(other != early);
      other->PlanNop = 3;
      other->ActualNop = 2;
      QCOMPARE(records.Count(), 2);
      saveAll(records);
      QVERIFY(early->AttId > 0);
    }
    // ActualNop is never set on this record, so it is stored as NULL and reads back as 0 below.
    QCOMPARE(db.QueryApp("select concat_ws('|', plan_nop, ifnull(actual_nop, 'NULL')) from "
                         "attendance_master where work_group='王芳'"),
             QStringLiteral("5|NULL"));
    QCOMPARE(
        db.QueryApp("select group_concat(concat(row_ord, people_name, att_type, note) order by "
                    "row_ord) from attendance_detail"),
        QStringLiteral("0张丽1a,1黄敏2b"));

    TAttendances records(QDateTime(kDay, QTime(0, 0)), kDept, QString(), QString());
    QCOMPARE(records.Count(), 2);
    // An empty department matches any department, and 12:00 still falls on kDay.
    TAttendance *early = records.Find(QDateTime(kDay, QTime(12, 0)), "", "早班", "王芳", false);
    QVERIFY(early);
    QCOMPARE(early->ActualNop, 0);
    QCOMPARE(early->ShiftName(), QStringLiteral("早班"));
    QCOMPARE(early->AttDate.date(), kDay);
    QCOMPARE(early->Details.size(), size_t(2));
    QCOMPARE(early->Details[1]->PeopleName, QStringLiteral("黄敏"));
    QCOMPARE(early->Details[1]->Owner, early);

    // Re-saving replaces the details; a record without details keeps none.
    early->Details.erase(early->Details.begin());
    early->PlanNop = 6;
    TAttendance *other = records.Find(QDateTime(kDay, QTime(0, 0)), kDept, "", "李娟", false);
    QCOMPARE(other->ActualNop, 2);
    saveAll(records);
    QCOMPARE(
        db.QueryApp("select group_concat(concat(row_ord, people_name)) from attendance_detail"),
        QStringLiteral("0黄敏"));
    // A record with no details saves with no detail rows, but both master rows remain.
    early->Details.clear();
    saveAll(records);
    QCOMPARE(db.QueryApp("select count(*) from attendance_detail"), QStringLiteral("0"));
    QCOMPARE(db.QueryApp("select count(*) from attendance_master"), QStringLiteral("2"));
    QCOMPARE(db.QueryApp("select plan_nop from attendance_master where work_group='王芳'"),
             QStringLiteral("6"));
  }

  // A unit that saved records and was rolled back leaves no id behind, so
  // the retry inserts them again; a commit never confirmed is found out at
  // the next save; an unchanged row still saves, a deleted one is refused.
  void idsOnlyAfterTheCommit() {
    TestDatabase db;
    insertShifts(db);
    TAttendances records(QDateTime(kDay, QTime(0, 0)), kDept, QString(), QString());
    TAttendance *early = records.Find(QDateTime(kDay, QTime(0, 0)), kDept, "早班", "王芳", true);
    early->PlanNop = 5;
    early->AddDetail("张丽", 1, "a");
    {
      // Rolling back undoes the inserts, and AttId stays 0 because Committed() was never called.
      // The retry therefore inserts again, leaving one master row and not two.
      auto transaction = fmDM().NewTransaction(fmDM().AppDB());
      records.SaveAll(*transaction);
      transaction->Rollback();
    }
    QCOMPARE(early->AttId, 0);
    saveAll(records);
    QVERIFY(early->AttId > 0);
    const QString counts = QStringLiteral(
        "select concat((select count(*) from attendance_master), '/', (select count(*) from "
        "attendance_detail), '/', (select group_concat(plan_nop order by att_id) from "
        "attendance_master))");
    QCOMPARE(db.QueryApp(counts), QStringLiteral("1/1/5"));

    TAttendance *middle = records.Find(QDateTime(kDay, QTime(0, 0)), kDept, "中班", "李娟", true);
    middle->PlanNop = 3;
    {
      auto transaction = fmDM().NewTransaction(fmDM().AppDB());
      records.SaveAll(*transaction);
      // Without Committed() the middle record has no confirmed id. The next save must still update
      // that row rather than insert a third, giving counts 2/1/5,4.
      transaction->Commit();  // and no Committed()
    }
    middle->PlanNop = 4;
    saveAll(records);
    saveAll(records);  // nothing changed: the rows are still found
    QCOMPARE(db.QueryApp(counts), QStringLiteral("2/1/5,4"));

    // The row is deleted behind the records' back. SaveAll then throws, naming the id and date,
    // and ends the transaction. The database keeps middle at its last committed 4, not 6.
    db.ExecApp("delete from attendance_master where work_group='王芳'");
    middle->PlanNop = 6;
    auto transaction = fmDM().NewTransaction(fmDM().AppDB());
    try {
      records.SaveAll(*transaction);
      QFAIL("a deleted record was saved");
    } catch (const ETechCardException &e) {
      QCOMPARE(e.Message(),
               QStringLiteral("考勤记录%1（2024-03-08 王芳）已不存在，不能保存").arg(early->AttId));
    }
    QVERIFY(!transaction->Active());
    QCOMPARE(db.QueryApp(counts), QStringLiteral("1/0/4"));
  }

  // Terminals that read the day before any of them stored its record all
  // store it at once, each on its own connections: one row, whose id every
  // terminal holds afterwards.
  void terminalsStoringTheSameRecord() {
    TestDatabase db;
    insertShifts(db);
    const QDateTime day(kDay, QTime(0, 0));
    // All eight terminals read the empty day before any of them saves. Each one creates the same
    // record with a different PlanNop (k + 1).
    constexpr int kTerminals = 8;
    std::vector<std::unique_ptr<TAttendances>> read;
    for (int k = 0; k < kTerminals; ++k) {
      read.push_back(std::make_unique<TAttendances>(day, kDept, QString(), QString()));
      read.back()->Find(day, kDept, "早班", "王芳", true)->PlanNop = k + 1;
    }
    QStringList failures;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int k = 0; k < kTerminals; ++k)
      threads.emplace_back([&, k] {
        try {
          saveAll(*read[size_t(k)]);
        } catch (const EKorvaneError &e) {
          std::lock_guard guard(mutex);
          failures.append(e.Message());
        }
        fmDM().CloseThreadConnections();
      });
    for (std::thread &thread : threads) thread.join();
    QCOMPARE(failures, QStringList());
    QCOMPARE(db.QueryApp("select count(*) from attendance_master"), QStringLiteral("1"));
    const QString id = db.QueryApp("select att_id from attendance_master");
    // Each terminal's record ends up with the id of the single row, including the terminals whose
    // save did not insert it.
    for (const auto &records : read) QCOMPARE(QString::number(records->At(0)->AttId), id);
  }

  void readFilters_data() {
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("groups");
    // Empty filter values select everything on kDay; the row dated 2024-03-09 never appears.
    QTest::newRow("whole day") << ""
                               << ""
                               << "" << QStringList({"王芳", "李娟", "赵敏"});
    QTest::newRow("department") << kDept << ""
                                << "" << QStringList({"王芳", "李娟"});
    QTest::newRow("shift") << ""
                           << "中班"
                           << "" << QStringList({"李娟"});
    QTest::newRow("work group") << kDept << ""
                                << "王芳" << QStringList({"王芳"});
  }
  void readFilters() {
    QFETCH(QString, dept);
    QFETCH(QString, shift);
    QFETCH(QString, group);
    TestDatabase db;
    insertShifts(db);
    db.ExecApp(
        "insert into attendance_master(att_date, dept, att_shift, work_group, plan_nop) values "
        "('2024-03-08', '络筒车间', 0, '王芳', 1), ('2024-03-08', '络筒车间', 1, '李娟', 2),"
        "('2024-03-08', '包覆车间', 0, '赵敏', 3), ('2024-03-09', '络筒车间', 0, '陈静', 4)");
    TAttendances records(QDateTime(kDay, QTime(0, 0)), dept, shift, group);
    QStringList found;
    for (int i = 0; i < records.Count(); ++i) found.append(records.At(i)->WorkGroup);
    QFETCH(QStringList, groups);
    // Both lists are sorted first because the test does not depend on read order.
    QStringList expected = groups;
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
  }

  void workGroups() {
    TestDatabase db;
    db.ExecApp(
        "insert into attendance_master(att_date, dept, att_shift, work_group) values "
        "('2024-03-08', '络筒车间', 0, 'b'), ('2024-03-09', '络筒车间', 1, 'a'),"
        "('2024-03-09', '络筒车间', 2, 'b'), ('2024-03-09', '包覆车间', 0, 'c')");
    // The "stale" entry is absent from the result, so ListWorkGroups replaces the list's contents.
    // Group b appears once even though it has two rows, and group c of the other department is
    // left out.
    TStringList<> groups;
    groups.Add("stale");
    TAttendances::ListWorkGroups(kDept, groups);
    QCOMPARE(groups.Texts(), QStringList({"a", "b"}));
  }
};

QTEST_MAIN(TestAttendance)
#include "tst_attendance.moc"
