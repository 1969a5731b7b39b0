/*
 * Moves a terminal to the program stored in the database, and lets an administrator store one.
 * UpdateOffered decides whether the stored head is offered. DownloadProgram checks its signed
 * manifest, downloads the archive and extracts it, InstallAndRestart hands over to the installer,
 * and the program started next calls ConfirmStarted. Two sets of AppConfig keys carry state
 * between these steps and across runs: the pending program, written before the installer starts
 * and cleared by ConfirmStarted, and one refused program, which UpdateOffered no longer offers.
 * UploadProgram zips, hashes and signs the running program and stores it.
 */
#include "data/selfupdate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/appconfig.h"
#include "core/identity.h"
#include "core/runlog.h"
#include "core/version.h"
#include "data/connectionsettings.h"
#include "data/dm.h"
#include "data/programarchive.h"
#include "data/updateinstaller.h"
#include "data/updatekeys.h"
#include "data/updatemanifest.h"
#include "data/updaterefusal.h"

namespace {
// One refused program is remembered by its version, SHA-256 and signature; a later refusal
// overwrites it.
const QString RefusedVersionKey = QStringLiteral("UPDATE_REFUSED_VERSION");
const QString RefusedShaKey = QStringLiteral("UPDATE_REFUSED_SHA256");
const QString RefusedSignatureKey = QStringLiteral("UPDATE_REFUSED_SIGNATURE");
// The program being installed, from InstallAndRestart until the next start confirms or refuses it.
const QString PendingVersionKey = QStringLiteral("UPDATE_PENDING_VERSION");
const QString PendingShaKey = QStringLiteral("UPDATE_PENDING_SHA256");
const QString PendingSignatureKey = QStringLiteral("UPDATE_PENDING_SIGNATURE");

const QString NoPublicKeyText = QStringLiteral("未配置升级公钥");
const QString NoSignatureText = QStringLiteral("缺少签名");
const QString BadSignatureText = QStringLiteral("签名无效");
const QString BadManifestText = QStringLiteral("清单格式错误");
const QString OtherApplicationText = QStringLiteral("不是本程序");
const QString OtherTargetText = QStringLiteral("目标系统不符");
const QString VersionMismatchText = QStringLiteral("版本号与清单不符");
const QString NotNewerText = QStringLiteral("版本不比当前版本新");
const QString NothingStoredText = QStringLiteral("数据库中没有程序");
const QString SizeMismatchText = QStringLiteral("文件大小与清单不符");
const QString ShaMismatchText = QStringLiteral("SHA-256校验值与清单不符");
const QString RefusedLogText = QStringLiteral("升级失败：%1，继续使用当前版本（版本 %2）");
const QString RolledBackLogText = QStringLiteral("新版本 %1 未能启动，已恢复当前版本");
const QString StartedLogText = QStringLiteral("已升级到版本 %1");
const QString MarkerFailedText = QStringLiteral("无法写入文件 \"%1\": %2");
const QString KeyMismatchText =
    QStringLiteral("签名私钥与本机配置的升级公钥不符，使用此公钥的终端会拒绝该程序");
const QString UpgradeDatabaseFirstText =
    QStringLiteral("请先升级数据库：程序需要数据库版本 %1，数据库现为版本 %2（korvane-cli db-upgrade）");
const QString WaitsForDatabaseText =
    QStringLiteral("新版本 %1 需要数据库版本 %2，数据库现为版本 %3，请管理员先升级数据库");
const QString NotNewerUploadText =
    QStringLiteral("要上传的版本 %1 不比数据库中的版本 %2 新，只能上传更新的版本");

// Empty when the manifest does not parse; the signature is not checked here.
QByteArray manifestSha(const TStoredProgramHead &head) {
  const auto manifest = TUpdateManifest::Parse(head.manifest);
  return manifest ? manifest->sha256Hex : QByteArray();
}

// An empty program writes empty values, which clears the set.
void saveProgram(const QString &versionKey, const QString &shaKey, const QString &signatureKey,
                 const TRefusedProgram &program) {
  AppConfig().SetValue(versionKey, program.version);
  AppConfig().SetValue(shaKey, QString::fromLatin1(program.sha256Hex));
  AppConfig().SetValue(signatureKey, QString::fromLatin1(program.signatureHex));
  AppConfig().Save();
}

// Removes the file when the scope ends, whatever happened.
struct TRemoveFile {
  QString path;
  ~TRemoveFile() { QFile::remove(path); }
};
}  // namespace

