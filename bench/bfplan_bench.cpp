// Times the reload of a day's covering plan of 500 machine plans
// (TBFPlan::Reload: the ERP plan, its detail rows, the mirroring pass into
// bf_plan_from_erp and the print check) and counts the statements it sends,
// against the same statements sent by a minimal client (the MariaDB C
// client's prepared statements, results fetched into nothing) in the same
// run. Makes its own day in the two databases the deployment settings name
// (KORVANE_*), which must be fresh; bench/run-bfplan makes them. Statements
// are counted with the server's global counters, so nothing else may use
// the server meanwhile.
#include <mysql.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/identity.h"
#include "data/connectionsettings.h"
#include "data/dm.h"
#include "planday.h"
#include "production/bfplan.h"
#include "production/machines.h"

namespace {

constexpr int kRuns = 9;

// The statements of a reload that finds no change, as the minimal client
// sends them: each read in its own transaction, the mirroring pass in one.
void ReferenceReload(TClient &app, TClient &erp, const TBFPlan &plan) {
  const TParam date = TParam::OfDate(kDate);
  erp.Exec("START TRANSACTION");
  erp.Run("select * from ct_plan where date_time=?", {{date}});
  erp.Exec("COMMIT");
  erp.Exec("START TRANSACTION");
  erp.Run(
      "select d.*, concat('BF', m.number) as machine_num, m.up_nian as curr_dir_up, "
      "m.down_nian as curr_dir_down, m.type from ct_plan_detail d left join ct_machine m on "
      "m.id = d.machine_id where plan_id=? and (machine_id is not null) order by "
      "plan_action_time",
      {{TParam::Of(plan.Id())}});
  erp.Exec("COMMIT");

  std::vector<std::vector<TParam>> calls;
  std::vector<TParam> outside = {date, TParam::Of(plan.PlanNum())};
  std::string notIn;
  for (const auto &mp : plan.MachinePlans()->Items()) {
    calls.push_back({date, TParam::Of(plan.PlanNum() + 1), TParam::Of(mp->Machine->MachineNum),
                     TParam::Of(mp->NeedNylon ? 1 : 0), TParam::Of(mp->PlannedBatchNum()),
                     TParam::Of(mp->Planned.DirUp), TParam::Of(mp->Planned.DirDown),
                     TParam::Of(UnixToLocalDateTime(mp->PlanActionTime)),
                     TParam::Of(UnixToLocalDateTime(mp->UpdatedAt)), TParam::Of(4)});
    if (!mp->NeedNylon) continue;
    notIn += notIn.empty() ? "?" : ",?";
    outside.push_back(TParam::Of(mp->Machine->MachineNum));
  }
  app.Run("insert ignore into bf_plan_mirror_lock(plan_date) values(?)", {{date}});
  app.Exec("START TRANSACTION");
  app.Run("select plan_date from bf_plan_mirror_lock where plan_date=? for update", {{date}});
  app.Run(
      "select IFNULL(MAX(plan_num), 0), IFNULL(MAX(has_printed), 0) from bf_plan_from_erp "
      "where plan_date=?",
      {{date}});
  app.Run("select fnUpdateBFPlan(?,?,?,?,?,?,?,?,?,?)", calls);
  const std::string count =
      "select count(*) from bf_plan_from_erp where plan_date=? and "
      "machine_plan_num=? and machine_num not in(" +
      notIn + ")";
  app.Run(count.c_str(), {outside});
  app.Exec("COMMIT");
  app.Exec("START TRANSACTION");
  app.Run("select fnPlanChangedAfterLastPrint(?)", {{date}});
  app.Exec("COMMIT");
}

double Millis(const std::function<void()> &run) {
  QElapsedTimer timer;
  timer.start();
  run();
  return double(timer.nsecsElapsed()) / 1e6;
}

double Best(std::vector<double> times) { return *std::min_element(times.begin(), times.end()); }
double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Statement counters around run.
std::map<std::string, long long> Count(TClient &status, const std::function<void()> &run) {
  auto before = status.Status();
  run();
  auto after = status.Status();
  for (auto &[name, value] : after) value -= before[name];
  return after;
}

void PrintCounts(const char *what, std::map<std::string, long long> counts) {
  std::printf(
      "%s: %lld statements (%lld beyond the 2 ERP reads and the %d fnUpdateBFPlan calls), "
      "%lld prepared, %lld START TRANSACTION, %lld COMMIT, %lld ROLLBACK\n",
      what, counts["Com_stmt_execute"], counts["Com_stmt_execute"] - 2 - kMachinePlans,
      kMachinePlans, counts["Com_stmt_prepare"], counts["Com_begin"], counts["Com_commit"],
      counts["Com_rollback"]);
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  InitIdentity();
  const TDeploymentSettings &settings = TDeploymentSettings::Current();
  TClient appClient(settings.appDb);
  TClient erpClient(settings.erpDb);
  MakeDay(appClient, erpClient);

  BFMachines().Load();
  std::unique_ptr<TBFPlan> plan;
  const double firstLoad =
      Millis([&] { plan = std::make_unique<TBFPlan>(kDate, [](const QString &) {}); });
  plan->MarkPrinted();  // reloads then also ask whether the plan changed after the print
  std::printf(
      "machine plans: %d, cards: %d; first load (reads the cards, writes version 1): %.1f ms\n",
      plan->MachinePlans()->Count(), kCards, firstLoad);

  PrintCounts("reload without change", Count(appClient, [&] { plan->Reload(); }));
  PrintCounts("minimal client, same statements",
              Count(appClient, [&] { ReferenceReload(appClient, erpClient, *plan); }));
  std::vector<double> reloads, references, changes;
  for (int run = 0; run < kRuns; ++run) {
    references.push_back(Millis([&] { ReferenceReload(appClient, erpClient, *plan); }));
    reloads.push_back(Millis([&] { plan->Reload(); }));
  }
  std::printf("TBFPlan::Reload without change:  best %7.1f ms, median %7.1f ms\n", Best(reloads),
              Median(reloads));
  std::printf("minimal client, same statements: best %7.1f ms, median %7.1f ms\n", Best(references),
              Median(references));
  std::printf("ratio Reload / minimal client (medians): %.2f\n",
              Median(reloads) / Median(references));

  // One machine starts a minute later before each reload: a new version,
  // the other machines' rows carried into it.
  const quint8 before = plan->PlanNum();
  auto change = [&](int run) {
    erpClient.Exec(QStringLiteral("update ct_plan_detail set plan_action_time=plan_action_time+60 "
                                  "where id=%1")
                       .arg(run + 1)
                       .toUtf8());
  };
  change(0);
  PrintCounts("reload with one change", Count(appClient, [&] { plan->Reload(); }));
  for (int run = 1; run <= kRuns; ++run) {
    change(run);
    changes.push_back(Millis([&] { plan->Reload(); }));
  }
  std::printf(
      "TBFPlan::Reload with one change: best %7.1f ms, median %7.1f ms (versions %d -> %d)\n",
      Best(changes), Median(changes), before, plan->PlanNum());
  return 0;
}
