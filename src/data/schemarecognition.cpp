/*
 * Recognises which schema files an unrecorded database already has. TSchemaSnapshot::Read collects
 * a key for every object information_schema lists for the current database. RecogniseFiles then
 * walks the files in order and checks the objects each one creates against those keys, stopping at
 * the first file with something missing.
 */
#include "data/schemarecognition.h"

#include "data/schemafiles.h"
#include "data/schemaobjects.h"
#include "data/sqlsplitter.h"
#include "data/transactionquery.h"

namespace {

// (SQL, key pattern): each row of the query becomes the key with %1, %2 its
// first two columns.
struct TObjectQuery {
  const char *sql;
  const char *key;
};

// ROUTINE_TYPE in lower case gives the function: or procedure: prefix. The trigger query's second
// column has no place in its pattern, so it is unused.
const TObjectQuery kQueries[] = {
    {"select TABLE_NAME, TABLE_TYPE from information_schema.TABLES "
     "where TABLE_SCHEMA = database()",
     "table:%1"},
    {"select TABLE_NAME, COLUMN_NAME from information_schema.COLUMNS "
     "where TABLE_SCHEMA = database()",
     "column:%1.%2"},
    {"select distinct TABLE_NAME, INDEX_NAME from information_schema.STATISTICS "
     "where TABLE_SCHEMA = database()",
     "index:%1.%2"},
    {"select TABLE_NAME, CONSTRAINT_NAME from information_schema.TABLE_CONSTRAINTS "
     "where CONSTRAINT_SCHEMA = database()",
     "constraint:%1.%2"},
    {"select ROUTINE_NAME, lower(ROUTINE_TYPE) from information_schema.ROUTINES "
     "where ROUTINE_SCHEMA = database()",
     "%2:%1"},
    {"select TRIGGER_NAME, EVENT_OBJECT_TABLE from information_schema.TRIGGERS "
     "where TRIGGER_SCHEMA = database()",
     "trigger:%1"},
    {"select TABLE_NAME, 'view' from information_schema.VIEWS where TABLE_SCHEMA = database()",
     "view:%1"},
};

}  // namespace

TSchemaSnapshot TSchemaSnapshot::Read(TDbConnection &db) {
  TSchemaSnapshot snapshot;
  for (const TObjectQuery &query : kQueries) {
    TTransactionQuery q(db);
    q.SetSQL(QString::fromLatin1(query.sql));
    q.Open();
    for (; !q.Eof(); q.Next()) {
      const QString first = q.AsString(0);
      snapshot.Add(QString::fromLatin1(query.key)
                       .replace(QStringLiteral("%1"), first)
                       .replace(QStringLiteral("%2"), q.AsString(1)));
      // Comparing pointers picks out the first query, so m_tables holds only base tables, not
      // views, in lower case.
      if (query.key == kQueries[0].key && q.AsString(1) == QLatin1String("BASE TABLE"))
        snapshot.m_tables.insert(first.toLower());
    }
  }
  return snapshot;
}

TRecognition RecogniseFiles(const TSchemaSnapshot &snapshot, const QList<TSchemaFile> &files) {
  TRecognition recognition;
  for (const TSchemaFile &file : files) {
    const TFileObjects objects =
        ObjectsOfStatements(TSqlSplitter(QString::fromUtf8(file.text)).Statements());
    for (const TSchemaObject &object : objects.objects)
      if (!snapshot.Has(object.Key())) recognition.missing.append(object.Described());
    // The walk stops at the first file with anything missing, so presentFiles is the number of the
    // last file found whole. Example: if file 3 lacks a column, presentFiles is 2 and missing
    // lists file 3's objects only.
    if (!recognition.missing.isEmpty()) break;
    recognition.presentFiles = file.number;
  }
  return recognition;
}