// Compares the texts character by character, case-sensitively. A stored "1.3" against a running
// "1.2" is newer; equal texts are not; an empty stored version never is.
bool IsNewerVersion(const QString &stored, const QString &running) {
  return !stored.isEmpty() && QString::compare(running, stored, Qt::CaseSensitive) < 0;
}

// All paths sit beside the program. For "/x/app.exe" they are: upload "/x/app.zip", download
// "/x/app.newer.zip", new program "/x/app.newer.exe", previous "/x/app.exe.previous" and marker
// "/x/app.exe.started". Without a suffix the new program is "/x/app.newer".
TUpdatePaths::TUpdatePaths(const QString &programPath) : program(programPath) {
  const QFileInfo info(programPath);
  const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  uploadArchive = base + QStringLiteral(".zip");
  downloadArchive = base + QStringLiteral(".newer.zip");
  newProgram = base + QStringLiteral(".newer") + suffix;
  previous = programPath + QStringLiteral(".previous");
  startedMarker = programPath + QStringLiteral(".started");
}

// Returns the three values that identify a stored program, as used by IsRefused and the pending
// keys.
TRefusedProgram TRefusedProgram::Of(const TStoredProgramHead &head) {
  return {head.version, manifestSha(head), head.signature.toHex()};
}

TSelfUpdate::TSelfUpdate()
    : TSelfUpdate(QCoreApplication::applicationFilePath(), AppVersionText(),
                  ParseUpdatePublicKey(TDeploymentSettings::Current().updatePublicKey)) {}

TSelfUpdate::TSelfUpdate(QString programPath, QString versionText, QByteArray publicKey,
                         int neededSchema)
    : m_paths(programPath),
      m_version(std::move(versionText)),
      m_publicKey(std::move(publicKey)),
      m_store(ApplicationName, QString::fromLatin1(BuildTarget)),
      m_neededSchema(neededSchema) {}

// The held-back text is cleared first. It is set only when the stored program is newer and not
// refused but needs a newer database, so the caller can show why nothing is offered.
bool TSelfUpdate::UpdateOffered() {
  m_heldBack.clear();
  if (!HasPublicKey()) return false;
  const TStoredProgramHead head = m_store.ReadHead();
  if (!IsNewerVersion(head.version, m_version) || IsRefused(TRefusedProgram::Of(head)))
    return false;
  m_heldBack = SchemaHoldBack(head);
  return m_heldBack.isEmpty();
}

QString TSelfUpdate::SchemaHoldBack(const TStoredProgramHead &head) const {
  // This program started only on a database at least as new as it needs,
  // and databases only grow: the version is read only when the stored
  // program needs more than this one.
  if (head.neededSchema <= m_neededSchema) return {};
  // For example, if this program needs 7 and the stored one needs 9, a database at 8 gives the
  // message and a database at 9 gives none.
  const int database = DatabaseSchemaVersion(fmDM().AppDB());
  if (head.neededSchema <= database) return {};
  return WaitsForDatabaseText.arg(head.version).arg(head.neededSchema).arg(database);
}

void TSelfUpdate::CheckServerVersion() { fmDM().NewVersionAvailable = UpdateOffered(); }

// The signature is verified over the manifest bytes before they are parsed. The signed fields must
// then match this build's application and target and the head's version, so the head's unsigned
// version cannot differ from the signed one.
void TSelfUpdate::CheckHead(const TStoredProgramHead &head, TUpdateManifest &manifest) const {
  if (head.version.isEmpty()) throw EUpdateRefused(NothingStoredText);
  if (head.manifest.isEmpty() || head.signature.isEmpty()) throw EUpdateRefused(NoSignatureText);
  if (!VerifyUpdate(head.manifest, head.signature, m_publicKey))
    throw EUpdateRefused(BadSignatureText);
  const auto parsed = TUpdateManifest::Parse(head.manifest);
  if (!parsed) throw EUpdateRefused(BadManifestText);
  manifest = *parsed;
  if (manifest.application != ApplicationName) throw EUpdateRefused(OtherApplicationText);
  if (manifest.target != QLatin1String(BuildTarget)) throw EUpdateRefused(OtherTargetText);
  if (manifest.version != head.version) throw EUpdateRefused(VersionMismatchText);
  // No rollback, not even to an older build that was signed correctly.
  if (!IsNewerVersion(manifest.version, m_version)) throw EUpdateRefused(NotNewerText);
}

