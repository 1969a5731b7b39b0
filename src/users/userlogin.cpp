/*
 * Runs the login dialog on the shared UserSession(). It pre-fills the last login name remembered
 * in the app config, checks a typed name and password by reading the row afresh, or accepts a
 * swiped card without a password. Either successful path records the login, remembers the name,
 * shows a green prompt for a moment and accepts. When Cancel stands for shutting down, reject asks
 * for confirmation first. m_shown limits the first-show work to one run, and m_finished stops the
 * field check once the dialog is ending.
 */
#include "users/userlogin.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "core/appconfig.h"
#include "core/messagebox.h"
#include "gui/glyph.h"
#include "ui_userlogin.h"
#include "users/password.h"
#include "users/usersession.h"

namespace {
const QString kLastLoginKey = QStringLiteral("LOGIN.LAST_LOGIN_ID");
const QString kUnknownLogin = QStringLiteral("登录名不存在");
const QString kWrongPassword = QStringLiteral("密码错误");
const QString kEnterPassword = QStringLiteral("请输入密码");
const QString kForbidden = QStringLiteral("用户已被禁止登录");
const QString kLoginOk = QStringLiteral("登录成功");
const QString kCheckingCard = QStringLiteral("正在验证卡号");
const QString kUnknownCard = QStringLiteral("此卡号没有被授权使用本软件");
const QString kCardMask = QStringLiteral("**********");
const QString kCardAccepted = QStringLiteral("刷卡验证通过");
const QString kConfirmShutdown = QStringLiteral("确定要关机吗？");
const QString kShutdownCaption = QStringLiteral("关机");
const QString kCancelCaption = QStringLiteral("取消");
const QString kOkGlyph = QStringLiteral("BTN_OK");
const QString kCancelGlyph = QStringLiteral("BTN_CANCEL");
const QString kPowerOffGlyph = QStringLiteral("POWEROFF_ICON");
// The user sees "登录成功" this long before the dialog closes.
constexpr unsigned long kSuccessPauseMs = 500;
// 92 % opaque.
constexpr double kOpacity = 235.0 / 255.0;
}  // namespace

const QColor TdlgUserLogin::PromptGreen = QColor(0, 128, 0);
const QColor TdlgUserLogin::PromptRed = QColor(255, 0, 0);
const QColor TdlgUserLogin::PromptBlue = QColor(0, 0, 255);

TdlgUserLogin::TdlgUserLogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::dlgUserLogin>()) {
  ui->setupUi(this);
  // The prompt line stays hidden until the first ShowPrompt call.
  ui->lbPrompt->hide();
  setWindowOpacity(kOpacity);
  connect(ui->bbtOK, &QPushButton::clicked, this, &TdlgUserLogin::bbtOKClick);
  connect(ui->bbtCancel, &QPushButton::clicked, this, &TdlgUserLogin::bbtCancelClick);
  // editingFinished fires on Enter and when the field loses focus, so leaving the name field
  // checks it at once.
  connect(ui->leLoginID, &QLineEdit::editingFinished, this, &TdlgUserLogin::leLoginIDEditingDone);
}

TdlgUserLogin::~TdlgUserLogin() = default;

void TdlgUserLogin::SetCancelIsShutdown(bool on) {
  m_cancelIsShutdown = on;
  LoadGlyph(ui->bbtCancel, on ? kPowerOffGlyph : kCancelGlyph);
  ui->bbtCancel->setText(on ? kShutdownCaption : kCancelCaption);
}

void TdlgUserLogin::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // showEvent runs at every show, for example after a restore; centring and pre-filling happen
  // only the first time, so nothing the user typed is overwritten.
  if (m_shown) return;
  m_shown = true;
  // Centres on the primary screen's available area: for a 1920×1040 area and a 400×300 dialog,
  // centre (959,519) minus (199,149) puts the top-left at (760,370).
  if (QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  FormShow();
}

void TdlgUserLogin::FormShow() {
  LoadGlyph(ui->bbtOK, kOkGlyph);
  // The shutdown glyph set by SetCancelIsShutdown stays.
  if (!m_cancelIsShutdown) LoadGlyph(ui->bbtCancel, kCancelGlyph);
  const QString lastLogin = AppConfig().GetValue(kLastLoginKey);
  if (lastLogin.isEmpty()) return;
  TUserSession &session = UserSession();
  session.LoadByLoginID(lastLogin);
  // A remembered name whose row is gone leaves every field empty.
  if (!session.Exists) return;
  ui->leLoginID->setText(session.LoginID);
  ui->leUserName->setText(session.UserName);
  ui->leCardID->setText(session.CardID);
  // The password is the only field a returning user still has to fill.
  ui->lePasswd->setFocus();
}

