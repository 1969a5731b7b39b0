/*
 * Loads the schema files embedded as resources. Each folder is read once, on first use, into a
 * list in name order, and each file's number comes from the first three characters of its name.
 */
#include "data/schemafiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "data/sqlerror.h"

// The resources live in korvane_data, a static library: the linker keeps
// them only when something calls their initialiser.
static void InitSchemaResources() { Q_INIT_RESOURCE(korvane_schema); }

namespace {

QList<TSchemaFile> ReadFolder(const QString &folder) {
  InitSchemaResources();
  QList<TSchemaFile> files;
  const QDir dir(folder);
  for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
      throw EKorvaneError(QStringLiteral("无法读取程序内的数据库文件 %1").arg(name));
    TSchemaFile entry;
    // "001_tables.sql" gives 1; a name without a numeric prefix gives 0, because toInt fails.
    entry.number = name.left(3).toInt();
    entry.name = name;
    entry.text = file.readAll();
    files.append(entry);
  }
  return files;
}

}  // namespace

// Hashed over the raw bytes, so any byte change, line endings included, gives a different
// checksum.
QString TSchemaFile::Checksum() const {
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

const QList<TSchemaFile> &ProgramSchemaFiles() {
  static const QList<TSchemaFile> files = ReadFolder(QStringLiteral(":/schema"));
  return files;
}

const QList<TSchemaFile> &SiteInitFiles() {
  static const QList<TSchemaFile> files = ReadFolder(QStringLiteral(":/init"));
  return files;
}
