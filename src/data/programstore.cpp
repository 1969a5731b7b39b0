/*
 * Stores a zipped program in the application table desktop_app_files as numbered rows for each
 * application name and target system. Only part 0 also holds the manifest, signature and needed
 * schema. ReadHead reads those from part 0, optionally locking the row inside a caller's
 * transaction. Upload replaces every row of the pair in one transaction, after an optional accept
 * callback has seen the locked head, and throws to refuse. Download streams the parts in order
 * into a file within the caller's transaction, refusing gaps and oversize data, and returns the
 * byte count and SHA-256 of what it wrote.
 */
#include "data/programstore.h"

#include <QCryptographicHash>
#include <QFile>

#include "data/dm.h"
#include "data/updaterefusal.h"

namespace {
const QString HeadSql = QStringLiteral(
    "select app_ver, manifest, signature, needed_schema from desktop_app_files"
    " where app_name=:APP_NAME and target_OS=:TARGET_OS and part_no=0");
const QString DeleteSql = QStringLiteral(
    "delete from desktop_app_files where app_name=:APP_NAME and target_OS=:TARGET_OS");
const QString InsertSql = QStringLiteral(
    "insert into desktop_app_files(app_name, target_OS, app_ver, part_no, file_data, manifest, "
    "signature, needed_schema)"
    " values(:APP_NAME, :TARGET_OS, :APP_VER, :PART_NO, UNHEX(:FILE_DATA), :MANIFEST, :SIGNATURE,"
    " :NEEDED_SCHEMA)");
const QString CountSql = QStringLiteral(
    "select count(*) from desktop_app_files where app_name=:APP_NAME and target_OS=:TARGET_OS");
const QString ChunksSql = QStringLiteral(
    "select part_no, file_data from desktop_app_files"
    " where app_name=:APP_NAME and target_OS=:TARGET_OS order by part_no");
const QString FileOpenText = QStringLiteral("无法打开文件 \"%1\": %2");
const QString FileReadText = QStringLiteral("无法读取文件 \"%1\": %2");
const QString FileWriteText = QStringLiteral("无法写入文件 \"%1\": %2");
const QString ChunkGapText = QStringLiteral("程序数据块不连续");
const QString TooLargeText = QStringLiteral("程序数据超过清单所列大小");

// Integer percentage; no known total counts as finished. Example: 3 of 8 gives 300 / 8 = 37.
int percent(qint64 done, qint64 total) { return total <= 0 ? 100 : int(done * 100 / total); }
}  // namespace

TProgramStore::TProgramStore(QString appName, QString target)
    : m_appName(std::move(appName)), m_target(std::move(target)) {}

// With no part 0 row, the head keeps its defaults, so the version is empty.
QString TProgramStore::ServerAppVersion() const { return ReadHead().version; }

TStoredProgramHead TProgramStore::ReadHead(TTransaction *transaction, bool lock) const {
  auto query = fmDM().NewAppQuery(transaction);
  // With a transaction, FOR UPDATE holds part 0's row until commit or rollback, so a second
  // upload's locked ReadHead waits for the first to finish.
  query->SetSQL(lock ? HeadSql + QStringLiteral(" for update") : HeadSql);
  query->SetText("APP_NAME", m_appName);
  query->SetText("TARGET_OS", m_target);
  query->Open();
  TStoredProgramHead head;
  if (!query->Eof()) {
    head.version = query->AsString(0);
    head.manifest = query->AsBlob(1);
    head.signature = query->AsBlob(2);
    // A NULL needed_schema reads as 0, matching Upload, which stores a value of 0 or less as NULL.
    head.neededSchema = query->IsNull(3) ? 0 : int(query->AsInt(3));
  }
  query->Close();
  return head;
}

