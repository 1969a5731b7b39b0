/*
 * Brings a database to the program's files over its own session, and reports what the database
 * has. Status only reads: the server check, the record, a recognition when nothing is recorded,
 * the pending files and the claim. Upgrade checks the server, then bounds the lock wait and makes
 * the engine's tables. It takes the claim, refuses changed files and records a pre-record
 * database's present files, then lets ApplyFiles run the rest in the files' order. ForeignTables
 * compares the database's tables with those the files' statements make.
 */
#include "data/schemaupgrade.h"

#include <QSet>

#include "core/runlog.h"
#include "data/schemaapplier.h"
#include "data/schemaobjects.h"
#include "data/serverversion.h"
#include "data/sqlsplitter.h"
#include "data/transactionquery.h"

namespace {

// The engine's own tables: no db/app file makes them.
const QStringList kEngineTables = {QStringLiteral("schema_files"),
                                   QStringLiteral("schema_upgrade_claim")};

// The arguments are the recorded name, the program's file name, and the first 12 hex digits of the
// recorded checksum and of the program's checksum.
const QString kChanged = QStringLiteral(
    "数据库记录的文件%1与本程序所带的文件%2内容不同（校验和%3，本程序%4），不能升级。"
    "数据库是用另一个版本的文件建立的：请查明原因（已经发布的文件不能修改）");
const QString kStopped = QStringLiteral("数据库升级停止：%1。%2，数据库的版本现在是%3");
const QString kDoneBefore = QStringLiteral("本次升级在它之前完成的文件：%1");
const QString kNoneBefore = QStringLiteral("本次升级在它之前没有完成任何文件");

// The version for a message about a failure: the session may be the
// thing that failed.
QString VersionText(TSchemaRecord &record) {
  // A failing Read is caught so that the message of the original failure is still built and
  // thrown.
  try {
    return QString::number(TSchemaRecord::VersionOf(record.Read()));
  } catch (const EKorvaneError &) {
    return QStringLiteral("未知（无法读取schema_files）");
  }
}

TFileObjects ObjectsOf(const TSchemaFile &file) {
  return ObjectsOfStatements(TSqlSplitter(QString::fromUtf8(file.text)).Statements());
}

}  // namespace

TSchemaUpgrade::TSchemaUpgrade(const TConnectionSettings &appDb, QList<TSchemaFile> files)
    : m_db(EngineSettings(appDb)), m_files(std::move(files)) {}

TConnectionSettings TSchemaUpgrade::EngineSettings(TConnectionSettings appDb) {
  appDb.readTimeoutSeconds = kStatementSeconds;
  appDb.lockWaitSeconds = kLockWaitSeconds;
  return appDb;
}

QString TSchemaUpgrade::ServerVersion() {
  TTransactionQuery q(m_db);
  q.SetSQL(QStringLiteral("select version() as v"));
  q.Open();
  return q.AsString("v");
}

void TSchemaUpgrade::CheckServer() {
  const QString refusal = ServerRefusal(ServerVersion());
  if (!refusal.isEmpty()) throw ESchemaRefused(refusal);
}

TSchemaStatus TSchemaUpgrade::Status() {
  TSchemaStatus status;
  status.serverVersion = ServerVersion();
  status.serverRefusal = ServerRefusal(status.serverVersion);
  // When the server is refused, the status ends here and every other field keeps its default.
  if (!status.serverRefusal.isEmpty()) return status;
  TSchemaRecord record(m_db);
  status.recordExists = record.Exists();
  status.recorded = record.Read();
  status.changed = ChangedFiles(status.recorded);
  QSet<int> have;
  for (const TRecordedFile &file : status.recorded) {
    have.insert(file.number);
    if (file.number > m_files.size()) status.unknown.append(file);
  }
  // Only an empty record is recognised. Its present files count as had, so they are not pending,
  // but databaseVersion stays 0 because it comes from the record alone. For example, with 5 files
  // and presentFiles 3, files 4 and 5 are pending and the version is 0.
  if (status.recorded.isEmpty()) {
    const TSchemaSnapshot snapshot = TSchemaSnapshot::Read(m_db);
    status.preRecord = HasApplicationTables(snapshot);
    if (status.preRecord) status.recognition = RecogniseFiles(snapshot, m_files);
    for (int n = 1; n <= status.recognition.presentFiles; ++n) have.insert(n);
  }
  status.databaseVersion = TSchemaRecord::VersionOf(status.recorded);
  for (const TSchemaFile &file : m_files)
    if (!have.contains(file.number)) status.pending.append(file);
  // The claim is read only when the record table exists; Upgrade makes that table before the claim
  // table.
  if (status.recordExists) {
    try {
      status.claimed = TSchemaClaim::ReadHolder(m_db, status.holder);
    } catch (const ESqlError &) {
      // No claim table yet: no upgrade has ever claimed the database.
    }
  }
  return status;
}

