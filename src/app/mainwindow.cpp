/*
 * Builds the main window from its designer form and dispatches the program's private messages to
 * the start-up, connection and log-on steps. The form's fonts, pictures and button visibility
 * follow the command-line options; two timers are made here: one drives the updater's flashing
 * prompt and the status-bar clock, and one is the idle timer. The first show posts UM_START, which
 * starts the asynchronous database connection; the connecting thread then reports back through
 * user messages handled in event(). Log-off and card-read messages that arrive while an operation
 * still waits are re-posted after the wait ends.
 */
#include "app/mainwindow.h"

#include "app/appupdater.h"
#include "gui/busy.h"
#include "data/dm.h"
#include "core/format.h"
#include "gui/glyph.h"
#include "gui/waitscope.h"
#include "app/logon.h"
#include "core/messagebox.h"
#include "data/messages.h"
#include "core/runlog.h"
#include "app/statusbar.h"
#include "ui_mainwindow.h"
#include "core/version.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTimer>

namespace {

const QString ApplicationTitle = QStringLiteral("Korvane");
const QString VersionText = QStringLiteral("【版本：%s；编译时间：%s】");
const QString ConnectingText = QStringLiteral("正在连接数据库...");
const QString ConnectFailedText = QStringLiteral("数据库连接失败，请查看程序日志。");
const QString ShutdownQuestion = QStringLiteral("确定要关机吗？");
const QString ShutdownFailedText = QStringLiteral("无法启动关机程序 %s");
const QString FormFontName = QStringLiteral("微软雅黑 Light");
const QString ButtonFontName = QStringLiteral("微软雅黑");
constexpr int FormFontPixels = 19;
constexpr int FlashPromptMs = 500;

#ifdef Q_OS_WIN
const QString ShutdownProgram = QStringLiteral("shutdown");
const QStringList ShutdownArguments = {QStringLiteral("/p"), QStringLiteral("/f")};
#else
const QString ShutdownProgram = QStringLiteral("systemctl");
const QStringList ShutdownArguments = {QStringLiteral("poweroff")};
#endif

// Set by the constructor and returned by fmMain(); the destructor clears it only while it still
// names that window.
TfmMain *mainWindow = nullptr;

}  // namespace

TfmMain *fmMain() { return mainWindow; }

QString VersionPanelText() {
  // The two %s markers of VersionText are filled in order: build target first, then build time
  // stamp.
  return Format(VersionText, {QString::fromLatin1(BuildTarget), QString::fromLatin1(BuildTimeStamp)});
}

TfmMain::TfmMain(const TAppOptions &options, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmMain>()), m_options(options) {
  ui->setupUi(this);
  // Set before FormCreate, so any code reached from FormCreate already finds this window through
  // fmMain().
  mainWindow = this;
  FormCreate();
}

TfmMain::~TfmMain() {
  // The loader thread posts to this window: it must be over first.
  m_logOn->StopLoading();
  if (mainWindow == this) mainWindow = nullptr;
}

