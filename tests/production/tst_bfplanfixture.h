#pragma once
// Shared by the covering-plan, winding-plan and plan-grid tests: a day's
// plan in fresh databases, built from small rows. Cards carry an S and a Z
// yarn unless said otherwise; machines are known to both databases.
#include "production/bfplanerrors.h"
#include "data/dm.h"
#include "support/testdatabase.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

// The JSON of a card. nylonZ empty: the card has no Z yarn. Twist codes of
// the nylons: 1 S, 2 Z.
inline QString CardJson(const QString &nylonS, const QString &flagS, const QString &nylonZ,
                        const QString &flagZ, const QString &tube, bool layered = false,
                        int nylonTwistS = 1, int nylonTwistZ = 2) {
  QString json = QStringLiteral(
                     "{\"p32\":\"%1\",\"p294\":\"%2\",\"p15\":\"%3\",\"p213\":\"%4\","
                     "\"p16\":\"%5\"")
                     .arg(tube, layered ? QStringLiteral("0") : QStringLiteral("1"), nylonS)
                     .arg(nylonTwistS)
                     .arg(flagS);
  if (!nylonZ.isEmpty())
    json += QStringLiteral(",\"p300\":\"%1\",\"p132\":\"%2\",\"p214\":\"%3\",\"p133\":\"%4\"")
                .arg(layered ? QStringLiteral("0") : QStringLiteral("2"), nylonZ)
                .arg(nylonTwistZ)
                .arg(flagZ);
  if (layered) json += QStringLiteral(",\"p302\":\"1\"");
  return json + QLatin1Char('}');
}

class PlanFixture {
 public:
  PlanFixture() = default;
  // The ERP database on a server of the test's own (support/privateserver.h).
  explicit PlanFixture(const TTestServer &erpServer) : db(TTestServer::Shared(), erpServer) {}

  TestDatabase db;
  QDate date = QDate(2024, 5, 10);
  QStringList errors;  // what the plans reported through their sink

  TPlanErrorSink Sink() {
    return [this](const QString &text) { errors.append(text); };
  }

  // The attendance shifts 早班 0, 中班 1, 晚班 2, 白班 3, 夜班 4.
  void Shifts() const {
    db.ExecApp(
        "insert into sys_params(param_class, param_ord, param_name, param_tag) values "
        "('出勤班次', 1, '络筒车间\\\\早班', 0), ('出勤班次', 2, '络筒车间\\\\中班', 1), "
        "('出勤班次', 3, '络筒车间\\\\晚班', 2), ('出勤班次', 4, '白班', 3), "
        "('出勤班次', 5, '夜班', 4)");
  }

  // Machine "BF<number>" (ERP id = number) in position.
  void Machine(int number, int spindles,
               const QString &position = QStringLiteral("总部.包覆一部.一车间")) const {
    db.ExecApp(QStringLiteral("insert into machines(machine_num, machine_class, machine_position, "
                              "machine_model, machine_spindles) values ('BF%1', '包覆机', '%2', "
                              "'伟峰', %3)")
                   .arg(number)
                   .arg(position)
                   .arg(spindles));
    db.ExecErp(QStringLiteral("insert into ct_machine(id, number, type) values (%1, '%1', 'WF%2')")
                   .arg(number)
                   .arg(spindles));
  }

  void Card(int id, const QString &batch, const QString &json) const {
    db.ExecErp(QStringLiteral("insert into ct_technology(id, number, batch_num, updated_at, "
                              "parameters_json) values (%1, 'GY-%1', '%2', 1000, '%3')")
                   .arg(id)
                   .arg(batch, json));
  }

  // A ct_plan row of another day.
  void PlanOn(int id, const QDate &day, const QString &name) const {
    db.ExecErp(QStringLiteral("insert into ct_plan(id, name, date_time, updated_at) values "
                              "(%1, '%2', '%3', 1700000000)")
                   .arg(id)
                   .arg(name, day.toString(Qt::ISODate)));
  }

  // The ct_plan row of date (id 1).
  void Plan() const { PlanOn(1, date, QStringLiteral("开机计划")); }

  static qint64 ErpTime(const QDateTime &t) { return LocalDateTimeToUnix(t); }
  qint64 At(int hour, int minute = 0, int second = 0, int days = 0) const {
    return ErpTime(QDateTime(date.addDays(days), QTime(hour, minute, second)));
  }

  // A detail row of plan 1 with its own id; up/down: twist codes.
  int Detail(int machine, int plannedCard, int up, int down, int status, int needStock,
             qint64 actionTime, int currentCard = 0) {
    return DetailOf(1, machine, plannedCard, up, down, status, needStock, actionTime, currentCard);
  }
  // The same of another plan (PlanOn).
  int DetailOf(int plan, int machine, int plannedCard, int up, int down, int status, int needStock,
               qint64 actionTime, int currentCard = 0) {
    const int id = ++m_detailId;
    db.ExecErp(QStringLiteral("insert into ct_plan_detail(id, plan_id, machine_id, "
                              "cur_technology_id, plan_action_technology_id, up_nian, down_nian, "
                              "plan_action_status, is_need_stock, plan_action_time, updated_at) "
                              "values (%1, %10, %2, %3, %4, %5, %6, %7, %8, %9, 1700000000)")
                   .arg(id)
                   .arg(machine)
                   .arg(currentCard)
                   .arg(plannedCard)
                   .arg(up)
                   .arg(down)
                   .arg(status)
                   .arg(needStock)
                   .arg(actionTime)
                   .arg(plan));
    return id;
  }
  void UpdateDetail(int id, const QString &assignments) const {
    db.ExecErp(QStringLiteral("update ct_plan_detail set %1 where id=%2").arg(assignments).arg(id));
  }
  void DeleteDetail(int id) const {
    db.ExecErp(QStringLiteral("delete from ct_plan_detail where id=%1").arg(id));
  }

  // A row of the date's current mirror version (1 unless given).
  void MirrorRow(int machine, const QString &cyNo, const QString &up, const QString &down,
                 const QDateTime &start, int version = 1) const {
    db.ExecApp(QStringLiteral("insert into bf_plan_from_erp(plan_date, machine_num, "
                              "machine_plan_num_start, machine_plan_num, plan_num, cy_no, "
                              "dir_upper, dir_lower, plan_start) values ('%1', 'BF%2', 1, %3, %3, "
                              "'%4', '%5', '%6', '%7')")
                   .arg(date.toString(Qt::ISODate))
                   .arg(machine)
                   .arg(version)
                   .arg(cyNo, up, down, start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
  }
  QDateTime Time(int hour, int minute = 0, int second = 0, int days = 0) const {
    return QDateTime(date.addDays(days), QTime(hour, minute, second));
  }

  // The date's mirror rows "machine:start-end:plan_num:printed:cy_no:up/down",
  // ";"-separated in machine and version order.
  QString MirrorRows() const {
    return db.QueryApp(
        QStringLiteral("select ifnull(group_concat(concat(machine_num, ':', "
                       "machine_plan_num_start, '-', machine_plan_num, ':', plan_num, ':', "
                       "has_printed, ':', cy_no, ':', dir_upper, '/', dir_lower) order by "
                       "machine_num, machine_plan_num_start separator ';'), '') from "
                       "bf_plan_from_erp where plan_date='%1'")
            .arg(date.toString(Qt::ISODate)));
  }

 private:
  int m_detailId = 0;
};