// The download archive is removed on every exit. The head is read and checked, and its archive
// downloaded, in one transaction. Size and SHA-256 are compared with the signed manifest after the
// commit, and only then is the program file extracted.
QString TSelfUpdate::DownloadProgram(const TUpdateProgress &progress) {
  TRemoveFile archive{m_paths.downloadArchive};
  // Not a refusal of the stored program: it is checked once a key is set.
  if (!HasPublicKey()) throw EKorvaneError(NoPublicKeyText);
  TStoredProgramHead head;
  try {
    auto transaction = fmDM().NewTransaction(fmDM().AppDB());
    head = m_store.ReadHead(transaction.get());
    TUpdateManifest manifest;
    CheckHead(head, manifest);
    // Not a refusal either: the program is taken once the database is upgraded.
    const QString heldBack = SchemaHoldBack(head);
    // A database that is too old throws a plain error, so the program is not remembered as refused
    // and can be offered once the database is upgraded.
    if (!heldBack.isEmpty()) throw EKorvaneError(heldBack);
    const TDownloadedArchive downloaded =
        m_store.Download(*transaction, m_paths.downloadArchive, manifest.archiveSize, progress);
    transaction->Commit();
    if (downloaded.size != manifest.archiveSize) throw EUpdateRefused(SizeMismatchText);
    if (downloaded.sha256Hex != manifest.sha256Hex) throw EUpdateRefused(ShaMismatchText);
    ExtractProgramFile(m_paths.downloadArchive, m_paths.newProgram);
    m_downloaded = TRefusedProgram::Of(head);
  } catch (const EUpdateRefused &refusal) {
    QFile::remove(m_paths.newProgram);
    LogError(RefusedLogText.arg(refusal.Message(), head.version));
    RememberRefused(TRefusedProgram::Of(head));
    throw;
  } catch (...) {
    QFile::remove(m_paths.newProgram);
    throw;
  }
  return m_paths.newProgram;
}

void TSelfUpdate::InstallAndRestart(const QString &newProgramPath, bool fullScreen) {
  // Saved now: the restored program must find it even if this one dies.
  saveProgram(PendingVersionKey, PendingShaKey, PendingSignatureKey, m_downloaded);
  // The marker is removed before its path goes to the installer, so any marker found there
  // afterwards was written by a later ConfirmStarted.
  QFile::remove(m_paths.startedMarker);
  TUpdateInstallRequest request;
  request.programPath = m_paths.program;
  request.newProgramPath = newProgramPath;
  request.previousPath = m_paths.previous;
  request.markerPath = m_paths.startedMarker;
  request.oldProcessId = QCoreApplication::applicationPid();
  request.fullScreen = fullScreen;
  try {
    StartUpdateInstaller(request);
  } catch (...) {
    saveProgram(PendingVersionKey, PendingShaKey, PendingSignatureKey, {});
    QFile::remove(newProgramPath);
    throw;
  }
}

// True from the install until ConfirmStarted clears the pending keys, and only while the running
// version is the one installed.
bool TSelfUpdate::BeingTriedOut() const {
  return AppConfig().GetValue(PendingVersionKey) == m_version;
}