void TdlgUserLogin::ShowPrompt(const QString &text, const QColor &colour) {
  ui->lbPrompt->setText(text);
  QPalette palette = ui->lbPrompt->palette();
  palette.setColor(QPalette::WindowText, colour);
  ui->lbPrompt->setPalette(palette);
  ui->lbPrompt->show();
  // repaint rather than update, so the prompt is drawn before a blocking step that follows, such
  // as the look-up in CardSwiped or the sleep in PauseOnSuccess.
  if (isVisible()) repaint();
}

bool TdlgUserLogin::CheckLogin() {
  TUserSession &session = UserSession();
  // Always afresh: the pre-filled row may be hours old, and a user forbidden
  // or given a new password meanwhile must not log in with the old state.
  session.LoadByLoginID(ui->leLoginID->text());
  // Clears the name and card left from an earlier look-up, so they never show beside an unknown
  // login name.
  if (!session.Exists) {
    ui->leUserName->clear();
    ui->leCardID->clear();
    ShowPrompt(kUnknownLogin, PromptRed);
    return false;
  }
  ui->leUserName->setText(session.UserName);
  ui->leCardID->setText(session.CardID);
  // The password is checked before the forbidden flag, so a forbidden account is reported only to
  // someone who typed its password.
  if (!VerifyPassword(ui->lePasswd->text(), session.PasswordHash)) {
    if (ui->lePasswd->text().isEmpty()) {
      ShowPrompt(kEnterPassword, PromptBlue);
    } else {
      ShowPrompt(kWrongPassword, PromptRed);
      // Selecting the wrong text lets the next keystrokes replace it.
      ui->lePasswd->selectAll();
    }
    ui->lePasswd->setFocus();
    return false;
  }
  if (session.LoginForbidden) {
    ShowPrompt(kForbidden, PromptRed);
    return false;
  }
  ui->lbPrompt->clear();
  return true;
}

void TdlgUserLogin::bbtOKClick() {
  if (!CheckLogin()) return;
  // Runs only after a successful check; a row still holding the plain password gets it stored
  // hashed, while hashed or empty values are left as they are.
  UserSession().UpgradePlainPassword(ui->lePasswd->text());
  ShowPrompt(kLoginOk, PromptGreen);
  RememberLogin();
  PauseOnSuccess();
  // accept goes through done, which sets m_finished before the dialog hides and the name field
  // loses focus.
  accept();
}

void TdlgUserLogin::bbtCancelClick() { reject(); }

void TdlgUserLogin::reject() {
  // Asks only in shutdown mode; any answer but OK keeps the dialog open.
  if (m_cancelIsShutdown &&
      ShowMessage(kConfirmShutdown, MsgIcon::Question, int(MsgButton::Ok) | int(MsgButton::Cancel),
                  MsgButton::Cancel) != MsgButton::Ok)
    return;
  QDialog::reject();
}

void TdlgUserLogin::leLoginIDEditingDone() {
  // Closing the dialog takes the focus from the field as well.
  if (m_finished) return;
  // The result is ignored: the check runs here only for its prompts and the fields it fills in.
  CheckLogin();
}

void TdlgUserLogin::CardSwiped(const QString &cardNumber) {
  ui->leCardID->setText(cardNumber);
  ui->lePasswd->setText(kCardMask);
  ShowPrompt(kCheckingCard, PromptBlue);
  TUserSession &session = UserSession();
  session.LoadByCardID(cardNumber);
  // Unknown card: the fields of any earlier look-up are cleared, while the swiped number stays in
  // the card field.
  if (!session.Exists) {
    ui->leLoginID->clear();
    ui->leUserName->clear();
    ui->lePasswd->clear();
    ShowPrompt(kUnknownCard, PromptRed);
    return;
  }
  ui->leLoginID->setText(session.LoginID);
  ui->leUserName->setText(session.UserName);
  // A forbidden card keeps the user's name shown and leaves the dialog open.
  if (session.LoginForbidden) {
    ShowPrompt(kForbidden, PromptRed);
    return;
  }
  // Normal echo makes the acceptance text readable instead of masked.
  ui->lePasswd->setEchoMode(QLineEdit::Normal);
  ui->lePasswd->setText(kCardAccepted);
  ShowPrompt(kLoginOk, PromptGreen);
  RememberLogin();
  PauseOnSuccess();
  accept();
}

void TdlgUserLogin::RememberLogin() {
  AppConfig().SetValue(kLastLoginKey, UserSession().LoginID);
  UserSession().RecordLogin();
}

void TdlgUserLogin::PauseOnSuccess() {
  // msleep blocks the GUI thread; ShowPrompt has already repainted, so the green prompt stays on
  // screen during the pause.
  if (isVisible()) QThread::msleep(kSuccessPauseMs);
}

void TdlgUserLogin::done(int result) {
  // Set before QDialog::done hides the dialog, because hiding moves the focus and would otherwise
  // run the login-name check again.
  m_finished = true;
  QDialog::done(result);
}