QStringList TSchemaUpgrade::Upgrade(const TClaimOptions &options, const TUpgradeListener &listener) {
  CheckServer();
  // This is set on the session directly, so a DDL statement waiting for a metadata lock gives up
  // after kLockWaitSeconds.
  m_db.FreeLink().ExecDirect(
      QByteArray("SET SESSION lock_wait_timeout = ") + QByteArray::number(kLockWaitSeconds));
  TSchemaRecord record(m_db);
  record.Create();
  TSchemaClaim::CreateTable(m_db);

  TSchemaClaim claim(m_db, options);
  claim.Take([&listener](const TClaimHolder &holder) {
    if (!listener) return;
    TUpgradeEvent event;
    event.kind = TUpgradeEvent::Waiting;
    event.holder = holder;
    listener(event);
  });
  // The record is read once the claim is held. Any changed file refuses the upgrade before a file
  // runs, with one message line per file.
  const QList<TRecordedFile> recorded = record.Read();
  const QStringList changed = ChangedFiles(recorded);
  if (!changed.isEmpty()) throw ESchemaRefused(changed.join(QLatin1Char('\n')));

  QSet<int> have;
  for (const TRecordedFile &file : recorded) have.insert(file.number);
  QSet<int> again;
  // Only an empty record is recognised. The record is then read again so that the recognised rows
  // count as had.
  if (recorded.isEmpty()) {
    again = RecordRecognised(record, listener);
    for (const TRecordedFile &file : record.Read()) have.insert(file.number);
  }
  QStringList done;
  ApplyFiles(claim, record, have, again, listener, done);
  claim.Release();
  return done;
}

// Runs, in order, each of the program's files that is not recorded or is marked to run again. A
// file is recorded only after Apply returns, so a failing file stays unrecorded and stays pending,
// and the files after it do not run.
void TSchemaUpgrade::ApplyFiles(TSchemaClaim &claim, TSchemaRecord &record, const QSet<int> &recorded,
                                const QSet<int> &again, const TUpgradeListener &listener,
                                QStringList &done) {
  for (const TSchemaFile &file : m_files) {
    const bool runAgain = again.contains(file.number);
    if (recorded.contains(file.number) && !runAgain) continue;
    try {
      TSchemaApplier(m_db).Apply(file, [&claim] { claim.CheckHeld(); });
      record.Record(file, false);
    } catch (const EKorvaneError &e) {
      // The message names the files this run completed before the failing one, and the version
      // read after the failure.
      const QString before =
          done.isEmpty() ? kNoneBefore : kDoneBefore.arg(done.join(QStringLiteral("、")));
      const QString message =
          kStopped.arg(e.Message(), before, VersionText(record));
      LogError(message);
      throw ESchemaFileFailed(message, file.name);
    }
    done.append(file.name);
    if (!listener) continue;
    TUpgradeEvent event;
    event.kind = TUpgradeEvent::FileDone;
    event.fileName = file.name;
    event.again = runAgain;
    listener(event);
  }
}

// Pairs each recorded row with the program's file of the same number. A recorded number the
// program does not carry is not compared.
QStringList TSchemaUpgrade::ChangedFiles(const QList<TRecordedFile> &recorded) const {
  QStringList changed;
  for (const TRecordedFile &had : recorded) {
    for (const TSchemaFile &file : m_files) {
      if (file.number != had.number || file.Checksum() == had.checksum) continue;
      changed.append(kChanged.arg(had.name, file.name, had.checksum.left(12), file.Checksum().left(12)));
    }
  }
  return changed;
}

bool TSchemaUpgrade::HasApplicationTables(const TSchemaSnapshot &snapshot) const {
  for (const QString &table : snapshot.Tables())
    if (!kEngineTables.contains(table)) return true;
  return false;
}

// Our tables are the engine's tables plus every table a file's statements make, in lower case; the
// database's other tables are returned sorted.
QStringList TSchemaUpgrade::ForeignTables() {
  QSet<QString> ours(kEngineTables.begin(), kEngineTables.end());
  for (const TSchemaFile &file : m_files) {
    const TFileObjects objects = ObjectsOf(file);
    for (const TSchemaObject &object : objects.objects)
      if (object.kind == TSchemaObject::Table) ours.insert(object.name.toLower());
  }
  const TSchemaSnapshot snapshot = TSchemaSnapshot::Read(m_db);
  QStringList foreign;
  for (const QString &table : snapshot.Tables())
    if (!ours.contains(table)) foreign.append(table);
  foreign.sort();
  return foreign;
}

// A database made before the record: the files found are recorded as
// recognised. Returns those to run again (routines, triggers, rows).
QSet<int> TSchemaUpgrade::RecordRecognised(TSchemaRecord &record, const TUpgradeListener &listener) {
  const TSchemaSnapshot snapshot = TSchemaSnapshot::Read(m_db);
  // A database with no tables but the engine's is new: nothing is recorded and every file runs.
  if (!HasApplicationTables(snapshot)) return {};
  const TRecognition recognition = RecogniseFiles(snapshot, m_files);
  QSet<int> again;
  for (const TSchemaFile &file : m_files) {
    // Stops at the first file past the present run. With presentFiles 2 and files 1 to 4, files 1
    // and 2 are recorded.
    if (file.number > recognition.presentFiles) break;
    record.Record(file, true);
    if (ObjectsOf(file).runAgain) again.insert(file.number);
  }
  LogInfo(QStringLiteral("数据库没有升级记录：识别出已有文件1至%1").arg(recognition.presentFiles));
  if (listener) {
    TUpgradeEvent event;
    event.kind = TUpgradeEvent::Recognised;
    event.recognisedFiles = recognition.presentFiles;
    event.missing = recognition.missing;
    listener(event);
  }
  return again;
}