QString TSelfUpdate::ConfirmStarted() {
  RemoveLeftOverInstaller();
  const QString pending = AppConfig().GetValue(PendingVersionKey);
  if (pending.isEmpty()) return {};
  // QSaveFile writes the version and process id to the marker in one step on commit; a failure is
  // only logged.
  QSaveFile marker(m_paths.startedMarker);
  if (!marker.open(QIODevice::WriteOnly) ||
      marker.write(m_version.toUtf8() + '\n' +
                   QByteArray::number(QCoreApplication::applicationPid()) + '\n') < 0 ||
      !marker.commit())
    LogError(MarkerFailedText.arg(m_paths.startedMarker, marker.errorString()));
  QString refused;
  // If the pending version is the one running, the new program started. If another version is
  // running, the pending one did not take over, so it is remembered as refused and its version is
  // returned. The pending keys are cleared in both cases.
  if (pending == m_version) {
    LogInfo(StartedLogText.arg(m_version));
  } else {
    refused = pending;
    LogError(RolledBackLogText.arg(pending));
    RememberRefused({pending, AppConfig().GetValue(PendingShaKey).toLatin1(),
                     AppConfig().GetValue(PendingSignatureKey).toLatin1()});
  }
  saveProgram(PendingVersionKey, PendingShaKey, PendingSignatureKey, {});
  return refused;
}

void TSelfUpdate::RememberRefused(const TRefusedProgram &program) {
  saveProgram(RefusedVersionKey, RefusedShaKey, RefusedSignatureKey, program);
}

// All three values must match, so the same version signed anew, with another signature, is not
// refused.
bool TSelfUpdate::IsRefused(const TRefusedProgram &program) const {
  return !program.version.isEmpty() && AppConfig().GetValue(RefusedVersionKey) == program.version &&
         AppConfig().GetValue(RefusedShaKey).toLatin1() == program.sha256Hex &&
         AppConfig().GetValue(RefusedSignatureKey).toLatin1() == program.signatureHex;
}

void TSelfUpdate::CheckUploadVersion(const TUpdateManifest &manifest,
                                     const TStoredProgramHead &stored) {
  // The same archive under the same version is the stored program signed
  // anew; anything else must be newer, or the terminals that installed the
  // stored one would never take it.
  const bool sameArchive =
      manifest.version == stored.version && manifest.sha256Hex == manifestSha(stored);
  // For example, with "1.2" stored, uploading "1.2" with the same archive checksum is allowed,
  // "1.2" with another checksum is refused, and "1.3" is allowed.
  if (!sameArchive && !IsNewerVersion(manifest.version, stored.version))
    throw EUploadRefused(NotNewerUploadText.arg(manifest.version, stored.version));
}

// Terminals would leave a program that needs a newer database alone until
// it is upgraded; the administrator is told now, and nothing is stored.
void TSelfUpdate::CheckUploadSchema() const {
  const int database = DatabaseSchemaVersion(fmDM().AppDB());
  if (m_neededSchema > database)
    throw EUploadRefused(UpgradeDatabaseFirstText.arg(m_neededSchema).arg(database));
}

void TSelfUpdate::UploadProgram(const QByteArray &secretKey, const TUpdateProgress &progress) {
  // Checked before the archive is made, so a refused upload writes nothing.
  CheckUploadSchema();
  TRemoveFile archive{m_paths.uploadArchive};
  ZipProgramFile(m_paths.program, m_paths.uploadArchive);
  QFile file(m_paths.uploadArchive);
  QCryptographicHash sha256(QCryptographicHash::Sha256);
  // The SHA-256 is taken over the zip archive, which is the bytes terminals download and compare.
  if (!file.open(QIODevice::ReadOnly) || !sha256.addData(&file))
    throw EKorvaneError(
        QStringLiteral("无法读取文件 \"%1\": %2").arg(file.fileName(), file.errorString()));
  TUpdateManifest manifest;
  manifest.application = ApplicationName;
  manifest.target = QString::fromLatin1(BuildTarget);
  manifest.version = m_version;
  manifest.archiveSize = file.size();
  manifest.sha256Hex = sha256.result().toHex();
  file.close();
  const QByteArray text = manifest.ToText();
  const QByteArray signature = SignUpdate(text, secretKey);
  // A key pair mixed up on the administrator's computer shows here, not as
  // a refusal on every terminal.
  if (HasPublicKey() && !VerifyUpdate(text, signature, m_publicKey))
    throw EUploadRefused(KeyMismatchText);
  const TStoredProgramHead upload{m_version, text, signature, m_neededSchema};
  // The version check runs inside Upload, against the stored head that Upload hands to it.
  m_store.Upload(m_paths.uploadArchive, upload, progress,
                 [&manifest](const TStoredProgramHead &stored) {
                   CheckUploadVersion(manifest, stored);
                 });
}
