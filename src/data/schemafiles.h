#pragma once
// The db/app files this program carries (resources made by the build from
// db/app/*.sql, data/CMakeLists.txt), and db/init's, which db-init applies
// to a new site's database after them. A file is known by its number (the
// NNN_ prefix) and its bytes; the SHA-256 of the bytes is what schema_files
// records, so a file whose text changed after a database had it is noticed.
#include <QByteArray>
#include <QList>
#include <QString>

struct TSchemaFile {
  int number = 0;
  QString name;     // "001_tables.sql"
  QByteArray text;  // the file's bytes, UTF-8

  // SHA-256 of the bytes, lower-case hex.
  QString Checksum() const;
};

// The program's db/app files in order: numbers 1 … ProgramSchemaVersion().
const QList<TSchemaFile> &ProgramSchemaFiles();
// db/init's files in name order (no numbers, never recorded).
const QList<TSchemaFile> &SiteInitFiles();
