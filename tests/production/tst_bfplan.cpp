// The covering plan against real databases: reading a day's ERP plan, the
// versioned mirror in bf_plan_from_erp (first load, reloads with and without
// changes, refused and failed passes, two terminals at once), prints and the
// change list.
#include <QtTest>
#include <mutex>
#include <thread>
#include <vector>

#include "cards/techcardexception.h"
#include "cards/techcards.h"
#include "data/productiondata.h"
#include "production/bfplan.h"
#include "production/machines.h"
#include "support/apptest.h"
#include "tst_bfplanfixture.h"

namespace {

// Statuses: 7 改开 and 4 随机换管 change tubes, 11 中途停机 does not.
constexpr int kChange = 7;
constexpr int kRandomChange = 4;
constexpr int kStop = 11;

// Cards C1 (N20 S/Z, both flags 红, tube 6), C2 (N30/N31, 蓝/绿, tube 8) and
// machines BF101 (240 spindles), BF102 (192), BF103 (240), BF104 (120).
void Basics(PlanFixture &f) {
  f.Card(1, "C1", CardJson("N20", "红", "N20", "红", "6"));
  f.Card(2, "C2", CardJson("N30", "蓝", "N31", "绿", "8"));
  f.Machine(101, 240);
  f.Machine(102, 192);
  f.Machine(103, 240);
  f.Machine(104, 120);
  f.Plan();
  BFMachines().Load();
}

// The usual day: BF101 and BF102 need nylon, BF103 has is_need_stock 1 and
// BF104 0. Returns the detail ids in machine order.
QList<int> UsualDay(PlanFixture &f) {
  Basics(f);
  return {f.Detail(101, 1, 1, 2, kChange, 2, f.At(10)),
          f.Detail(102, 2, 1, 2, kRandomChange, 2, f.At(14, 30)),
          f.Detail(103, 1, 1, 1, kChange, 1, f.At(9)), f.Detail(104, 0, 0, 0, kStop, 0, f.At(11))};
}

QList<qint32> ChangedOf(const TBFPlan &plan) {
  QList<qint32> changed;
  for (const auto &machinePlan : plan.MachinePlans()->Items()) changed.append(machinePlan->Changed);
  return changed;
}

const QString kFirstVersion = QStringLiteral("BF101:1-1:1:0:C1:S/Z;BF102:1-1:1:0:C2:S/Z");

// Threads share the card and machine lists, which only the GUI thread may
// change: everything the terminals look up is read before they start.
bool CardsAndMachinesInMemory() {
  BFMachines().Load();
  return TechCards().FindById(1) && TechCards().FindById(2) && BFMachines().FindByNum("BF101");
}

// Terminals loading date's plan at once, each on a thread with its own
// connections; versions[k] is what terminal k saw.
class TTerminals {
 public:
  TTerminals(const QDate &date, int count) : versions(count) {
    for (int k = 0; k < count; ++k) m_threads.emplace_back([this, date, k] { Run(date, k); });
  }
  ~TTerminals() { Join(); }
  // Joined whatever happens, so a failed check ends the test instead of
  // leaving the threads blocked.
  void Join() {
    for (std::thread &thread : m_threads)
      if (thread.joinable()) thread.join();
  }

  QString failures;
  QList<int> versions;

 private:
  void Run(const QDate &date, int k) {
    try {
      TBFPlan plan(date, [](const QString &) {});
      versions[k] = plan.PlanNum();
    } catch (const EKorvaneError &e) {
      std::lock_guard guard(m_mutex);
      failures += e.Message();
    }
    fmDM().CloseThreadConnections();
  }

  std::mutex m_mutex;
  std::vector<std::thread> m_threads;
};

// Transactions of the test's application database waiting for a row lock.
// Connections of the test's database running a statement on the lock rows.
// While the holder keeps the date's row, every such statement is a waiting
// one. InnoDB's own list is no help: a second waiter on the same record is
// at times not listed as "LOCK WAIT" at all.
int WaitingForLocks(const TestDatabase &db) {
  return db
      .QueryApp(QStringLiteral("select count(*) from information_schema.processlist where "
                               "db = '%1' and id <> connection_id() and command in "
                               "('Query', 'Execute') and info like '%bf_plan_mirror_lock%'")
                    .arg(db.AppName()))
      .toInt();
}

}  // namespace

