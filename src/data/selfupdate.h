#pragma once
// TSelfUpdate: the program's update through the application database,
// without widgets (the caller shows progress through a callback and the
// messages itself).
//
// Version rules: a version text is the build's time stamp (plus " DEBUG" in
// a debug build); a stored program is newer when its text is not empty and
// compares greater, ordinally, than the running one.
//
// Before anything is unpacked a download is checked, in this order: the
// manifest's signature against the deployment's public key; the manifest's
// application and target against our own; its version newer than ours (and
// equal to the stored app_ver); the chunks running 0 ... n-1; the archive's
// size and SHA-256 against the manifest; then the archive's first entry (a
// plain name, at most MaxProgramSize). A refusal removes the downloaded
// files, leaves the running program alone and is remembered in the
// configuration (version, SHA-256 and signature of the stored program), so
// the terminal stays quiet about that program until another one is stored;
// the same archive signed again (e.g. with the right key) counts as another.
//
// An upload is refused before anything is stored when its signature would
// not pass this computer's own public key (when one is set), when its
// version is older than the stored one, or equal to it for another archive
// (the same archive may be stored again: that is how it is signed anew),
// and when the program needs a newer database than the one it goes into.
//
// Database versions: an upload records the database version its program
// needs beside the signed manifest (row 0's needed_schema; the manifest's
// lines stay as they are). A terminal leaves a stored program that needs
// more than the database has where it is: not offered, not downloaded and
// not remembered as refused, so it is taken once the database is upgraded.
//
// Installing: the running program records the version it is installing
// ("pending") and starts the installer (updateinstaller.h: a script on
// Linux, the swap program on Windows), which waits for this process to end, keeps the old file as "<name>.previous", puts the new
// file in place and starts it with "--skip-upgrade". The new program writes
// "<name>.started" once its main window is up; without that marker within
// 30 s the installer restores the previous program, which then finds the
// pending version is not its own and records it as refused.
#include <QByteArray>
#include <QString>

#include "data/programstore.h"
#include "data/schemaversion.h"

// Is stored newer than running? (non-empty and ordinally greater)
bool IsNewerVersion(const QString &stored, const QString &running);

// Files derived from the program file's path <dir>/<base>[.exe].
struct TUpdatePaths {
  explicit TUpdatePaths(const QString &programPath);
  QString program;
  QString uploadArchive;    // <dir>/<base>.zip
  QString downloadArchive;  // <dir>/<base>.newer.zip
  QString newProgram;       // <dir>/<base>.newer[.exe]
  QString previous;         // <dir>/<name>.previous
  QString startedMarker;    // <dir>/<name>.started
};

// A stored program as the refusal memory tells it apart.
struct TRefusedProgram {
  QString version;
  QByteArray sha256Hex;     // from the (unchecked) manifest; empty without one
  QByteArray signatureHex;  // empty without a signature
  static TRefusedProgram Of(const TStoredProgramHead &head);
};

class TSelfUpdate {
 public:
  // The running program: its file, version text and the deployment's public key.
  TSelfUpdate();
  // Tests and the upload of another program file; neededSchema is the
  // database version that program needs.
  TSelfUpdate(QString programPath, QString versionText, QByteArray publicKey,
              int neededSchema = ProgramSchemaVersion());

  const TUpdatePaths &Paths() const { return m_paths; }
  QString VersionText() const { return m_version; }
  bool HasPublicKey() const { return !m_publicKey.isEmpty(); }
  const TProgramStore &Store() const { return m_store; }

  // The stored program is newer, may be checked with our key, has not
  // been refused before and does not need a newer database than there is.
  // Reads row 0 of the stored program (and the database's version when the
  // stored program needs more than this one).
  bool UpdateOffered();
  // Why the last UpdateOffered() left a newer program alone because of the
  // database's version ("" when it did not).
  QString HeldBackText() const { return m_heldBack; }
  // The keep-alive's version check: fmDM().NewVersionAvailable := UpdateOffered().
  void CheckServerVersion();

  // Downloads, checks and unpacks the stored program; returns the new
  // program's path. Throws EUpdateRefused (after remembering the refusal)
  // or the SQL/file error; the downloaded files are gone either way.
  QString DownloadProgram(const TUpdateProgress &progress);
  // Records the downloaded version as pending and starts the installer; the caller then
  // ends the program. Throws EKorvaneError when the installer cannot start.
  void InstallAndRestart(const QString &newProgramPath, bool fullScreen);

  // Zips the program file, signs its manifest with secretKey and stores it
  // (the check against debug builds is the caller's). Throws EUploadRefused
  // for the refusals above. The upload archive is removed afterwards, also
  // after a failure.
  void UploadProgram(const QByteArray &secretKey, const TUpdateProgress &progress);

  // This run is the program the installer is trying out (the pending
  // version is ours): it must prove it can work before ConfirmStarted.
  bool BeingTriedOut() const;
  // At start, once the main window is up: removes a swap program an earlier
  // update left behind; when an update was pending, write
  // the started marker; the pending version is ours (success) or not
  // (rolled back: remembered as refused). Returns the refused version, or
  // empty.
  QString ConfirmStarted();

  // The refusal memory in the configuration: one program, told apart by
  // its version, archive SHA-256 and signature.
  void RememberRefused(const TRefusedProgram &program);
  bool IsRefused(const TRefusedProgram &program) const;

 private:
  void CheckHead(const TStoredProgramHead &head, struct TUpdateManifest &manifest) const;
  static void CheckUploadVersion(const struct TUpdateManifest &manifest,
                                 const TStoredProgramHead &stored);
  void CheckUploadSchema() const;
  // The held-back text for head, or "" when the database is new enough.
  QString SchemaHoldBack(const TStoredProgramHead &head) const;

  TUpdatePaths m_paths;
  QString m_version;
  QByteArray m_publicKey;
  TProgramStore m_store;
  int m_neededSchema;
  QString m_heldBack;
  // The program DownloadProgram unpacked last.
  TRefusedProgram m_downloaded;
};
