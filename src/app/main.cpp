// The program's main body: the facilities in their fixed order, the main
// window, the message loop, and the finalisation in reverse order with the
// run log's end line last.
#include <QThread>
#include <exception>
#include <memory>

#include "app/application.h"
#include "app/logon.h"
#include "app/mainwindow.h"
#include "app/modulelist.h"
#include "app/options.h"
#include "app/singleinstance.h"
#include "cards/erpparamservice.h"
#include "core/appconfig.h"
#include "core/identity.h"
#include "core/instancelock.h"
#include "core/runlog.h"
#include "core/startupfailure.h"
#include "data/dm.h"
#include "data/productiondata.h"
#include "gui/busy.h"
#include "gui/glyph.h"
#include "gui/messageboxdialog.h"
#include "gui/progress.h"
#include "users/cardreader.h"

namespace {
const QString ApplicationTitle = QStringLiteral("Korvane");
// The "delay" option: time for the desktop's own start-up before ours.
constexpr int StartDelayMs = 10000;

int Run(int &argc, char **argv) {
  InitIdentity();
  // Made before the run log: a second instance must be able to say so
  // without having truncated the first one's log.
  TKorvaneApplication application(argc, argv);
  QGuiApplication::setApplicationDisplayName(ApplicationTitle);
  InstallQtMessageBox();
  const TAppOptions options = ParseOptions(QCoreApplication::arguments());
  if (!EnsureSingleInstance(options)) return 0;
  StartRunLog();
  InitResources();
  InitAppConfig();

  // Calls to the ERP's web service show the busy animation while they wait.
  InstallErpServiceBusyHook(AppBusy);
  if (options.Delay) QThread::msleep(StartDelayMs);

  RegisterAllModules();
  auto mainWindow = std::make_unique<TfmMain>(options);
  mainWindow->ShowAsConfigured();
  const int exitCode = application.exec();

  FinalizeAppConfig();
  // The connecting thread posts to the main window: it must have ended
  // before the window goes. A production-data load still running is told
  // to stop first.
  mainWindow->LogOn().StopLoading();
  StopCardReader();
  FinalizeAppBusy();
  FinalizeProgress();
  mainWindow.reset();
  FreeProductionData();
  StopRunLog();
  ReleaseInstanceLock();
  return exitCode;
}
}  // namespace

int main(int argc, char *argv[]) {
  try {
    return Run(argc, argv);
  } catch (const std::exception &error) {
    // Only start-up failures get here (the run log or the configuration
    // file cannot be made); the event loop shows its own errors.
    ReportStartupFailure(ApplicationTitle, QString::fromLocal8Bit(error.what()));
    StopRunLog();
    return 1;
  }
}
