#pragma once
// The factory's ERP database is a MySQL 5.6 server, older than the MariaDB
// the tests run against: a statement the tests pass may still fail there
// (a JSON function, a CTE, a window function, MariaDB's own syntax). So a
// test run keeps every distinct statement text the program prepares on an
// ERP connection, and a check after the run refuses what 5.6 lacks
// (tests/data/tst_mysql56.cpp).
//
// Off unless the environment names a folder in KORVANE_ERP_STATEMENTS_DIR
// (scripts/test does). Each process then appends the statements it has not
// yet recorded to "<folder>/<pid>.sql", one a line (line breaks inside a
// statement become blanks), as soon as it prepares them, so a process that
// crashes or is killed has still recorded what it sent.
#include <QByteArray>
#include <QString>

// The environment variable that switches recording on.
inline constexpr const char *kErpStatementsDirVariable = "KORVANE_ERP_STATEMENTS_DIR";

// Called with every statement text before it is prepared; records it when
// it goes to the ERP (componentName "ErpDB") and recording is on.
void RecordPreparedStatement(const QString &componentName, const QByteArray &sql);
