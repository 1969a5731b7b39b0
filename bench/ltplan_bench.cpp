// Times a date change of the winding plan module on the 500-machine-plan day
// of the covering-plan bench: the new plans loaded and the view rebuilt and
// painted (TfrmLTPlanManager::dtpPlanDateChange, then a repaint), against
// the reload alone (a new TBFPlan and TLTPlan for the date, as the module
// makes them) in the same run. The screen's own share is the difference.
// Makes its own day in the two fresh databases the deployment settings name
// (KORVANE_*); bench/run-ltplan makes them. Runs offscreen.
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/appconfig.h"
#include "core/identity.h"
#include "gui/glyph.h"
#include "planday.h"
#include "production/bfplan.h"
#include "production/ltplan.h"
#include "production/machines.h"
#include "ui/ltplan/ltplanmanager.h"

namespace {

constexpr int kRuns = 9;
const QString kDept = QStringLiteral("总部");
const QString kWorkshop = QStringLiteral("总部\\络筒车间");

double Millis(const std::function<void()> &run) {
  QElapsedTimer timer;
  timer.start();
  run();
  return double(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  InitIdentity();
  InitResources();
  const TDeploymentSettings &settings = TDeploymentSettings::Current();
  TClient appClient(settings.appDb);
  TClient erpClient(settings.erpDb);
  MakeDay(appClient, erpClient);
  appClient.Exec(
      "insert into sys_params(param_class, param_ord, param_name, param_tag) values "
      "('出勤班次', 1, '络筒车间\\\\早班', 0), ('出勤班次', 2, '络筒车间\\\\中班', 1), "
      "('出勤班次', 3, '络筒车间\\\\晚班', 2), ('出勤班次', 4, '白班', 3), "
      "('出勤班次', 5, '夜班', 4)");
  BFMachines().Load();

  // The module as a shift leader has it: the whole plant, on a 1366 x 768
  // screen, opened on the day.
  AppConfig().SetValue(QStringLiteral("查看包覆计划.部门"), kDept);
  QWidget window;
  window.resize(1366, 768);
  window.show();
  auto *frame = new TfrmLTPlanManager;
  frame->ShowIn(&window);
  auto *picker = frame->findChild<QDateEdit *>(QStringLiteral("dtpPlanDate"));
  {
    const QSignalBlocker blocker(picker);
    picker->setDate(kDate);
  }
  frame->LoadData();
  QApplication::processEvents();
  std::printf("machine plans: %d, winding plan items: %d\n",
              frame->BFPlan()->MachinePlans()->Count(), frame->LTPlan()->Items().Count());

  const auto quiet = [](const QString &) {};
  std::vector<double> reloads, dateChanges;
  for (int run = 0; run < kRuns; ++run) {
    reloads.push_back(Millis([&] {
      auto bfPlan = std::make_unique<TBFPlan>(kDate, quiet);
      auto ltPlan = std::make_unique<TLTPlan>(bfPlan->Date(), kWorkshop, quiet);
      bfPlan->SetFilter(kDept);
      ltPlan->SetFilter(bfPlan->Filter());
    }));
    dateChanges.push_back(Millis([&] {
      frame->dtpPlanDateChange(picker);
      frame->repaint();
    }));
  }
  const double reload = Median(reloads), dateChange = Median(dateChanges);
  std::printf("reload alone (new TBFPlan + TLTPlan):     median %7.1f ms\n", reload);
  std::printf("date change (reload, RefreshView, paint): median %7.1f ms\n", dateChange);
  std::printf("ratio date change / reload alone: %.2f (goal <= 1.30)\n", dateChange / reload);
  delete frame;
  return 0;
}
