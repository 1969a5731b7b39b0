#pragma once
// The program as stored in the application database: table
// desktop_app_files, one row per chunk of its zip archive (65535 bytes each,
// the last one holds the rest), chunk 0 also carrying the signed manifest.
// One program is (app_name "Korvane软件", target_OS = the build target).
// Upload and download each run in one transaction of their own; the
// download streams one row at a time, so memory stays at one chunk.
#include <QByteArray>
#include <QString>
#include <functional>

class TTransaction;

inline constexpr qint64 ProgramChunkSize = 65535;
// Called with 0 ... 100 as the work proceeds.
using TUpdateProgress = std::function<void(int percent)>;

// Row 0 of the stored program; all empty when nothing is stored.
struct TStoredProgramHead {
  QString version;
  QByteArray manifest;   // NULL (empty) when uploaded by an older program
  QByteArray signature;  // likewise
  // The database version the program needs; 0 when the uploader did not
  // record one (an older program).
  int neededSchema = 0;
};

// What came down: the archive's size and SHA-256 (lower-case hex).
struct TDownloadedArchive {
  qint64 size = 0;
  QByteArray sha256Hex;
};

class TProgramStore {
 public:
  // The stored program of this application and target.
  TProgramStore(QString appName, QString target);

  // app_ver of chunk 0, or empty when nothing is stored.
  QString ServerAppVersion() const;
  // lock: "for update", so no other upload replaces it before the
  // transaction ends.
  TStoredProgramHead ReadHead(TTransaction *transaction = nullptr, bool lock = false) const;

  // Replaces the stored program by the archive's chunks in one transaction;
  // chunk 0 carries head's manifest, signature and needed schema. accept (when given) sees the
  // stored program's row 0, locked until the end, and may throw to keep it.
  // On any failure the transaction is rolled back and the stored program
  // stays as it was.
  using TAcceptStored = std::function<void(const TStoredProgramHead &stored)>;
  void Upload(const QString &archivePath, const TStoredProgramHead &head,
              const TUpdateProgress &progress, const TAcceptStored &accept = {}) const;

  // Streams the chunks in part_no order into archivePath (replaced) inside
  // the given transaction, hashing as it goes. Stops with EUpdateRefused when
  // the chunks do not run 0 ... n-1 or the bytes pass maxSize.
  TDownloadedArchive Download(TTransaction &transaction, const QString &archivePath, qint64 maxSize,
                              const TUpdateProgress &progress) const;

 private:
  QString m_appName;
  QString m_target;
};
