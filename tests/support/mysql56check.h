#pragma once
// What a statement uses that the factory's ERP server, MySQL 5.6, does not
// have: JSON functions and operators, common table expressions, window
// functions, RETURNING, sequences, MariaDB's own statements and options, and
// the functions and locking clauses of later versions. The tests run against
// MariaDB, which has all of them, so a statement passes there and fails in
// the factory; this check stands in for the missing 5.6 server.
//
// Literals, quoted names and comments are left out of the search (a flag
// text may well hold "->"); a versioned comment (/*!50700 … */) counts as
// text, since a newer server runs it.
#include <QString>
#include <QStringList>

// The names of the constructs statement uses that MySQL 5.6 lacks; empty
// when it runs there.
QStringList Mysql56Lacks(const QString &statement);
