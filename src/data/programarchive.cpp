/*
 * Packs one program file into a deflated zip archive and unpacks it again, through libzip.
 * ZipProgramFile creates or truncates the archive, adds the file under its bare file name and
 * closes the archive; any failure removes the partial archive. ExtractProgramFile reads only the
 * first entry. It checks that entry's name and declared size before opening it. copyEntry then
 * streams exactly the declared number of bytes into the output, and makeExecutableAndSync finishes
 * the file. The smart-pointer deleters release the libzip handles on every exit path, and any
 * failure removes the output file.
 */
#include "data/programarchive.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "data/updaterefusal.h"
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {
const QString ZipCreateFailedText = QStringLiteral("无法创建压缩文件 \"%1\": %2");
const QString ArchiveUnreadableText = QStringLiteral("压缩包无法打开");
const QString ArchiveEmptyText = QStringLiteral("压缩包中没有文件");
const QString EntryNameText = QStringLiteral("压缩包中的文件名不安全");
const QString EntryTooLargeText = QStringLiteral("压缩包中的文件过大");
const QString EntryDamagedText = QStringLiteral("压缩包中的文件已损坏");
const QString WriteFailedText = QStringLiteral("无法写入文件 \"%1\": %2");
// A fixed 64 KiB buffer keeps the memory used by a copy the same, whatever the entry's size.
constexpr qint64 CopyBufferSize = 65536;

// libzip takes file names in the system's encoding, UTF-8 on Windows.
QByteArray zipFileName(const QString &path) {
#ifdef Q_OS_WIN
  return path.toUtf8();
#else
  return QFile::encodeName(path);
#endif
}

// zip_discard frees an archive without writing it, so an archive dropped by an exception never
// leaves a written file behind.
struct ZipDeleter {
  void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDeleter>;
struct ZipFileDeleter {
  void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// zip_open reports its failure only as a code, since no archive object exists yet to ask for a
// message.
QString zipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
  zip_error_fini(&error);
  return text;
}

// Copies the open entry into out, never more than limit bytes; the count
// read must come out exactly at limit.
void copyEntry(zip_file_t *entry, QFile &out, qint64 limit) {
  QByteArray buffer(CopyBufferSize, '\0');
  qint64 total = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(entry, buffer.data(), zip_uint64_t(buffer.size()));
    if (n < 0) throw EUpdateRefused(EntryDamagedText);
    if (n == 0) break;
    total += n;
    // The check comes before the write, so no byte past the limit reaches the file. With limit 100
    // and reads of 64 and 64, the total of 128 throws before the second write.
    if (total > limit) throw EUpdateRefused(EntryDamagedText);
    if (out.write(buffer.constData(), n) != n)
      throw EKorvaneError(WriteFailedText.arg(out.fileName(), out.errorString()));
  }
  // A short entry is refused too: 64 bytes read against a limit of 100 throws here.
  if (total != limit) throw EUpdateRefused(EntryDamagedText);
}

void makeExecutableAndSync(QFile &out) {
#ifndef Q_OS_WIN
  // A program that cannot be executed would be installed and then fail to
  // start: stop here instead, with the running program untouched.
  if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::ExeOther) ||
      !out.flush() || ::fsync(out.handle()) != 0)
    throw EKorvaneError(WriteFailedText.arg(out.fileName(), out.errorString()));
#else
  // On Windows there are no permission bits to set and no fsync: the data is only flushed.
  out.flush();
#endif
}
}  // namespace

// Examples: "korvane.exe" passes; "", "..", "bin/x", "..\\x", "C:x" and a name holding a tab or
// newline are refused.
bool IsPlainEntryName(const QString &name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (const QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
        c.unicode() < 0x20)
      return false;
  return true;
}

void ZipProgramFile(const QString &programPath, const QString &archivePath) {
  int code = 0;
  ZipPtr archive(zip_open(zipFileName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive) throw EKorvaneError(ZipCreateFailedText.arg(archivePath, zipErrorText(code)));
  // Reads the archive's message before removing the file; while the throw unwinds, the ZipPtr
  // discards the archive.
  auto fail = [&] {
    const QString reason = QString::fromLocal8Bit(zip_strerror(archive.get()));
    QFile::remove(archivePath);
    throw EKorvaneError(ZipCreateFailedText.arg(archivePath, reason));
  };
  zip_source_t *source =
      zip_source_file(archive.get(), zipFileName(programPath).constData(), 0, -1);
  if (!source) fail();
  const QByteArray entryName = QFileInfo(programPath).fileName().toUtf8();
  const zip_int64_t index =
      zip_file_add(archive.get(), entryName.constData(), source, ZIP_FL_ENC_UTF_8);
  // When zip_file_add fails the archive has not taken the source, so it is freed here; after
  // success the archive owns it.
  if (index < 0) {
    zip_source_free(source);
    fail();
  }
  // A level of 0 leaves libzip to pick its default deflate level.
  if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0) fail();
  // zip_close writes the archive and frees it; only on failure is it ours.
  if (zip_close(archive.get()) != 0) fail();
  archive.release();
}

void ExtractProgramFile(const QString &archivePath, const QString &outPath, qint64 maxSize) {
  int code = 0;
  ZipPtr archive(zip_open(zipFileName(archivePath).constData(), ZIP_RDONLY, &code));
  if (!archive) throw EUpdateRefused(ArchiveUnreadableText);
  if (zip_get_num_entries(archive.get(), 0) < 1) throw EUpdateRefused(ArchiveEmptyText);
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The name and size checks below rest on these fields, so an entry whose stat does not report
  // them is refused outright.
  if (zip_stat_index(archive.get(), 0, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
      !(stat.valid & ZIP_STAT_SIZE))
    throw EUpdateRefused(ArchiveUnreadableText);
  if (!IsPlainEntryName(QString::fromUtf8(stat.name))) throw EUpdateRefused(EntryNameText);
  // The size compared here is the one the archive declares, and it becomes copyEntry's exact
  // limit; copyEntry still checks the bytes actually read.
  if (stat.size > zip_uint64_t(maxSize)) throw EUpdateRefused(EntryTooLargeText);

  std::unique_ptr<zip_file_t, ZipFileDeleter> entry(zip_fopen_index(archive.get(), 0, 0));
  if (!entry) throw EUpdateRefused(EntryDamagedText);
  QFile out(outPath);
  try {
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw EKorvaneError(WriteFailedText.arg(outPath, out.errorString()));
    copyEntry(entry.get(), out, qint64(stat.size));
    makeExecutableAndSync(out);
    out.close();
  } catch (...) {
    // Closed before the remove, so the remove never acts on a file that is still open.
    out.close();
    QFile::remove(outPath);
    throw;
  }
}
