#include "users/usersession.h"

#include "core/commatext.h"
#include "core/identity.h"
#include "data/actinguser.h"
#include "data/dm.h"
#include "users/password.h"

namespace {
const QString kSelectByLogin =
    QStringLiteral("select * from desktop_app_users where login_id=:login_id");
// Ordered so that a card shared by several rows always finds the same one.
const QString kSelectByCard =
    QStringLiteral("select * from desktop_app_users where card_id=:card_id order by login_id");
const QString kRecordLogin = QStringLiteral(
    "update desktop_app_users set last_login_time=NOW(), last_login_client=:login_client "
    "where login_id=:login_id");
// Guarded by the old value: a password changed meanwhile elsewhere stays.
const QString kUpgradePassword = QStringLiteral(
    "update desktop_app_users set login_passwd=:new_passwd "
    "where login_id=:login_id and login_passwd=:old_passwd");

}  // namespace

TUserSession::TUserSession() : Client(ComputerName()) {}

void TUserSession::LoadByLoginID(const QString &loginId) {
  LoginID = loginId;
  auto q = fmDM().NewAppQuery();
  q->SetSQL(kSelectByLogin);
  q->SetText("login_id", loginId);
  q->Open();
  Exists = !q->Eof();
  if (!Exists) {
    m_asRead.reset();
    return;
  }
  // The row's own spelling: the table's collation also finds "Admin " for
  // "admin", and everything keyed on the name (rights, the row written
  // back) must see the row's.
  FillFromRow(UserRowFrom(*q));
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
  if (!Exists) {
    m_asRead.reset();
    return;
  }
  FillFromRow(UserRowFrom(*q));
}

void TUserSession::FillFromRow(const TUserRow &row) {
  m_asRead = row;
  LoginID = row.loginId;
  PasswordHash = row.passwd;
  UserName = row.userName;
  CardID = row.cardId.value_or(QString());
  Privileges = ParseCommaText(row.privileges.value_or(QString()));
  LoginForbidden = row.loginForbidden.value_or(0) == 1;
}

void TUserSession::Reload() { LoadByLoginID(LoginID); }

void TUserSession::SaveAccount() {
  // Without a row read there is nothing to compare with: the guard then
  // refuses as for a row deleted or changed meanwhile.
  const TUserRow asRead = m_asRead.value_or(TUserRow{LoginID, {}, {}, {}, {}, {}, {}, {}});
  TUserRow changed = asRead;
  changed.passwd = PasswordHash;
  changed.userName = UserName;
  changed.cardId = CardID.isEmpty() ? std::nullopt : std::optional<QString>(CardID);
  FillFromRow(TUserTable::Update(asRead, changed));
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
  if (q->RowsAffected() == 0) return;
  PasswordHash = hash;
  if (m_asRead) m_asRead->passwd = hash;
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
