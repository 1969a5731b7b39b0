/*
 * Guards and performs the setup of a new site's database on top of a TSchemaUpgrade that the
 * caller owns. CheckEmpty comes first: it refuses a database with tables the program does not
 * make, or with any user. Run then upgrades the schema, applies the site-init files and inserts
 * the first administrator.
 */
#include "cli/siteinit.h"

#include "data/schemaapplier.h"
#include "data/transactionquery.h"
#include "users/password.h"
#include "users/privilegenames.h"
#include "users/usertable.h"

namespace {
const QString kForeignTables = QStringLiteral(
    "数据库%1不是空的：有不属于本程序的表%2。db-init只用于新的空数据库，"
    "已在使用的数据库请用 korvane-cli db-upgrade 升级");
const QString kHasUsers = QStringLiteral(
    "数据库%1已有%2个用户，不是新的数据库。db-init只用于新的空数据库，"
    "已在使用的数据库请用 korvane-cli db-upgrade 升级");
constexpr int kNoSuchTable = 1146;
}  // namespace

void TSiteInit::CheckEmpty() {
  const QString database = m_upgrade.Connection().DatabaseName();
  const QStringList foreign = m_upgrade.ForeignTables();
  if (!foreign.isEmpty())
    throw ESchemaRefused(kForeignTables.arg(database, foreign.join(QStringLiteral("、"))));
  const qint64 users = UserCount();
  if (users > 0) throw ESchemaRefused(kHasUsers.arg(database).arg(users));
}

qint64 TSiteInit::UserCount() {
  TTransactionQuery q(m_upgrade.Connection());
  q.SetSQL(QStringLiteral("select count(*) as n from desktop_app_users"));
  try {
    q.Open();
  } catch (const ESqlError &e) {
    // A missing users table means the schema was never built, so it counts as no users; any other
    // SQL error is rethrown.
    if (e.Code() == kNoSuchTable) return 0;
    throw;
  }
  return q.AsInt("n");
}

void TSiteInit::Run(const TFirstAdministrator &admin, const TClaimOptions &options,
                    const TUpgradeListener &listener) {
  m_upgrade.Upgrade(options, listener);
  // Runs after Upgrade, so the init files see the program's full schema; each file gets a fresh
  // applier on the same connection.
  for (const TSchemaFile &file : SiteInitFiles()) TSchemaApplier(m_upgrade.Connection()).Apply(file);
  TUserRow row;
  row.loginId = admin.login;
  row.passwd = HashPassword(admin.password);
  row.userName = admin.name;
  row.loginForbidden = 0;
  row.privileges = AllModulePrivileges();
  TUserTable::Insert(row);
}
