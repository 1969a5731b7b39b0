#pragma once
// What a db/app file leaves in a database, read from its own statements:
// the tables, columns, keys, constraints, routines, triggers and views they
// make. A database made before the record table existed is recognised file
// by file from these (data/schemarecognition.h), so a new file needs no
// hand-written list. Rows a file inserts, and the bodies of its routines and
// triggers, leave nothing a look at the objects could tell apart: such a
// file is run again instead of being taken as present (RunAgain).
#include <QList>
#include <QString>

#include "data/sqlsplitter.h"

struct TSchemaObject {
  enum Kind { Table, Column, Index, Constraint, Function, Procedure, Trigger, View };
  Kind kind = Table;
  QString table;  // the table of a column, key or constraint; else empty
  QString name;

  // "column:table.name", lower case: names compare case-insensitively.
  QString Key() const;
  // How a message names it ("表 machines 的列 note").
  QString Described() const;
};

struct TFileObjects {
  QList<TSchemaObject> objects;
  // The file does more than make tables, columns and keys: it makes
  // routines or triggers, or writes rows.
  bool runAgain = false;
};

TFileObjects ObjectsOfStatements(const QList<TSqlStatement> &statements);
