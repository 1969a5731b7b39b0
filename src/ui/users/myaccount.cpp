/*
 * Lets the logged-in user edit their own account row through the shared UserSession. LoadData
 * reloads the session and fills the fields. Every editingFinished signal and every card swipe
 * reruns UpdateSaveState, which enables Save only for a real change with matching passwords.
 * bbtSaveClick copies the fields into the session, saves it, and closes the module. On failure it
 * rolls the session back.
 */
#include "ui/users/myaccount.h"

#include "gui/glyph.h"
#include "modules/appmodules.h"
#include "ui/users/widgetlook.h"
#include "ui_myaccount.h"
#include "users/password.h"
#include "users/usersession.h"

namespace {
const QString kCaption = QStringLiteral("我的帐户");
const QString kIconName = QStringLiteral("MY_ACCOUNT_ICON");
const QString kOkGlyph = QStringLiteral("BTN_OK");
const QString kCancelGlyph = QStringLiteral("BTN_CANCEL");
}  // namespace

TfrmMyAccount::TfrmMyAccount(QWidget *parent)
    : TfrmModuleBase(ModuleCaption(), parent), ui(std::make_unique<Ui::frmMyAccount>()) {
  setObjectName(QStringLiteral("frmMyAccount"));
  auto *content = new QWidget;
  ui->setupUi(content);
  SetWorkAreaContent(content);
  // Hidden and disabled until UpdateSaveState finds a mismatch or a change.
  ui->lbPasswdNotIdentical->hide();
  ui->bbtSave->setEnabled(false);
  connect(ui->leUserName, &QLineEdit::editingFinished, this, &TfrmMyAccount::leUserNameEditingDone);
  connect(ui->lePasswd, &QLineEdit::editingFinished, this, &TfrmMyAccount::lePasswdEditingDone);
  connect(ui->lePasswd2, &QLineEdit::editingFinished, this, &TfrmMyAccount::lePasswd2EditingDone);
  connect(ui->bbtSave, &QPushButton::clicked, this, &TfrmMyAccount::bbtSaveClick);
  connect(ui->bbtCancel, &QPushButton::clicked, this, &TfrmMyAccount::bbtCancelClick);
  TfrmMyAccount::LoadButtonGlyphs();
}

TfrmMyAccount::~TfrmMyAccount() = default;

QString TfrmMyAccount::ModuleCaption() { return kCaption; }
QString TfrmMyAccount::ModulePrivileges() { return QString(); }
QString TfrmMyAccount::ModuleIconName() { return kIconName; }

void TfrmMyAccount::LoadButtonGlyphs() {
  TfrmModuleBase::LoadButtonGlyphs();
  LoadGlyph(ui->bbtSave, kOkGlyph);
  LoadGlyph(ui->bbtCancel, kCancelGlyph);
}

void TfrmMyAccount::LoadData() {
  TfrmModuleBase::LoadData();
  // The row as it is now, not as it was at login: a card cleared or a
  // password reset by the administrator meanwhile must not be written back.
  TUserSession &session = UserSession();
  session.Reload();
  ui->leLoginID->setText(session.LoginID);
  ui->leUserName->setText(session.UserName);
  ui->leCardID->setText(session.CardID);
  ui->lePasswd->clear();
  ui->lePasswd2->clear();
  // The looks are set here, once the frame is shown: polishing under the
  // panel's style sheet resets palettes set before.
  SetReadOnlyLook(ui->leLoginID, true);
  SetReadOnlyLook(ui->leCardID, true);
  // An administrator's user name is locked, so first focus goes to the password instead.
  const bool admin = IsAdmin();
  ui->leUserName->setReadOnly(admin);
  SetReadOnlyLook(ui->leUserName, admin);
  SetInitialFocus(admin ? ui->lePasswd : ui->leUserName);
}

bool TfrmMyAccount::PasswordsMismatch() const {
  // An empty first password means no change, so a confirmation typed alone is no mismatch: "" with
  // "x" passes, "a" with "b" does not.
  return !ui->lePasswd->text().isEmpty() && ui->lePasswd->text() != ui->lePasswd2->text();
}

void TfrmMyAccount::UpdateSaveState() {
  const bool mismatch = PasswordsMismatch();
  ui->lbPasswdNotIdentical->setVisible(mismatch);
  const TUserSession &session = UserSession();
  // Retyping the stored name exactly, with no card change and no password, leaves Save disabled.
  const bool changed = ui->leUserName->text() != session.UserName ||
                       ui->leCardID->text() != session.CardID || !ui->lePasswd->text().isEmpty();
  const bool canSave = changed && !mismatch;
  ui->bbtSave->setEnabled(canSave);
  if (canSave) ui->bbtSave->setFocus();
}

void TfrmMyAccount::leUserNameEditingDone() { UpdateSaveState(); }
void TfrmMyAccount::lePasswdEditingDone() { UpdateSaveState(); }
void TfrmMyAccount::lePasswd2EditingDone() { UpdateSaveState(); }

void TfrmMyAccount::bbtSaveClick() {
  if (PasswordsMismatch()) return;
  TUserSession &session = UserSession();
  const TUserSession before = session;
  session.UserName = ui->leUserName->text();
  session.CardID = ui->leCardID->text();
  // Only a typed password replaces the hash; left empty, the stored hash is kept.
  if (!ui->lePasswd->text().isEmpty()) session.PasswordHash = HashPassword(ui->lePasswd->text());
  try {
    session.SaveAccount();
  } catch (...) {
    // The session keeps describing the row as stored; the typed values stay
    // on screen for another try.
    session = before;
    // Rethrown after the rollback so the caller still sees the error; Save stays enabled and the
    // module stays open.
    throw;
  }
  ui->bbtSave->setEnabled(false);
  CloseModule();
}

void TfrmMyAccount::bbtCancelClick() { CloseModule(); }

void TfrmMyAccount::CardSwiped(const QString &cardNumber) {
  // The save state is rechecked only when PutSwipedCard reports it took the number.
  if (PutSwipedCard(ui->leCardID, cardNumber)) UpdateSaveState();
}

void registerMyAccountModule() { AppModules().RegisterModule<TfrmMyAccount>(); }
