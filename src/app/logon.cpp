#include "app/logon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "app/appupdater.h"
#include "app/mainwindow.h"
#include "app/schemagate.h"
#include "app/userbuttons.h"
#include "cards/techcards.h"
#include "core/format.h"
#include "core/messagebox.h"
#include "core/runlog.h"
#include "data/dm.h"
#include "data/messages.h"
#include "gui/busy.h"
#include "gui/outermostloop.h"
#include "modules/appmodules.h"
#include "production/machines.h"
#include "users/cardreader.h"
#include "users/userlogin.h"
#include "users/usersession.h"

namespace {
const QString LoginPrompt = QStringLiteral("请刷卡或输入登录名、密码");
const QString IdlePrompt = QStringLiteral("空闲超过5分钟，重新登录");
const QString LoadingText = QStringLiteral("正在加载生产系统数据");
const QString ResolutionText = QStringLiteral("屏幕分辨率：%d x %d @%dppi");
const QString IdleLogText = QStringLiteral("空闲超过%d分钟，自动注销，用户必须重新登陆");
const QString LoadFailedStatus = QStringLiteral("生产系统数据加载失败，请查看程序日志。");
const QString LoadFailedMessage = QStringLiteral("生产系统数据加载失败：%s");
const QColor PromptGreen(0, 128, 0);
// The first look at the load's end, then the steps of the progress display.
constexpr int FirstWaitMs = 100;
constexpr int WaitStepMs = 200;

// Restarts the idle timer at every input of the user while it runs, so it
// fires only after IdleLogOffMs without any.
class TIdleWatcher : public QObject {
 public:
  TIdleWatcher(QTimer *timer, QObject *parent) : QObject(parent), m_timer(timer) {}
  bool enabled = false;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
        if (enabled) m_timer->start();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QTimer *m_timer;
};
}  // namespace

TLogOnSequence::TLogOnSequence(TfmMain &mainWindow) : QObject(&mainWindow), m_main(mainWindow) {}

TLogOnSequence::~TLogOnSequence() { StopLoading(); }

int TLogOnSequence::IdleMinutes() { return IdleLogOffMs / 60000; }

void TLogOnSequence::FormCreate() {
  AppModules().SetWorkArea(m_main.WorkArea());
  AppModules().BuildButtons(m_main.ButtonPanel(), m_main.ModuleButtonHeight(),
                            [this](int index) { ModuleButtonClick(index); });
  connect(m_main.LogOffButton(), &QAbstractButton::clicked, this, &TLogOnSequence::sbtLogOffClick);
  connect(m_main.IdleTimer(), &QTimer::timeout, this, &TLogOnSequence::IdleTimerTimeout);
  m_idleWatcher = new TIdleWatcher(m_main.IdleTimer(), this);
  qApp->installEventFilter(m_idleWatcher);
}

void TLogOnSequence::DataLoadCallback() {
  m_dataLoaded.Reset();
  m_loadRunning = true;
  auto finish = [this](const QString &failure) {
    if (!failure.isEmpty()) {
      std::lock_guard lock(m_errorLock);
      m_loadError = failure;
    }
    m_loadRunning = false;
    m_dataLoaded.Set();
  };
  // However the load ends, the GUI's wait must end too; the failure itself
  // goes on to the connecting thread, which logs it.
  try {
    // On a database older than this build needs even the load could write
    // rows the program of that database does not expect; the GUI thread
    // says so and ends the program.
    if (!DatabaseTooOldText(fmDM().AppDB()).isEmpty()) m_stopRequested = true;
    if (!m_stopRequested) {
      BFMachines().Load();
      m_machinesLoaded = !m_stopRequested;
    }
    if (!m_stopRequested) {
      TechCards().LoadAll();
      // The flag module's first opening then finds the index ready.
      TechCards().PrepareFlagLabels();
      m_cardsLoaded = !m_stopRequested;
    }
  } catch (const EKorvaneError &e) {
    finish(e.Message());
    throw;
  } catch (const std::exception &e) {
    finish(QString::fromUtf8(e.what()));
    throw;
  }
  finish({});
}

void TLogOnSequence::OnDbConnected() {
  AppBusy(false);
  QCoreApplication::processEvents();
  if (EndOnOldDatabase()) return;
  fmDM().StartKeepAlive();
  // A newer program was fetched and its installer started: end the run.
  if (m_main.Updater().StartupCheck()) {
    m_main.close();
    return;
  }
  if (ShowLogin(true, LoginPrompt)) {
    WaitForProductionData();
    EnableModules();
    return;
  }
  m_main.hide();
  StopLoading();
}

// No module opens on a database older than this build needs: the user is
// told what to do and the program ends.
bool TLogOnSequence::EndOnOldDatabase() {
  QString tooOld;
  try {
    tooOld = DatabaseTooOldText(fmDM().AppDB());
  } catch (const EKorvaneError &error) {
    // The database just answered; whatever keeps the version from being
    // read meets the first operation too, with its own message.
    LogWarning(error.Message());
  }
  if (tooOld.isEmpty()) return false;
  LogError(tooOld);
  m_main.SetStatusText(tooOld);
  ShowMessage(tooOld, MsgIcon::Error);
  StopLoading();
  m_main.close();
  return true;
}

void TLogOnSequence::StopLoading() {
  m_stopRequested = true;
  if (m_loadRunning) {
    try {
      BFMachines().StopLoading();
      TechCards().StopLoading();
    } catch (const EKorvaneError &) {
      // The list could not even be made; the loader has given up already.
    }
  }
  fmDM().WaitConnectingThread();
}

