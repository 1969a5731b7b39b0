#pragma once
// schema_files: the application database's record of the db/app files it
// has had, one row per file, written as soon as the file has completed. The
// engine makes the table itself (CREATE TABLE IF NOT EXISTS) before it does
// anything else, so it is never one of the files it records.
//   file_no     the file's number (its NNN_ prefix)
//   file_name   "002_routines.sql"
//   checksum    SHA-256 of the file's bytes as applied, lower-case hex
//   applied_at  server time the file completed (or was recognised)
//   db_account  CURRENT_USER() of the session that applied it
//   os_user     the computer's user name of whoever ran the upgrade
//   computer    that computer's name
//   recognised  1 when the row was written for a database made before the
//               record existed, from the objects found (data/schemarecognition.h)
#include <QDateTime>
#include <QList>
#include <QString>

class TDbConnection;
struct TSchemaFile;

struct TRecordedFile {
  int number = 0;
  QString name;
  QString checksum;
  QDateTime appliedAt;
  QString dbAccount;
  QString osUser;
  QString computer;
  bool recognised = false;
};

class TSchemaRecord {
 public:
  explicit TSchemaRecord(TDbConnection &db) : m_db(db) {}

  // Makes the table when it is missing.
  void Create();
  // False when the database has no schema_files table.
  bool Exists();
  // Every recorded file by number; empty when the table does not exist.
  QList<TRecordedFile> Read();
  // Records a file (committed at once). A file already recorded keeps its
  // row: a file run again after recognition stays "recognised".
  void Record(const TSchemaFile &file, bool recognised);

  // The largest N such that 1 … N are all among the numbers.
  static int VersionOf(const QList<TRecordedFile> &files);

 private:
  TDbConnection &m_db;
};
