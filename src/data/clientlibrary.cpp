/*
 * Writes the embedded MySQL client library to disk only when the copy there differs, then loads it
 * once per process under a mutex; on other platforms preparation does nothing.
 */
#include "data/clientlibrary.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

namespace {
bool HoldsContent(const QString &path, const QByteArray &content) {
  QFile file(path);
  // Comparing sizes first skips hashing when the lengths differ; a file that cannot be opened also
  // counts as not holding content, so it is rewritten.
  if (file.size() != content.size() || !file.open(QIODevice::ReadOnly)) return false;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return false;
  return hash.result() == QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}
}  // namespace

bool InstallLibraryFile(const QString &path, const QByteArray &content) {
  if (HoldsContent(path, content)) return true;
  // Written beside it and renamed over it only once complete.
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

#ifdef _WIN32
#include <QMutex>

#include "core/identity.h"
#include "data/clientlibrary_win.h"
#include "data/sqlerror.h"

void PrepareClientLibrary() {
  static QMutex lock;
  static bool loaded = false;
  // The lock and flag make several threads' first connections install and load the library only
  // once; a throw leaves loaded false, so the next call tries again.
  QMutexLocker guard(&lock);
  if (loaded) return;
  const QString path = DataFolder() + QStringLiteral("libmysql64.dll");
  QFile resource(QStringLiteral(":/LIBMYSQL"));
  if (!resource.open(QIODevice::ReadOnly))
    throw ESqlError(2059, QStringLiteral("the program carries no MySQL client library"));
  if (!InstallLibraryFile(path, resource.readAll()))
    throw ESqlError(2059, QStringLiteral("cannot write the MySQL client library to ") + path);
  std::string error;
  if (!LoadClientLibraryWin(path.toStdWString(), error))
    throw ESqlError(2059, QString::fromStdString(error));
  loaded = true;
}
#else
void PrepareClientLibrary() {}
#endif
