#pragma once
// Shared by the tube statistics tests (class, command line): covering plans
// of several days in fresh databases.
//
// Machines BF101 (240 spindles, 总部.包覆一部.一车间) and BF201 (120,
// 总部.包覆二部.二车间); cards 1 and 3 on tube 9, card 2 on tube 10. Plan
// details (ids given by the fixture):
//   2024-04-29 #1 BF101 card 1          (the Monday before May)
//   2024-05-01 #2 BF101 card 1, #3 BF201 card 3   (both 9管: one cell)
//              #4 BF101 card 2, #5 BF101 card 77 (no such card)
//              #6 BF101 card 2 without tube preparation (not counted)
//   2024-06-02 #7 BF201 card 2          (the Sunday after May)
//   2027-02-28 #8 BF101 card 1          (last day of a Monday-to-Sunday month)
#include <QDate>
#include <QMap>
#include <QString>

#include "production/tst_bfplanfixture.h"

class TubeStatsFixture : public PlanFixture {
 public:
  TubeStatsFixture() {
    Machine(101, 240, QStringLiteral("总部.包覆一部.一车间"));
    Machine(201, 120, QStringLiteral("总部.包覆二部.二车间"));
    Card(1, QStringLiteral("B1"), TubeJson(QStringLiteral("9")));
    Card(2, QStringLiteral("B2"), TubeJson(QStringLiteral("10")));
    Card(3, QStringLiteral("B3"), TubeJson(QStringLiteral("9")));
    StatsDetail(1, QDate(2024, 4, 29), 101, 1);
    StatsDetail(2, QDate(2024, 5, 1), 101, 1);
    StatsDetail(3, QDate(2024, 5, 1), 201, 3);
    StatsDetail(4, QDate(2024, 5, 1), 101, 2);
    StatsDetail(5, QDate(2024, 5, 1), 101, 77);
    StatsDetail(6, QDate(2024, 5, 1), 101, 2, 1);
    StatsDetail(7, QDate(2024, 6, 2), 201, 2);
    StatsDetail(8, QDate(2027, 2, 28), 101, 1);
  }

  // An ERP machine the program's list does not know (added after the list
  // was loaded, which would otherwise take it over), planned on 2024-05-01
  // as detail #9.
  void UnknownMachine() {
    db.ExecErp(
        QStringLiteral("insert into ct_machine(id, number, type) values (999, '999', 'WF240')"));
    StatsDetail(9, QDate(2024, 5, 1), 999, 1);
  }

  // A card with an S yarn on tube spec tube.
  static QString TubeJson(const QString &tube) {
    return QStringLiteral("{\"p32\":\"%1\",\"p294\":\"1\"}").arg(tube);
  }

  // A detail of the plan of day (the plan is made on first use).
  void StatsDetail(int id, const QDate &day, int machine, int card, int needStock = 2) {
    if (!m_plans.contains(day)) {
      const int planId = int(m_plans.size()) + 1;
      m_plans.insert(day, planId);
      db.ExecErp(
          QStringLiteral("insert into ct_plan(id, name, date_time) values (%1, '开机计划', '%2')")
              .arg(planId)
              .arg(day.toString(Qt::ISODate)));
    }
    db.ExecErp(QStringLiteral("insert into ct_plan_detail(id, plan_id, machine_id, "
                              "plan_action_technology_id, plan_action_status, is_need_stock) "
                              "values (%1, %2, %3, %4, 14, %5)")
                   .arg(id)
                   .arg(m_plans.value(day))
                   .arg(machine)
                   .arg(card)
                   .arg(needStock));
  }

 private:
  QMap<QDate, int> m_plans;
};