void TLogOnSequence::WaitForProductionData() {
  if (!m_dataLoaded.Wait(FirstWaitMs)) {
    m_main.SetStatusText(LoadingText);
    AppBusy(true);
    m_main.SetProgress(0);
    int progress = 0;
    while (!m_dataLoaded.Wait(WaitStepMs)) {
      if (progress < 100) m_main.SetProgress(++progress);
      QCoreApplication::processEvents();
    }
    AppBusy(false);
    m_main.SetProgress(100);
  }
  QString failure;
  {
    std::lock_guard lock(m_errorLock);
    failure = m_loadError;
  }
  ShowLoadOutcome(failure);
}

// A start-up load that failed (a server down at start) is made again, on
// the GUI thread, when a module that works on its data opens: only the
// parts that failed, so nothing a module holds is freed.
void TLogOnSequence::LoadMissingProductionData() {
  if (m_machinesLoaded && m_cardsLoaded) return;
  QString failure;
  AppBusy(true);
  try {
    if (!m_machinesLoaded) {
      BFMachines().LoadAgain();
      m_machinesLoaded = true;
    }
    if (!m_cardsLoaded && TechCards().MayReload()) {
      TechCards().LoadAll();
      TechCards().PrepareFlagLabels();
      m_cardsLoaded = true;
    }
  } catch (const EKorvaneError &e) {
    failure = e.Message();
  } catch (const std::exception &e) {
    failure = QString::fromUtf8(e.what());
  }
  AppBusy(false);
  if (!failure.isEmpty()) LogError(Format(LoadFailedMessage, {failure}));
  ShowLoadOutcome(failure);
}

void TLogOnSequence::ShowLoadOutcome(const QString &failure) {
  if (!failure.isEmpty()) {
    m_main.SetStatusText(LoadFailedStatus);
    ShowMessage(Format(LoadFailedMessage, {failure}), MsgIcon::Error);
    return;
  }
  const QScreen *screen = m_main.screen();
  if (screen)
    m_main.SetStatusText(Format(ResolutionText, {screen->size().width(), screen->size().height(),
                                                 qRound(screen->logicalDotsPerInch())}));
}

void TLogOnSequence::EnableModules() {
  if (m_dataLoaded.IsSet()) UpdateModuleButtons();
}

bool TLogOnSequence::ShowLogin(bool cancelAllowed, const QString &prompt) {
  if (m_firstLogin) StartCardReader(&m_main);
  SetIdleWatch(false);
  const QString previousUser = UserSession().LoginID;

  TdlgUserLogin dialog(&m_main);
  m_loginDialog = &dialog;
  dialog.SetCancelIsShutdown(m_main.FullScreen());
  dialog.ShowPrompt(prompt, PromptGreen);
  const bool loggedIn = dialog.exec() == QDialog::Accepted;
  m_loginDialog = nullptr;

  bool result = loggedIn;
  if (!loggedIn && !m_firstLogin && !m_main.FullScreen() && cancelAllowed) {
    UserSession().LoadByLoginID(previousUser);  // the previous user carries on
    result = true;
  }
  if (result) {
    m_main.LogOffButton()->setEnabled(true);
    EnableModules();
    SetIdleWatch(true);
    m_firstLogin = false;
  } else if (m_main.FullScreen()) {
    m_main.ShutdownComputer();
  } else {
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  }
  return result;
}

void TLogOnSequence::SetIdleWatch(bool on) {
  static_cast<TIdleWatcher *>(m_idleWatcher)->enabled = on;
  if (on)
    m_main.IdleTimer()->start();
  else
    m_main.IdleTimer()->stop();
}

void TLogOnSequence::OnLogOff(bool idle) {
  AppBusy(false);
  m_main.LogOffButton()->setEnabled(false);
  // The log-off may arrive inside a module's message box: the box ends as if
  // declined, and its handler returns before the module's frame is freed.
  RejectModalWindows();
  AppModules().CloseAll();
  AppModules().DisableButtons();
  RunAtOutermostLoop(this, [this, idle] { PostUserMessage(&m_main, UM_LOG_ON, idle ? 1 : 0); });
}

void TLogOnSequence::OnLogOn(bool idle) {
  if (idle)
    ShowLogin(false, IdlePrompt);
  else
    ShowLogin(true, LoginPrompt);
}

void TLogOnSequence::OnCardRead() { RouteCard(TakeCardNumber()); }

void TLogOnSequence::RouteCard(const QString &number) {
  if (number.isEmpty()) return;
  if (m_loginDialog)
    m_loginDialog->CardSwiped(number);
  else
    AppModules().PassCardToActiveModule(number);
}

void TLogOnSequence::IdleTimerTimeout() {
  // A modal dialog left open keeps the user logged in.
  if (QApplication::activeModalWidget()) {
    m_main.IdleTimer()->start();
    return;
  }
  LogInfo(Format(IdleLogText, {IdleMinutes()}));
  SetIdleWatch(false);
  PostUserMessage(&m_main, UM_LOG_OFF, 1);
}

void TLogOnSequence::sbtLogOffClick() { PostUserMessage(&m_main, UM_LOG_OFF, 0); }

void TLogOnSequence::ModuleButtonClick(int index) {
  // Modules work on the production data: not before it is loaded.
  if (!m_dataLoaded.IsSet()) return;
  if (AppModules().ModuleClasses().value(index).needsProductionData) LoadMissingProductionData();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    AppModules().ShowModule(index);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
}
