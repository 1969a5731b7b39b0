#pragma once
// TUserTable: the rows of desktop_app_users as the user manager lists and
// writes them (never the administrator's). Each change runs in a
// transaction of its own and is committed at once. A change identifies its
// row by the values it had when it was read: the row is locked, and when it
// is gone or any column the change writes (login_id, card_id - null matched
// as null - , user_name, login_passwd, login_forbidden, privileges) differs
// from what was read, the change is refused with EUserRowChanged, so nothing
// written by another terminal meanwhile is overwritten.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "data/sqlerror.h"

struct TUserRow {
  QString loginId;
  QString passwd;  // stored form (see password.h)
  QString userName;
  std::optional<QString> cardId;
  std::optional<int> loginForbidden;
  std::optional<QString> privileges;
  QDateTime lastLoginTime;  // invalid when null
  QString lastLoginClient;

  bool Forbidden() const { return loginForbidden.value_or(0) != 0; }
  // The columns a change writes are equal.
  bool SameWrittenColumns(const TUserRow &other) const;
};

class EUserRowChanged : public EKorvaneError {
 public:
  using EKorvaneError::EKorvaneError;
};

class TTransactionQuery;
// The current row of a "select *" over desktop_app_users.
TUserRow UserRowFrom(const TTransactionQuery &q);

class TUserTable {
 public:
  static QList<TUserRow> LoadAll();
  // Each returns the row as the server now holds it.
  static TUserRow Insert(const TUserRow &row);
  static TUserRow Update(const TUserRow &asRead, const TUserRow &changed);
  static void Delete(const TUserRow &asRead);
  // Null when the row does not exist.
  static std::optional<TUserRow> Read(const QString &loginId);
  // The name is the built-in administrator's as the table compares login
  // names (letter case and trailing blanks ignored), so "admin " is.
  static bool IsAdminName(const QString &loginId);
};