class TestBFPlan : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
  }
  void cleanup() { FreeProductionData(); }

  void dateWithoutPlan() {
    PlanFixture f;
    TBFPlan plan(f.date, f.Sink());
    QVERIFY(!plan.Exists());
    QVERIFY(!plan.ChangedAfterPrint());
    QCOMPARE(plan.PlanNum(), quint8(0));
    plan.MarkPrinted();
    QVERIFY(!plan.Printed());
    QCOMPARE(f.MirrorRows(), QString());
  }

  // Only machines that need nylon (is_need_stock = 2) get rows.
  void firstLoad() {
    PlanFixture f;
    UsualDay(f);
    TBFPlan plan(f.date, f.Sink());
    QVERIFY(plan.Exists());
    QCOMPARE(plan.Name(), QStringLiteral("开机计划"));
    QCOMPARE(plan.MachinePlans()->Count(), 4);
    QCOMPARE(plan.PlanNum(), quint8(1));
    QCOMPARE(f.MirrorRows(), kFirstVersion);
    // In order of action time: BF103, BF101, BF104, BF102.
    QCOMPARE(plan.MachinePlans()->At(0)->Machine->MachineNum, QStringLiteral("BF103"));
    QVERIFY(!plan.MachinePlans()->At(0)->NeedNylon);
    QCOMPARE(ChangedOf(plan), QList<qint32>({0, 1, 0, 1}));
    QVERIFY(!plan.Printed());
    QVERIFY(f.errors.isEmpty());
    QCOMPARE(f.db.QueryApp("select date_format(plan_start, '%Y-%m-%d %H:%i') from bf_plan_from_erp "
                           "where machine_num='BF102'"),
             QStringLiteral("2024-05-10 14:30"));
  }

  void reloadWithoutChange() {
    PlanFixture f;
    UsualDay(f);
    TBFPlan plan(f.date, f.Sink());
    plan.Reload();
    QCOMPARE(plan.PlanNum(), quint8(1));
    QCOMPARE(f.MirrorRows(), kFirstVersion);
    QCOMPARE(ChangedOf(plan), QList<qint32>({0, 0, 0, 0}));
  }

  // Each reload that finds a change makes the next version; the unchanged
  // machines' rows are carried into it, the others end at the old version.
  void reloadWithChange_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("rows");
    QTest::newRow("BF102 stops needing nylon") << "update 2 is_need_stock=1"
                                               << "BF101:1-2:2:0:C1:S/Z;BF102:1-1:2:0:C2:S/Z";
    QTest::newRow("BF101 vanished from the ERP plan")
        << "delete 1"
        << "BF101:1-1:2:0:C1:S/Z;BF102:1-2:2:0:C2:S/Z";
    QTest::newRow("no detail rows any more") << "delete all"
                                             << "BF101:1-1:2:0:C1:S/Z;BF102:1-1:2:0:C2:S/Z";
    QTest::newRow("BF102 runs another card")
        << "update 2 plan_action_technology_id=1"
        << "BF101:1-2:2:0:C1:S/Z;BF102:1-1:2:0:C2:S/Z;BF102:2-2:2:0:C1:S/Z";
    QTest::newRow("BF101 starts later")
        << "update 1 plan_action_time=plan_action_time+60"
        << "BF101:1-1:2:0:C1:S/Z;BF101:2-2:2:0:C1:S/Z;BF102:1-2:2:0:C2:S/Z";
    QTest::newRow("BF103 now needs nylon")
        << "update 3 is_need_stock=2"
        << "BF101:1-2:2:0:C1:S/Z;BF102:1-2:2:0:C2:S/Z;BF103:2-2:2:0:C1:S/S";
  }
  void reloadWithChange() {
    QFETCH(QString, change);
    PlanFixture f;
    const QList<int> ids = UsualDay(f);
    TBFPlan plan(f.date, f.Sink());
    const QStringList words = change.split(QLatin1Char(' '));
    if (words.at(1) == QLatin1String("all"))
      f.db.ExecErp("delete from ct_plan_detail");
    else if (words.at(0) == QLatin1String("delete"))
      f.DeleteDetail(ids.at(words.at(1).toInt() - 1));
    else
      f.UpdateDetail(ids.at(words.at(1).toInt() - 1), words.mid(2).join(QLatin1Char(' ')));
    plan.Reload();
    QCOMPARE(plan.PlanNum(), quint8(2));
    QTEST(f.MirrorRows(), "rows");
    plan.Reload();  // and the new version is stable
    QCOMPARE(plan.PlanNum(), quint8(2));
  }

  // A machine listed twice (stopped in the morning, started with another
  // card later) is mirrored by its action that needs nylon, so reloading
  // does not make a new version each time.
  void machineListedTwice() {
    PlanFixture f;
    Basics(f);
    f.Detail(101, 0, 0, 0, kStop, 1, f.At(9));
    f.Detail(101, 2, 1, 2, kChange, 2, f.At(15));
    TBFPlan plan(f.date, f.Sink());
    plan.Reload();
    plan.Reload();
    QCOMPARE(plan.PlanNum(), quint8(1));
    QCOMPARE(f.MirrorRows(), QStringLiteral("BF101:1-1:1:0:C2:S/Z"));
    QCOMPARE(ChangedOf(plan), QList<qint32>({0, 0}));
  }

  void missingCardsAndUnknownMachine() {
    PlanFixture f;
    Basics(f);
    f.db.ExecErp("insert into ct_machine(id, number, type) values (501, '501', 'WF192')");
    f.Detail(101, 99, 1, 2, kChange, 2, f.At(10), 98);
    f.Detail(501, 1, 1, 2, kChange, 2, f.At(11));
    TBFPlan plan(f.date, f.Sink());
    QCOMPARE(f.errors, QStringList({"机台BF101状态指定的工艺单标识号98对应的工艺单没找到！",
                                    "机台BF101计划指定的工艺单标识号99对应的工艺单没找到！"}));
    const TBFMachinePlan *missing = plan.MachinePlans()->At(0);
    QVERIFY(!missing->Current.Card() && !missing->Planned.Card());
    QCOMPARE(missing->PlannedFlagText(), QString());
    QVERIFY_THROWS_EXCEPTION(ETechCardException, missing->PlannedSingleYarn());
    const TBFMachine *added = BFMachines().FindByNum("BF501");
    QVERIFY(added);
    QCOMPARE(added->Spindles, 192);
    QCOMPARE(plan.MachinePlans()->At(1)->Machine, added);
    // The machine without a card still needs nylon: its row has no batch
    // and no layers.
    QCOMPARE(f.MirrorRows(), QStringLiteral("BF101:1-1:1:0::/;BF501:1-1:1:0:C1:S/Z"));
  }

  // What a load cannot use is named in the sink, and the load goes on: a
  // machine whose type gives no spindle count (added with 0, so its rows
  // count no tubes), a row whose machine the ERP lacks, and a machine's
  // second action that needs nylon (the mirror holds one row per machine).
  void loadNamesWhatItCannotUse() {
    PlanFixture f;
    Basics(f);
    f.db.ExecErp("insert into ct_machine(id, number, type) values (501, '501', '')");
    f.Detail(501, 1, 1, 2, kChange, 2, f.At(8));
    f.Detail(501, 1, 1, 2, kStop, 1, f.At(8, 30));
    const int vanished = f.Detail(999, 1, 1, 2, kChange, 2, f.At(9));
    const int first = f.Detail(101, 1, 1, 2, kChange, 2, f.At(10));
    const int second = f.Detail(101, 2, 1, 2, kRandomChange, 2, f.At(15));
    f.Detail(102, 2, 1, 2, kStop, 1, f.At(16));
    const QStringList expected = {
        "机台BF501没有锭数（型号“”），它的备管数量按0计算",
        QStringLiteral("包覆计划明细%1的机台（标识号999）在ERP中不存在，已忽略").arg(vanished),
        QStringLiteral("机台BF101的包覆计划明细%1（2024-05-10 15:00:00）也需要"
                       "备管，络筒计划只按该机台的明细%2（2024-05-10 "
                       "10:00:00）备管")
            .arg(second)
            .arg(first)};
    TBFPlan plan(f.date, f.Sink());
    QCOMPARE(f.errors, expected);
    QCOMPARE(plan.MachinePlans()->Count(), 5);
    QCOMPARE(BFMachines().FindByNum("BF501")->Spindles, 0);
    QCOMPARE(f.MirrorRows(), QStringLiteral("BF101:1-1:1:0:C1:S/Z;BF501:1-1:1:0:C1:S/Z"));

    // Every load of the day says it again, also on a terminal started
    // after the machine was stored (it reads 0 spindles from the table).
    f.errors.clear();
    plan.Reload();
    QCOMPARE(f.errors, expected);
    FreeProductionData();
    BFMachines().Load();
    f.errors.clear();
    TBFPlan later(f.date, f.Sink());
    QCOMPARE(f.errors, expected);
  }

  // A failure anywhere in a pass rolls the whole pass back: the first
  // machine's new row is gone again and the version is the old one.
  void failedPassRollsBack() {
    PlanFixture f;
    const QList<int> ids = UsualDay(f);
    TBFPlan plan(f.date, f.Sink());
    f.UpdateDetail(ids.at(0), "plan_action_technology_id=2");
    f.UpdateDetail(ids.at(1), "plan_action_technology_id=1");
    f.db.ExecApp(
        "DELIMITER //\ncreate trigger fail_bf102 before insert on bf_plan_from_erp "
        "for each row begin if new.machine_num = 'BF102' then signal sqlstate '45000' "
        "set message_text = 'refused'; end if; end//\nDELIMITER ;\n");
    QVERIFY_THROWS_EXCEPTION(ESqlError, plan.Reload());
    QCOMPARE(plan.PlanNum(), quint8(1));
    QCOMPARE(f.MirrorRows(), kFirstVersion);
    // The date's lock went with the transaction.
    f.db.ExecApp("drop trigger fail_bf102");
    plan.Reload();
    QCOMPARE(plan.PlanNum(), quint8(2));
  }

  // Versions are bytes: a date at version 255 can still be read while it
  // does not change, a change is refused and leaves everything as it was.
  void versionLimit() {
    PlanFixture f;
    const QList<int> ids = UsualDay(f);
    TBFPlan plan(f.date, f.Sink());
    f.db.ExecApp("update bf_plan_from_erp set plan_num=255, machine_plan_num=255");
    plan.Reload();
    QCOMPARE(plan.PlanNum(), quint8(255));
    f.UpdateDetail(ids.at(0), "is_need_stock=1");
    try {
      plan.Reload();
      QFAIL("a 256th version was made");
    } catch (const ETechCardException &e) {
      QCOMPARE(e.Message(), QStringLiteral("2024-05-10的包覆计划已有255个版本，不能再生成新版本"));
    }
    QCOMPARE(plan.PlanNum(), quint8(255));
    QCOMPARE(f.MirrorRows(), QStringLiteral("BF101:1-255:255:0:C1:S/Z;BF102:1-255:255:0:C2:S/Z"));
    f.db.ExecApp("update bf_plan_from_erp set has_printed=300");
    QVERIFY_THROWS_EXCEPTION(ETechCardException, plan.Reload());
  }

  void printLimit() {
    PlanFixture f;
    UsualDay(f);
    TBFPlan plan(f.date, f.Sink());
    f.db.ExecApp("update bf_plan_from_erp set has_printed=255");
    plan.Reload();
    QCOMPARE(plan.PrintNum(), quint8(255));
    QVERIFY_THROWS_EXCEPTION(ETechCardException, plan.MarkPrinted());
    QCOMPARE(f.db.QueryApp("select max(has_printed) from bf_plan_from_erp"), QStringLiteral("255"));
  }

  // Print, change, list: BF102 moves from C2 (S/Z, two flags) to C1 with
  // both layers on the S yarn, which counts two halves of its spindles.
  void printAndChanges() {
    PlanFixture f;
    const QList<int> ids = UsualDay(f);
    TBFPlan plan(f.date, f.Sink());
    plan.MarkPrinted();
    QVERIFY(plan.Printed());
    QVERIFY(!plan.ChangedAfterPrint());
    QCOMPARE(plan.PrintNum(), quint8(1));
    QCOMPARE(f.MirrorRows(), QStringLiteral("BF101:1-1:1:1:C1:S/Z;BF102:1-1:1:1:C2:S/Z"));

    plan.Reload();
    QVERIFY(plan.Printed());
    QVERIFY(!plan.ChangedAfterPrint());
    TStringList<> lines;
    QCOMPARE(plan.ListChanges(lines, "%s"), 0);

    f.UpdateDetail(ids.at(1), "plan_action_technology_id=1, down_nian=1");
    plan.Reload();
    QVERIFY(plan.ChangedAfterPrint());
    QCOMPARE(plan.PrintNum(), quint8(1));
    lines.Add("kept");
    QCOMPARE(plan.ListChanges(lines, "%s: %d -> %d"), 3);
    QCOMPARE(lines.Texts(), QStringList({"kept", "N20*S捻[6管+红]: 120 -> 312",
                                         "N30*S捻[8管+蓝]: 96 -> 0", "N31*Z捻[8管+绿]: 96 -> 0"}));

    // Outside the filter a machine's changes do not count.
    plan.SetFilter("总部.包覆二部");
    TStringList<> none;
    QCOMPARE(plan.ListChanges(none, "%s"), 0);
    plan.SetFilter(QString());

    plan.MarkPrinted();
    QCOMPARE(plan.PrintNum(), quint8(2));
    QVERIFY(!plan.ChangedAfterPrint());
    plan.Reload();
    QVERIFY(!plan.ChangedAfterPrint());
    // Going back to the first printed state is a change against print 2.
    f.UpdateDetail(ids.at(1), "plan_action_technology_id=2, down_nian=2");
    plan.Reload();
    QVERIFY(plan.ChangedAfterPrint());
  }

  // Two terminals reload the same date while a third holds its lock: both
  // wait, then take turns; exactly one new version is made and neither fails.
  void twoTerminalsRacing() {
    PlanFixture f;
    const QList<int> ids = UsualDay(f);
    { TBFPlan first(f.date, f.Sink()); }
    f.UpdateDetail(ids.at(0), "plan_action_technology_id=2");
    QVERIFY(CardsAndMachinesInMemory());

    // The holder takes the date's lock as a pass does.
    auto holder = fmDM().NewTransaction(fmDM().AppDB());
    auto lock = fmDM().NewAppQuery(holder.get());
    lock->SetSQL("select plan_date from bf_plan_mirror_lock where plan_date=:d for update");
    lock->SetDate("d", f.date);
    lock->Open();
    QVERIFY(!lock->Eof());
    lock->Close();

    TTerminals terminals(f.date, 2);
    // Both passes wait for the lock before it is let go. A pass whose wait
    // times out under a slow machine starts again and waits anew, so the
    // count is bound to reach 2 while the lock is held.
    QDeadlineTimer deadline(180000);
    bool bothWaited = false;
    while (!bothWaited && !deadline.hasExpired()) {
      bothWaited = WaitingForLocks(f.db) == 2;
      if (!bothWaited) QThread::msleep(50);
    }
    holder->Commit();
    terminals.Join();
    QCOMPARE(terminals.failures, QString());
    QVERIFY(bothWaited);
    QCOMPARE(terminals.versions, QList<int>({2, 2}));
    QCOMPARE(f.MirrorRows(),
             QStringLiteral("BF101:1-1:2:0:C1:S/Z;BF101:2-2:2:0:C2:S/Z;BF102:1-2:2:0:C2:S/Z"));
  }

  // Several terminals open a date never mirrored before, all at once: the
  // date's lock row is made outside the passes, so none of them deadlocks;
  // one makes version 1, the others find it unchanged.
  void terminalsOnAFreshDate() {
    PlanFixture f;
    UsualDay(f);
    QVERIFY(CardsAndMachinesInMemory());
    TTerminals terminals(f.date, 6);
    terminals.Join();
    QCOMPARE(terminals.failures, QString());
    QCOMPARE(terminals.versions, QList<int>(6, 1));
    QCOMPARE(f.MirrorRows(), kFirstVersion);
    QCOMPARE(f.db.QueryApp("select count(*) from bf_plan_mirror_lock"), QStringLiteral("1"));
  }
};

QTEST_GUILESS_MAIN(TestBFPlan)
#include "tst_bfplan.moc"
