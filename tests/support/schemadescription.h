#pragma once
// What an application database is made of, as sorted lines to compare two
// databases with: tables, columns (type, default, nullability, extra,
// collation), keys, constraints, routines (parameters and bodies) and
// triggers, read from information_schema. Bodies are compared with their
// blanks folded: the mariadb client and the schema engine drop comments
// alike but leave different blanks behind. Definers and creation times are
// left out (they name who made the database and when, not what it is).
#include <QStringList>

class TestDatabase;

QStringList DescribeAppSchema(const TestDatabase &db);
