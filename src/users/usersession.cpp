#include "users/usersession.h"

#include <QSysInfo>

#include "data/actinguser.h"
#include "core/commatext.h"
#include "data/dm.h"
#include "users/password.h"

namespace {
const QString kSelectByLogin =
    QStringLiteral("select * from desktop_app_users where login_id=:login_id");
// Ordered so that a card shared by several rows always finds the same one.
const QString kSelectByCard =
    QStringLiteral("select * from desktop_app_users where card_id=:card_id order by login_id");
const QString kSaveAccount = QStringLiteral(
    "update desktop_app_users set login_passwd=:passwd, user_name=:user_name, card_id=:card_id "
    "where login_id=:login_id");
const QString kRecordLogin = QStringLiteral(
    "update desktop_app_users set last_login_time=NOW(), last_login_client=:login_client "
    "where login_id=:login_id");
// Guarded by the old value: a password changed meanwhile elsewhere stays.
const QString kUpgradePassword = QStringLiteral(
    "update desktop_app_users set login_passwd=:new_passwd "
    "where login_id=:login_id and login_passwd=:old_passwd");

// The Windows computer name; elsewhere the host name stands in for it.
QString ComputerName() {
  const QString name = qEnvironmentVariable("COMPUTERNAME");
  return name.isEmpty() ? QSysInfo::machineHostName() : name;
}
}  // namespace

TUserSession::TUserSession() : Client(ComputerName()) {}

void TUserSession::LoadByLoginID(const QString &loginId) {
  LoginID = loginId;
  auto q = fmDM().NewAppQuery();
  q->SetSQL(kSelectByLogin);
  q->SetText("login_id", loginId);
  q->Open();
  Exists = !q->Eof();
  if (Exists) FillFromRow(*q);
}

void TUserSession::LoadByCardID(const QString &cardId) {
  CardID = cardId;
  Exists = false;
  // card_id '' would match rows stored with an empty text; no reader
  // delivers an empty number.
  if (cardId.isEmpty()) return;
  auto q = fmDM().NewAppQuery();
  q->SetSQL(kSelectByCard);
  q->SetText("card_id", cardId);
  q->Open();
  Exists = !q->Eof();
  if (!Exists) return;
  LoginID = q->AsString("login_id");
  FillFromRow(*q);
}

void TUserSession::FillFromRow(const TTransactionQuery &q) {
  PasswordHash = q.AsString("login_passwd");
  UserName = q.AsString("user_name");
  CardID = q.AsString("card_id");
  Privileges = ParseCommaText(q.AsString("privileges"));
  LoginForbidden = !q.IsNull("login_forbidden") && q.AsInt("login_forbidden") == 1;
}

void TUserSession::Reload() { LoadByLoginID(LoginID); }

void TUserSession::SaveAccount() {
  auto q = fmDM().NewAppQuery();
  q->SetSQL(kSaveAccount);
  q->SetText("passwd", PasswordHash);
  q->SetText("user_name", UserName);
  if (CardID.isEmpty())
    q->SetNull("card_id");
  else
    q->SetText("card_id", CardID);
  q->SetText("login_id", LoginID);
  q->ExecSQL();
}

void TUserSession::RecordLogin() {
  auto q = fmDM().NewAppQuery();
  q->SetSQL(kRecordLogin);
  q->SetText("login_client", Client);
  q->SetText("login_id", LoginID);
  q->ExecSQL();
}

void TUserSession::UpgradePlainPassword(const QString &typedPassword) {
  if (PasswordHash.isEmpty() || IsPasswordHash(PasswordHash)) return;
  const QString hash = HashPassword(typedPassword);
  auto q = fmDM().NewAppQuery();
  q->SetSQL(kUpgradePassword);
  q->SetText("new_passwd", hash);
  q->SetText("login_id", LoginID);
  q->SetText("old_passwd", PasswordHash);
  q->ExecSQL();
  if (q->RowsAffected() > 0) PasswordHash = hash;
}

bool TUserSession::HoldsPrivilege(const QString &privilege) const {
  return Privileges.contains(privilege, Qt::CaseInsensitive);
}

namespace {
// The program's session, which the data layer (operation log, ERP updates)
// then knows as the acting user.
TUserSession &NewProgramSession() {
  static TUserSession session;
  InstallActingUserProvider([] {
    return TActingUser{session.LoginID, session.UserName, session.Client};
  });
  return session;
}
}  // namespace

TUserSession &UserSession() {
  static TUserSession &session = NewProgramSession();
  return session;
}

bool IsAdmin(const QString &loginId) {
  return loginId.compare(AdminLoginID, Qt::CaseInsensitive) == 0;
}

bool IsAdmin() { return IsAdmin(UserSession().LoginID); }

bool HasPrivilege(const QString &privilege, const QString &loginId) {
  if (IsAdmin(loginId)) return true;
  TUserSession user;
  user.LoadByLoginID(loginId);
  return user.Exists && !user.LoginForbidden && user.HoldsPrivilege(privilege);
}

bool HasPrivilege(const QString &privilege) {
  return HasPrivilege(privilege, UserSession().LoginID);
}
