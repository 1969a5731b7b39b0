/*
 * Keeps the schema_files record through TTransactionQuery on the connection it holds. Create makes
 * the table, Exists asks information_schema for it, Read returns its rows in file order and Record
 * adds one row per completed file, with the server filling in applied_at and db_account. VersionOf
 * turns the recorded numbers into the database's version.
 */
#include "data/schemarecord.h"

#include <QSet>

#include "core/identity.h"
#include "data/schemafiles.h"
#include "data/transactionquery.h"

namespace {

const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS schema_files ("
    " file_no    INT          NOT NULL,"
    " file_name  VARCHAR(200) NOT NULL,"
    " checksum   CHAR(64)     NOT NULL,"
    " applied_at DATETIME     NOT NULL,"
    " db_account VARCHAR(300) NOT NULL,"
    " os_user    VARCHAR(100) NOT NULL,"
    " computer   VARCHAR(100) NOT NULL DEFAULT '',"
    " recognised TINYINT      NOT NULL DEFAULT 0,"
    " PRIMARY KEY (file_no)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci");
const QString kExists = QStringLiteral(
    "select count(*) as n from information_schema.TABLES "
    "where TABLE_SCHEMA = database() and TABLE_NAME = 'schema_files'");
const QString kRead = QStringLiteral(
    "select file_no, file_name, checksum, applied_at, db_account, os_user, computer, recognised "
    "from schema_files order by file_no");
// On a duplicate file_no the update sets the column to itself, so the first row written for a
// number stays as it was, including its time and recognised flag.
const QString kRecord = QStringLiteral(
    "insert into schema_files (file_no, file_name, checksum, applied_at, db_account, "
    "os_user, computer, recognised) values (:file_no, :file_name, :checksum, now(), "
    "current_user(), :os_user, :computer, :recognised) "
    "on duplicate key update file_no = file_no");

// The server's error for a table that does not exist; Read treats it as an empty record.
constexpr int kNoSuchTable = 1146;

}  // namespace

void TSchemaRecord::Create() {
  TTransactionQuery q(m_db);
  q.SetSQL(kCreate);
  q.ExecSQL();
}

bool TSchemaRecord::Exists() {
  TTransactionQuery q(m_db);
  q.SetSQL(kExists);
  q.Open();
  return q.AsInt("n") > 0;
}

QList<TRecordedFile> TSchemaRecord::Read() {
  QList<TRecordedFile> files;
  TTransactionQuery q(m_db);
  q.SetSQL(kRead);
  try {
    q.Open();
  } catch (const ESqlError &e) {
    // Only the missing table means an empty record; any other error reaches the caller.
    if (e.Code() == kNoSuchTable) return files;
    throw;
  }
  for (; !q.Eof(); q.Next()) {
    TRecordedFile f;
    f.number = int(q.AsInt("file_no"));
    f.name = q.AsString("file_name");
    f.checksum = q.AsString("checksum");
    f.appliedAt = q.AsDateTime("applied_at");
    f.dbAccount = q.AsString("db_account");
    f.osUser = q.AsString("os_user");
    f.computer = q.AsString("computer");
    f.recognised = q.AsInt("recognised") != 0;
    files.append(f);
  }
  return files;
}

void TSchemaRecord::Record(const TSchemaFile &file, bool recognised) {
  TTransactionQuery q(m_db);
  q.SetSQL(kRecord);
  q.SetInt("file_no", file.number);
  q.SetText("file_name", file.name);
  q.SetText("checksum", file.Checksum());
  q.SetText("os_user", OsUserName());
  q.SetText("computer", ComputerName());
  q.SetInt("recognised", recognised ? 1 : 0);
  q.ExecSQL();
}

// Counts up from 1 while the next number is there. With numbers 1, 2 and 4 the result is 2; with 2
// and 3 it is 0; an empty list gives 0. Duplicates collapse in the set.
int TSchemaRecord::VersionOf(const QList<TRecordedFile> &files) {
  QSet<int> numbers;
  for (const TRecordedFile &f : files) numbers.insert(f.number);
  int version = 0;
  while (numbers.contains(version + 1)) ++version;
  return version;
}
