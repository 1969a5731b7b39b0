// A day's pair of plans across reloads: the tech-card list reloaded under a
// covering plan that is kept, and a change of date that fails half-way.
#include <QtTest>

#include "cards/techcards.h"
#include "data/productiondata.h"
#include "production/bfplanrows.h"
#include "production/machines.h"
#include "production/planday.h"
#include "support/apptest.h"
#include "tst_bfplanfixture.h"

namespace {

const QString kWorkshop = QStringLiteral("络筒车间");
constexpr int kChange = 7;  // 改开, changes tubes

// Cards C1 (N20, both 红) and C2 (N30 蓝 / N31 绿); BF101 runs C1 and is to
// run C2, BF102 is to run C1; both need nylon. The plan of the next day
// (ct_plan 2) has BF101 on C1 alone.
void TwoDays(PlanFixture &f) {
  f.Shifts();
  f.Card(1, "C1", CardJson("N20", "红", "N20", "红", "6"));
  f.Card(2, "C2", CardJson("N30", "蓝", "N31", "绿", "8"));
  f.Machine(101, 240);
  f.Machine(102, 192);
  f.Plan();
  f.Detail(101, 2, 1, 2, kChange, 2, f.At(10), 1);
  f.Detail(102, 1, 1, 1, kChange, 2, f.At(14));
  f.PlanOn(2, f.date.addDays(1), QStringLiteral("次日计划"));
  f.DetailOf(2, 101, 1, 1, 1, kChange, 2, f.At(9, 0, 0, 1), 2);
  BFMachines().Load();
}

// The texts of every covering-plan row, "|"-joined, rows ";"-joined.
QString RowTexts(const TBFPlan &plan) {
  QStringList rows;
  const TBFPlanRows grid(plan, false);
  for (const TBFPlanRow &row : grid.Rows()) {
    QStringList cells(row.Cells.begin() + bcMachine, row.Cells.begin() + bcStart);
    rows.append(cells.join(QLatin1Char('|')));
  }
  return rows.join(QLatin1Char(';'));
}

// "date version printed items machine plans" of a pair.
QString State(const TPlanDay &day) {
  return QStringLiteral("%1 v%2 p%3 lt%4 bf%5")
      .arg(day.BFPlan->Date().toString(Qt::ISODate))
      .arg(day.BFPlan->PlanNum())
      .arg(day.BFPlan->PrintNum())
      .arg(day.LTPlan->Date() == day.BFPlan->Date() ? day.LTPlan->Items().Count() : -1)
      .arg(day.BFPlan->MachinePlans()->Count());
}

}  // namespace

class TestPlanDay : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
  }
  void cleanup() { FreeProductionData(); }

  // The card list is reloaded (tech cards viewer, conflict handler) while a
  // plan is kept: the plan's rows find their cards again, with what the ERP
  // holds now, and a card the ERP no longer has is reported once.
  void cardsReloadedUnderThePlan() {
    PlanFixture f;
    TwoDays(f);
    const TPlanDay day = TPlanDay::Load(f.date, kWorkshop, QString(), f.Sink());
    const TBFPlan &plan = *day.BFPlan;
    const QString before = RowTexts(plan);
    QVERIFY(before.contains(QStringLiteral("蓝\r\n绿")));
    QVERIFY(!plan.CardsStale());

    f.db.ExecErp(
        "update ct_technology set parameters_json=replace(parameters_json, '蓝', '紫') "
        "where id=2");
    TechCards().LoadAll();
    QVERIFY(plan.CardsStale());
    QCOMPARE(RowTexts(plan), QString(before).replace(QStringLiteral("蓝"), QStringLiteral("紫")));
    QVERIFY(!plan.CardsStale());

    f.db.ExecErp("delete from ct_technology where id=2");
    TechCards().LoadAll();
    day.BFPlan->RefindCards();
    QCOMPARE(f.errors, QStringList({"机台BF101计划指定的工艺单标识号2对应的工艺单没找到！"}));
    const TBFMachinePlan &bf101 = *plan.MachinePlans()->At(0);
    QVERIFY(!bf101.Planned.Card());
    QCOMPARE(bf101.PlannedFlagText(), QString());
    QCOMPARE(bf101.CurrentBatchNum(), QStringLiteral("C1"));
  }

  // A change of date that fails in either plan leaves the owner's pair on
  // the previous date, and a print then stamps the version that was shown.
  // A plan whose own load failed keeps its date, version and rows as well.
  void failedDateChangeKeepsThePreviousDay_data() {
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<bool>("coveringFails");
    QTest::newRow("the mirror refuses the new date")
        << "create trigger refuse before insert on bf_plan_from_erp for each row begin if "
           "new.plan_date = '2024-05-11' then signal sqlstate '45000' set message_text = "
           "'refused'; end if; end"
        << true;
    QTest::newRow("the printed notes cannot be read")
        << "rename table printed_lt_plan to printed_lt_plan_gone" << false;
    QTest::newRow("the attendance cannot be read")
        << "rename table attendance_master to attendance_master_gone" << false;
  }
  void failedDateChangeKeepsThePreviousDay() {
    QFETCH(QString, breakage);
    QFETCH(bool, coveringFails);
    PlanFixture f;
    TwoDays(f);
    TPlanDay day = TPlanDay::Load(f.date, kWorkshop, QString(), f.Sink());
    const QString shown = State(day);
    QCOMPARE(shown, QStringLiteral("2024-05-10 v1 p0 lt3 bf2"));
    f.db.ExecApp("DELIMITER //\n" + breakage + "//\nDELIMITER ;\n");

    QVERIFY_THROWS_EXCEPTION(
        ESqlError, day = TPlanDay::Load(f.date.addDays(1), kWorkshop, QString(), f.Sink()));
    QCOMPARE(State(day), shown);
    if (coveringFails)
      QVERIFY_THROWS_EXCEPTION(ESqlError, day.BFPlan->SetDate(f.date.addDays(1)));
    else
      QVERIFY_THROWS_EXCEPTION(ESqlError, day.LTPlan->SetDate(f.date.addDays(1), kWorkshop));
    QCOMPARE(State(day), shown);

    day.BFPlan->MarkPrinted();
    QCOMPARE(f.db.QueryApp("select group_concat(concat(plan_date, ':', has_printed) order by "
                           "plan_date, machine_num) from bf_plan_from_erp"),
             coveringFails ? QStringLiteral("2024-05-10:1,2024-05-10:1")
                           : QStringLiteral("2024-05-10:1,2024-05-10:1,2024-05-11:0"));
  }

  // A date without a plan shows nothing of the date before it.
  void dateWithoutPlanAfterAPrintedDay() {
    PlanFixture f;
    TwoDays(f);
    TBFPlan plan(f.date, f.Sink());
    plan.MarkPrinted();
    plan.SetDate(f.date.addDays(2));
    QVERIFY(!plan.Exists());
    QVERIFY(!plan.Printed());
    QCOMPARE(plan.PlanNum(), quint8(0));
    QCOMPARE(plan.PrintNum(), quint8(0));
    QCOMPARE(plan.MachinePlans()->Count(), 0);
  }
};

QTEST_GUILESS_MAIN(TestPlanDay)
#include "tst_planday.moc"
