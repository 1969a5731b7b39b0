#pragma once
// TSchemaUpgrade: brings the application database to the program's db/app
// files, the one way every database is made: db-upgrade and db-init of
// korvane-cli, and the test databases. In order:
//   1. the server must be a MariaDB the files can run on (data/serverversion.h);
//   2. the engine's own tables, schema_files and schema_upgrade_claim, are
//      made when missing;
//   3. the claim is taken (data/schemaclaim.h);
//   4. a recorded file whose text is not the program's refuses the upgrade
//      by name (the database had another text than the one this program
//      would apply after it);
//   5. a database without any record but with application tables is
//      recognised from its objects (data/schemarecognition.h) and the files
//      present recorded; of those, the files that make routines or triggers
//      or write rows run again, so routine bodies are this program's;
//   6. every file not recorded runs, in order, and is recorded as soon as it
//      completed; a failing statement stops the upgrade.
// The claim is released at the end, also after a failure.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "data/connectionsettings.h"
#include "data/dbconnection.h"
#include "data/schemaclaim.h"
#include "data/schemafiles.h"
#include "data/schemarecognition.h"
#include "data/schemarecord.h"

// What the database has and what this program would do to it (db-status).
struct TSchemaStatus {
  QString serverVersion;
  QString serverRefusal;  // empty when the server will do
  bool recordExists = false;
  QList<TRecordedFile> recorded;
  int databaseVersion = 0;
  QList<TSchemaFile> pending;      // the program's files the database lacks
  QStringList changed;             // recorded files whose text is not the program's
  QList<TRecordedFile> unknown;    // recorded files of a newer program
  bool preRecord = false;          // application tables but no record
  TRecognition recognition;        // of a pre-record database
  bool claimed = false;            // an upgrade holds the claim now
  TClaimHolder holder;

  bool Refused() const { return !serverRefusal.isEmpty() || !changed.isEmpty(); }
  bool UpToDate() const { return !Refused() && pending.isEmpty() && !preRecord; }
};

struct TUpgradeEvent {
  enum Kind { Waiting, Recognised, FileDone };
  Kind kind = FileDone;
  TClaimHolder holder;        // Waiting
  int recognisedFiles = 0;    // Recognised: files 1 … n were there
  QStringList missing;        // Recognised: what file n + 1 lacked
  QString fileName;           // FileDone
  bool again = false;         // FileDone: a recognised file run again
};
using TUpgradeListener = std::function<void(const TUpgradeEvent &)>;

class TSchemaUpgrade {
 public:
  // appDb: the application database's settings; the engine opens its own
  // session with longer bounds (EngineSettings).
  explicit TSchemaUpgrade(const TConnectionSettings &appDb,
                          QList<TSchemaFile> files = ProgramSchemaFiles());

  // A statement of a file may run long (a key added to a big table), and a
  // DDL statement that waits for a terminal's transaction waits a bounded
  // time for its metadata lock rather than holding every terminal behind it.
  static constexpr int kStatementSeconds = 3600;
  static constexpr int kLockWaitSeconds = 60;
  static TConnectionSettings EngineSettings(TConnectionSettings appDb);

  // Reads only: writes nothing, takes no claim.
  TSchemaStatus Status();
  // Applies what is pending (see above); returns the names of the files it
  // ran. Throws ESchemaRefused (nothing done), ESchemaFileFailed (the files
  // before the failing one done), ESqlError.
  QStringList Upgrade(const TClaimOptions &options, const TUpgradeListener &listener = {});

  // Tables of the database that neither the files nor the engine make.
  QStringList ForeignTables();
  TDbConnection &Connection() { return m_db; }
  const QList<TSchemaFile> &Files() const { return m_files; }

 private:
  QString ServerVersion();
  void CheckServer();
  QStringList ChangedFiles(const QList<TRecordedFile> &recorded) const;
  bool HasApplicationTables(const TSchemaSnapshot &snapshot) const;
  QSet<int> RecordRecognised(TSchemaRecord &record, const TUpgradeListener &listener);
  void ApplyFiles(TSchemaClaim &claim, TSchemaRecord &record, const QSet<int> &recorded,
                  const QSet<int> &again, const TUpgradeListener &listener, QStringList &done);

  TDbConnection m_db;
  QList<TSchemaFile> m_files;
};
