#include "app/appupdater.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QThread>

#include "app/mainwindow.h"
#include "app/schemagate.h"
#include "app/statusbar.h"
#include "core/format.h"
#include "core/messagebox.h"
#include "core/runlog.h"
#include "core/version.h"
#include "data/connectionsettings.h"
#include "data/dm.h"
#include "data/updatekeys.h"
#include "data/updaterefusal.h"
#include "gui/progress.h"

namespace {
const QString CheckingText = QStringLiteral("检查更新...");
const QString UpdatingText = QStringLiteral("发现新版本，正在更新...");
const QString StartingNewText = QStringLiteral("启动新版本...");
const QString UpToDateText = QStringLiteral("已经是最新版本，正在启动...");
const QString UploadingText = QStringLiteral("正在上传...");
const QString NewVersionPrompt = QStringLiteral("发现新版本");
const QString ClickPrompt = QStringLiteral("点击这里升级");
const QString UpgradeQuestion = QStringLiteral("现在升级吗？");
const QString DebugUploadText = QStringLiteral("版本号不正确，需要Rebuild后才能上传");
const QString FailedText = QStringLiteral("升级失败：%s，继续使用当前版本");
const QString NoPublicKeyText = QStringLiteral("未配置升级公钥");
const QString RolledBackReason = QStringLiteral("新版本 %s 未能启动");
const QString UploadedText = QStringLiteral("程序已上传，版本 %s");
const QString ChooseKeyTitle = QStringLiteral("选择签名私钥文件");
// The progress window's texts stay up at least this long.
constexpr int MinimumShowMs = 1000;
constexpr int PauseStepMs = 20;

// The hourglass doubles as the guard against a second upload or download
// while one runs (a nested event loop could start one).
class TBusyCursor {
 public:
  static bool Shown() {
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
  }
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Keeps window messages flowing until ms have passed since timer started.
void waitUntil(const QElapsedTimer &timer, int ms) {
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, PauseStepMs);
    QThread::msleep(PauseStepMs);
  }
}

void pause(int ms) {
  QElapsedTimer timer;
  timer.start();
  waitUntil(timer, ms);
}
}  // namespace

TAppUpdater::TAppUpdater(TfmMain &mainWindow) : QObject(&mainWindow), m_main(mainWindow) {
  // Without a key there is nothing to offer; the keep-alive then touches
  // the connection with its own statement.
  if (m_update.HasPublicKey())
    fmDM().VersionCheckHook = [this] {
      m_update.CheckServerVersion();
      ShowHeldBack();
    };
}

TAppUpdater::~TAppUpdater() { fmDM().VersionCheckHook = nullptr; }

bool TAppUpdater::ConfirmStarted() {
  if (m_update.BeingTriedOut()) {
    QString tooOld;
    try {
      tooOld = DatabaseTooOldText(fmDM().AppDB());
    } catch (const EKorvaneError &error) {
      // A server that cannot be reached now is no fault of this program:
      // the start goes on and meets the outage as the previous one would.
      LogWarning(error.Message());
    }
    if (!tooOld.isEmpty()) {
      LogError(tooOld);
      ShowMessage(tooOld, MsgIcon::Error);
      return false;
    }
  }
  const QString refused = m_update.ConfirmStarted();
  if (!refused.isEmpty())
    m_main.SetStatusText(Format(FailedText, {Format(RolledBackReason, {refused})}));
  return true;
}

bool TAppUpdater::StartupCheck() {
  if (!m_update.HasPublicKey()) {
    m_main.SetStatusText(NoPublicKeyText);
    LogWarning(NoPublicKeyText);
    return false;
  }
  return !m_main.Options().SkipUpgrade && CheckForUpdate();
}

