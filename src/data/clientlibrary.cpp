#include "data/clientlibrary.h"

#ifdef _WIN32
#include "data/clientlibrary_win.h"
#include "core/identity.h"
#include "data/sqlerror.h"

#include <QFile>
#include <QMutex>

void PrepareClientLibrary() {
  static QMutex lock;
  static bool loaded = false;
  QMutexLocker guard(&lock);
  if (loaded) return;
  const QString path = DataFolder() + QStringLiteral("libmysql64.dll");
  if (!QFile::exists(path)) {
    QFile resource(QStringLiteral(":/LIBMYSQL"));
    QFile target(path);
    if (!resource.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly) ||
        target.write(resource.readAll()) < 0)
      throw ESqlError(2059, QStringLiteral("cannot write the MySQL client library to ") + path);
  }
  std::string error;
  if (!LoadClientLibraryWin(path.toStdWString(), error))
    throw ESqlError(2059, QString::fromStdString(error));
  loaded = true;
}
#else
void PrepareClientLibrary() {}
#endif