void TfmMain::FormCreate() {
  setWindowTitle(ApplicationTitle);
  QFont formFont(FormFontName);
  formFont.setPixelSize(FormFontPixels);
  setFont(formFont);
  QFont buttonFont(ButtonFontName);
  buttonFont.setPixelSize(FormFontPixels);
  ui->pnButtons->setFont(buttonFont);
  ui->SB->SetPanelText(VersionPanelText());

  // Window flags are set before the window is first shown: frameless and always on top for kiosk
  // mode.
  if (m_options.FullScreen)
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Only kiosk mode offers the shut-down button; only the admin option shows the program upload
  // and download buttons.
  ui->sbtShutdown->setVisible(m_options.FullScreen);
  ui->sbtUploadApp->setVisible(m_options.Admin);
  ui->sbtDownLoadApp->setVisible(m_options.Admin);
  LoadGlyph(ui->sbtLogOff, QStringLiteral("BTN_RETRY"));
  LoadGlyph(ui->sbtUploadApp, QStringLiteral("BTN_UPLOAD"));
  LoadGlyph(ui->sbtDownLoadApp, QStringLiteral("BTN_DOWNLOAD"));
  LoadGlyph(ui->sbtShutdown, QStringLiteral("POWEROFF_ICON"));
  LoadPictures();

  m_flashPromptTimer = new QTimer(this);
  m_flashPromptTimer->setObjectName(QStringLiteral("tmFlashPrompt"));
  m_flashPromptTimer->setInterval(FlashPromptMs);
  connect(m_flashPromptTimer, &QTimer::timeout, this, &TfmMain::tmFlashPromptTimer);
  // Runs for the window's whole life, every 500 ms, independent of log-on.
  m_flashPromptTimer->start();
  m_idleTimer = new QTimer(this);
  m_idleTimer->setObjectName(QStringLiteral("IdleTimer1"));
  // 300000 ms is five minutes; the log-on sequence starts and stops this timer as the idle watch
  // is switched on and off.
  m_idleTimer->setInterval(IdleLogOffMs);  // started by the log-on sequence

  connect(ui->sbtShutdown, &QToolButton::clicked, this, &TfmMain::sbtShutdownClick);
  // Lets eventFilter catch a double click on the logo.
  ui->imgToolkitLogo->installEventFilter(this);

  // Made after the idle timer, because the sequence's FormCreate connects to that timer's timeout
  // and watches input for it.
  m_logOn = new TLogOnSequence(*this);
  m_logOn->FormCreate();

  m_updater = new TAppUpdater(*this);
  connect(ui->sbtUploadApp, &QToolButton::clicked, m_updater, &TAppUpdater::UploadProgram);
  connect(ui->sbtDownLoadApp, &QToolButton::clicked, this, [this] {
    // The window closes when the update check reports true.
    if (m_updater->CheckForUpdate()) close();
  });
  connect(ui->SB, &TMainStatusBar::PanelClicked, m_updater, &TAppUpdater::StatusBarClicked);
}

void TfmMain::LoadPictures() {
  ui->imgBackgroud->setPixmap(LoadGlyphPixmap(QStringLiteral("BACKGROUND")));
  ui->imgCompany->setPixmap(LoadGlyphPixmap(QStringLiteral("COMPANY")));
  ui->imgModuleName->setPixmap(LoadGlyphPixmap(QStringLiteral("MODULE_NAME")));
  ui->imgToolkitLogo->setPixmap(LoadGlyphPixmap(QStringLiteral("TOOLKIT_LOGO")));
}

void TfmMain::ShowAsConfigured() {
  // The geometry is set as well, for desktops without a window manager
  // (a kiosk session, Xvfb) that would ignore the window state.
  const QScreen *screen = QGuiApplication::primaryScreen();
  if (m_options.FullScreen) {
    // Kiosk mode takes the whole screen; otherwise only the available geometry, which leaves room
    // for the desktop's panels.
    if (screen) setGeometry(screen->geometry());
    showFullScreen();
  } else {
    if (screen) setGeometry(screen->availableGeometry());
    showMaximized();
  }
}

TMainStatusBar *TfmMain::StatusBar() const { return ui->SB; }
QWidget *TfmMain::WorkArea() const { return ui->pnWorkArea; }
QGridLayout *TfmMain::WorkAreaLayout() const { return ui->loWorkArea; }
QVBoxLayout *TfmMain::ModuleButtonsLayout() const { return ui->loModuleButtons; }
QWidget *TfmMain::ButtonPanel() const { return ui->pnButtons; }
QAbstractButton *TfmMain::LogOffButton() const { return ui->sbtLogOff; }
int TfmMain::ModuleButtonHeight() const { return ui->sbtShutdown->height(); }

void TfmMain::SetStatusText(const QString &text) { ui->SB->SetStatusText(text); }
void TfmMain::SetProgress(int progress) { ui->SB->SetProgress(progress); }

void TfmMain::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The connection starts once, after the window is first on screen.
  if (!m_startPosted) {
    m_startPosted = true;
    PostUserMessage(this, UM_START);
  }
}

bool TfmMain::event(QEvent *event) {
  // The range test keeps the dynamic_cast off every ordinary event; only types strictly between
  // User and MaxUser are tried.
  if (event->type() > QEvent::User && event->type() < QEvent::MaxUser)
    if (const auto *message = dynamic_cast<const TUserMessageEvent *>(event))
      if (HandleUserMessage(*message)) return true;
  return QWidget::event(event);
}