bool TAppUpdater::CheckForUpdate() {
  if (!m_update.HasPublicKey()) {
    m_main.SetStatusText(NoPublicKeyText);
    return false;
  }
  if (TBusyCursor::Shown()) return false;
  TfmProgress &progress = fmProgress();
  bool installing = false;
  try {
    if (!fmDM().NewVersionAvailable) {
      progress.ShowProgress(CheckingText, false);
      QElapsedTimer shown;
      shown.start();
      fmDM().NewVersionAvailable = m_update.UpdateOffered();
      ShowHeldBack();
      waitUntil(shown, MinimumShowMs);
    }
    if (fmDM().NewVersionAvailable) {
      progress.ShowProgress(UpdatingText, true);
      QString path;
      {
        TBusyCursor busy;
        path = m_update.DownloadProgram([&progress](int percent) {
          progress.SetProgressPosition(percent);
          QCoreApplication::processEvents();
        });
      }
      progress.ShowProgress(StartingNewText, false);
      pause(MinimumShowMs);
      m_update.InstallAndRestart(path, m_main.FullScreen());
      installing = true;
    } else {
      progress.ShowProgress(UpToDateText, false);
      pause(MinimumShowMs);
    }
  } catch (const EUpdateRefused &refusal) {
    // Logged and remembered by the download; the prompt stops.
    fmDM().NewVersionAvailable = false;
    ShowFailure(refusal.Message());
  } catch (const EKorvaneError &error) {
    LogError(Format(FailedText, {error.Message()}));
    ShowFailure(error.Message());
  } catch (const std::exception &error) {
    LogError(Format(FailedText, {QString::fromLocal8Bit(error.what())}));
    ShowFailure(QString::fromLocal8Bit(error.what()));
  }
  progress.HideProgress();
  return installing;
}

// Shown and logged once per reason, not at every keep-alive tick.
void TAppUpdater::ShowHeldBack() {
  const QString text = m_update.HeldBackText();
  if (text == m_heldBackShown) return;
  m_heldBackShown = text;
  if (text.isEmpty()) return;
  LogWarning(text);
  m_main.SetStatusText(text);
}

void TAppUpdater::ShowFailure(const QString &reason) {
  fmProgress().HideProgress();  // never under a message box
  ShowMessage(Format(FailedText, {reason}), MsgIcon::Error);
}

void TAppUpdater::UploadProgram() {
  if (TBusyCursor::Shown()) return;
  if (IsDebugVersion(m_update.VersionText())) {
    ShowMessage(DebugUploadText, MsgIcon::Error);
    return;
  }
  QString keyFile = TDeploymentSettings::Current().updateSecretKeyFile;
  if (keyFile.isEmpty()) keyFile = QFileDialog::getOpenFileName(&m_main, ChooseKeyTitle);
  if (keyFile.isEmpty()) return;
  QByteArray secretKey = LoadUpdateSecretKey(keyFile);
  const TSecretWipe wipe(secretKey);
  TBusyCursor busy;
  TfmProgress &progress = fmProgress();
  progress.ShowProgress(UploadingText, true);
  try {
    m_update.UploadProgram(secretKey, [&progress](int percent) {
      progress.SetProgressPosition(percent);
      QCoreApplication::processEvents();
    });
  } catch (...) {
    // The error reaches the program's error box, which must not sit under
    // the progress window.
    progress.HideProgress();
    throw;
  }
  progress.HideProgress();
  m_main.SetStatusText(Format(UploadedText, {m_update.VersionText()}));
}

void TAppUpdater::FlashPromptTick() {
  TMainStatusBar *bar = m_main.StatusBar();
  if (!fmDM().NewVersionAvailable) {
    // An offer that was refused meanwhile gives the panel back.
    if (bar->PanelText() == NewVersionPrompt || bar->PanelText() == ClickPrompt)
      bar->SetPanelText(VersionPanelText());  // mainwindow.h
    return;
  }
  bar->SetPanelText(bar->PanelText() == NewVersionPrompt ? ClickPrompt : NewVersionPrompt);
}

void TAppUpdater::StatusBarClicked(int panel) {
  if (panel != 0 || !fmDM().NewVersionAvailable) return;
  if (ShowMessage(UpgradeQuestion, MsgIcon::Question,
                  int(MsgButton::Ok) | int(MsgButton::Cancel)) != MsgButton::Ok)
    return;
  if (CheckForUpdate()) m_main.close();
}
