#pragma once
// TUserSession: one user of desktop_app_users as last looked up. The
// program's instance, UserSession(), is the logged-in user (and, while the
// login dialog runs, the user last looked up there); HasPrivilege makes
// temporary ones to read a user's row afresh. Nothing may treat
// UserSession() as logged in until the login dialog ended with OK: after a
// failed look-up it keeps the previous user's fields with Exists false.
#include <QString>
#include <QStringList>
#include <optional>

#include "users/usertable.h"

class TTransactionQuery;

inline const QString AdminLoginID = QStringLiteral("admin");

class TUserSession {
 public:
  TUserSession();  // Client := the computer's name

  // Login name as the row spells it; when no row was found, the name that
  // was looked up.
  QString LoginID;
  QString UserName;
  QString PasswordHash;  // login_passwd: hashed, older plain form, or empty
  QString CardID;        // card_id of the row, or the card number last looked up
  QStringList Privileges;
  bool Exists = false;  // the last look-up found a row
  bool LoginForbidden = false;
  QString Client;

  // Fill the fields from the user's row; without a row only Exists (and the
  // looked-up key) change. Several rows sharing a card: the first by login
  // name. An empty card number finds nobody.
  void LoadByLoginID(const QString &loginId);
  void LoadByCardID(const QString &cardId);
  void Reload();  // LoadByLoginID(LoginID)

  // Writes PasswordHash, UserName and CardID (null when empty) to the row,
  // guarded like the user manager's changes: the row must still hold every
  // value it held at the last look-up, else EUserRowChanged (changed or
  // deleted on another terminal) and nothing is written. The fields then
  // describe the row as stored.
  void SaveAccount();
  // Server time and Client as the row's last login.
  void RecordLogin();
  // After a password login against an older plain value: stores the typed
  // password in hashed form, unless the row changed meanwhile.
  void UpgradePlainPassword(const QString &typedPassword);

  // The row's list holds the name (letter case ignored).
  bool HoldsPrivilege(const QString &privilege) const;

 private:
  void FillFromRow(const TUserRow &row);

  std::optional<TUserRow> m_asRead;  // the row at the last look-up that found one
};

TUserSession &UserSession();

// The login name is the built-in administrator's (letter case ignored).
bool IsAdmin(const QString &loginId);
bool IsAdmin();  // the session's user

// The administrator holds every privilege; any other user only when the row
// (read afresh at every call) exists, is not forbidden and lists the name.
bool HasPrivilege(const QString &privilege, const QString &loginId);
bool HasPrivilege(const QString &privilege);  // the session's user
