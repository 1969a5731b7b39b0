/*
 * Compares this build's schema version with the database's and returns the user's message only
 * when the database is behind.
 */
#include "app/schemagate.h"

#include "data/schemaversion.h"

namespace {
const QString TooOldText = QStringLiteral(
    "数据库版本为 %1，低于本程序需要的版本 %2。请管理员先运行 korvane-cli db-upgrade "
    "升级数据库，程序将退出。");
}

QString DatabaseTooOldText(TDbConnection &appDb) {
  const int needed = ProgramSchemaVersion();
  const int database = DatabaseSchemaVersion(appDb);
  return database >= needed ? QString() : TooOldText.arg(database).arg(needed);
}