bool TfmMain::HandleUserMessage(const TUserMessageEvent &message) {
  // Deferral is checked before dispatch; unknown types return false, so QWidget::event still sees
  // them.
  if (PutOffDuringWait(message)) return true;
  switch (int(message.type())) {
    case UM_START: OnStart(); return true;
    case UM_DB_CONNECTING: OnDbConnecting(); return true;
    case UM_DB_CONNECTED: OnDbConnected(); return true;
    case UM_DB_CONNECT_FAILED: OnDbConnectFailed(); return true;
    case UM_PROGRESS: OnProgress(message.wParam, message.lParam); return true;
    case UM_LOG_OFF: m_logOn->OnLogOff(message.wParam != 0); return true;
    case UM_LOG_ON: m_logOn->OnLogOn(message.wParam != 0); return true;
    case UM_CARD_READ: m_logOn->OnCardRead(); return true;
    default: return false;
  }
}

// A log-off frees the open modules and a swiped card runs a module's code:
// neither may happen under an operation that still waits (it holds
// pointers into the modules' data). They come again once it has returned.
bool TfmMain::PutOffDuringWait(const TUserMessageEvent &message) {
  const int type = int(message.type());
  // Every other type, and these two when no wait is open, are handled at once.
  if ((type != UM_LOG_OFF && type != UM_CARD_READ) || !Waiting()) return false;
  // The parameters are copied because the event is gone when the lambda runs; it posts a new
  // message with the same type and values.
  const qint64 wParam = message.wParam;
  const qint64 lParam = message.lParam;
  RunAfterWaits(this, [this, type, wParam, lParam] {
    PostUserMessage(this, UserMessage(type), wParam, lParam);
  });
  return true;
}

void TfmMain::OnStart() {
  // Paints synchronously, so the window is drawn before the update check and the connection begin.
  repaint();
  // If the updater does not confirm the start, the window closes and no connection is made.
  if (!m_updater->ConfirmStarted()) {
    close();
    return;
  }
  // The callback runs on the connecting thread once the databases are open and hands the
  // production-data load to the log-on sequence.
  fmDM().ConnectAsync(this, [this] { DataLoadCallback(); });
}

void TfmMain::OnDbConnecting() {
  SetStatusText(ConnectingText);
  SetProgress(0);
  // The busy indicator stays on until the log-on sequence's OnDbConnected turns it off.
  AppBusy(true);
}

void TfmMain::OnDbConnected() { m_logOn->OnDbConnected(); }

void TfmMain::OnDbConnectFailed() {
  AppBusy(false);
  SetStatusText(ConnectFailedText);
  ShowMessage(ConnectFailedText, MsgIcon::Error);
  close();
}

void TfmMain::OnProgress(qint64 position, qint64 maximum) {
  // A maximum of zero or less shows 100 and avoids a division by zero; position 3 of 8 gives 37.5,
  // rounded to 38.
  SetProgress(maximum <= 0 ? 100 : int(qRound64(100.0 * double(position) / double(maximum))));
}

void TfmMain::DataLoadCallback() { m_logOn->DataLoadCallback(); }

void TfmMain::tmFlashPromptTimer() {
  m_updater->FlashPromptTick();
  ui->SB->ClockTick();
}

void TfmMain::sbtShutdownClick() {
  // Cancel is the default button; the computer is shut down only when Ok is chosen.
  if (ShowMessage(ShutdownQuestion, MsgIcon::Question, int(MsgButton::Ok) | int(MsgButton::Cancel),
                  MsgButton::Cancel) == MsgButton::Ok)
    ShutdownComputer();
}

void TfmMain::ShutdownComputer() {
  // quit only asks the event loop to end, so the power-off program is still started; a failed
  // start is logged and the program ends anyway.
  QCoreApplication::quit();
  if (!QProcess::startDetached(ShutdownProgram, ShutdownArguments))
    LogError(ShutdownFailedText, {ShutdownProgram});
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event) {
  // A double click on the logo closes the program, without a question.
  if (watched == ui->imgToolkitLogo && event->type() == QEvent::MouseButtonDblClick) {
    close();
    // Returning true consumes the double click.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
