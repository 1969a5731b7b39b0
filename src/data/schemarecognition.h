#pragma once
// A database made before schema_files existed (by the mariadb client, file
// after file) records nothing. It is recognised from its objects: file 1 is
// present when every table, column, key, constraint, routine and trigger its
// statements make is there (data/schemaobjects.h), then file 2, and so on;
// the longest run of present files from file 1 is what the database has. A
// file that stopped half-way lacks some of its objects, so the run ends
// before it and it runs again (every file is safe to run again).
#include <QList>
#include <QSet>
#include <QString>

class TDbConnection;
struct TSchemaFile;

class TSchemaSnapshot {
 public:
  // The objects of the connection's database, from information_schema.
  static TSchemaSnapshot Read(TDbConnection &db);

  bool Has(const QString &key) const { return m_keys.contains(key); }
  // The database's tables (lower case).
  const QSet<QString> &Tables() const { return m_tables; }

 private:
  void Add(const QString &key) { m_keys.insert(key.toLower()); }

  QSet<QString> m_keys;
  QSet<QString> m_tables;
};

struct TRecognition {
  int presentFiles = 0;  // files 1 … presentFiles are all there
  // Of the first file that is not: what it lacks, for the messages.
  QStringList missing;
};

TRecognition RecogniseFiles(const TSchemaSnapshot &snapshot, const QList<TSchemaFile> &files);
