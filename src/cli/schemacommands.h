#pragma once
// korvane-cli's database commands (docs/cli.md, docs/operations.md):
//   db-status                  what the application database has and lacks
//   db-upgrade [--force]       applies the program's pending db/app files
//   db-init --login L --name N a new site's database and first administrator
// Exit codes: 0 done / up to date, 1 failed, 2 wrong command line,
// 3 (db-status) files pending, 4 refused (the server, a changed recorded
// file, another upgrade's claim, a database that is not empty).
#include <QString>

class QCommandLineParser;

inline constexpr int kExitPending = 3;
inline constexpr int kExitRefused = 4;

void AddSchemaOptions(QCommandLineParser &parser);
bool IsSchemaCommand(const QString &command);
int RunSchemaCommand(const QString &command, const QCommandLineParser &parser);