void TProgramStore::Upload(const QString &archivePath, const TStoredProgramHead &head,
                           const TUpdateProgress &progress, const TAcceptStored &accept) const {
  QFile archive(archivePath);
  // The file is opened before the transaction starts, so a missing archive never begins one.
  if (!archive.open(QIODevice::ReadOnly))
    throw EKorvaneError(FileOpenText.arg(archivePath, archive.errorString()));
  const qint64 size = archive.size();
  auto transaction = fmDM().NewTransaction(fmDM().AppDB());
  try {
    // The callback sees the stored head under the row lock and refuses by throwing, which rolls
    // back below.
    if (accept) accept(ReadHead(transaction.get(), true));
    auto query = fmDM().NewAppQuery(transaction.get());
    // All old parts are deleted in the same transaction as the inserts, so readers never see old
    // and new parts mixed.
    query->SetSQL(DeleteSql);
    query->SetText("APP_NAME", m_appName);
    query->SetText("TARGET_OS", m_target);
    query->ExecSQL();
    query->SetSQL(InsertSql);
    // Name, target and version are bound before the loop; inside it only the per-part values
    // change.
    query->SetText("APP_NAME", m_appName);
    query->SetText("TARGET_OS", m_target);
    query->SetText("APP_VER", head.version);
    for (qint64 part = 0;; ++part) {
      const QByteArray chunk = archive.read(ProgramChunkSize);
      if (chunk.isEmpty()) {
        // An empty read is the normal end only at a clean end of file; otherwise it is a read
        // error. A zero-byte archive inserts no rows.
        if (!archive.atEnd() || archive.error() != QFileDevice::NoError)
          throw EKorvaneError(FileReadText.arg(archivePath, archive.errorString()));
        break;
      }
      query->SetInt("PART_NO", part);
      // Sent as upper-case hex text that UNHEX turns back into bytes on the server: bytes 0x1F
      // 0xA0 travel as "1FA0".
      query->SetUtf8("FILE_DATA", chunk.toHex().toUpper().toStdString());
      // Only part 0 carries the head's fields; HeadSql reads its row alone, and later parts store
      // NULL there.
      if (part == 0) {
        query->SetUtf8("MANIFEST", head.manifest.toStdString());
        query->SetBlob("SIGNATURE", head.signature);
        if (head.neededSchema > 0)
          query->SetInt("NEEDED_SCHEMA", head.neededSchema);
        else
          query->SetNull("NEEDED_SCHEMA");
      } else {
        query->SetNull("MANIFEST");
        query->SetNull("SIGNATURE");
        query->SetNull("NEEDED_SCHEMA");
      }
      query->ExecSQL();
      // Progress counts bytes read against the file's size.
      if (progress) progress(percent(archive.pos(), size));
    }
    transaction->Commit();
  } catch (...) {
    // A file error is no SQL error: without this the transaction would be
    // committed with half a program in it.
    if (transaction->Active()) transaction->Rollback();
    throw;
  }
}

TDownloadedArchive TProgramStore::Download(TTransaction &transaction, const QString &archivePath,
                                           qint64 maxSize, const TUpdateProgress &progress) const {
  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL(CountSql);
  query->SetText("APP_NAME", m_appName);
  query->SetText("TARGET_OS", m_target);
  query->Open();
  // The row count serves only for progress; the gap check below does not rely on it.
  const qint64 count = query->AsInt(0);
  query->Close();

  QFile archive(archivePath);
  if (!archive.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EKorvaneError(FileOpenText.arg(archivePath, archive.errorString()));
  QCryptographicHash sha256(QCryptographicHash::Sha256);
  TDownloadedArchive result;
  query->SetSQL(ChunksSql);
  query->SetForwardOnly(true);
  query->Open();
  for (qint64 row = 0; !query->Eof(); ++row, query->Next()) {
    // Part numbers must run 0, 1, 2 and so on: with parts 0, 1, 3, the third row meets part 3
    // where 2 is due and is refused.
    if (query->AsInt(0) != row) throw EUpdateRefused(ChunkGapText);
    const QByteArray chunk = query->AsBlob(1);
    result.size += chunk.size();
    // The total is checked before the chunk is hashed or written, so no byte beyond maxSize
    // reaches the file.
    if (result.size > maxSize) throw EUpdateRefused(TooLargeText);
    // The hash covers exactly the bytes written to the file, in part order.
    sha256.addData(chunk);
    if (archive.write(chunk) != chunk.size())
      throw EKorvaneError(FileWriteText.arg(archivePath, archive.errorString()));
    // Progress counts rows read against the earlier count.
    if (progress) progress(percent(row + 1, count));
  }
  query->Close();
  // A buffered write error appears only at flush, so it is checked before the result is returned.
  if (!archive.flush()) throw EKorvaneError(FileWriteText.arg(archivePath, archive.errorString()));
  result.sha256Hex = sha256.result().toHex();
  return result;
}
