#include "core/identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

void InitIdentity() {
  QCoreApplication::setOrganizationName(VendorName);
  QCoreApplication::setApplicationName(ApplicationName);
  // A folder that cannot be made shows up later, when the run log or the
  // configuration file cannot be created.
  QDir().mkpath(DataFolder());
}

QString DataFolder() {
  // GenericDataLocation is the per-user local data folder: %LOCALAPPDATA% on
  // Windows, ~/.local/share on Linux (a private folder in Qt's test mode).
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return base + QLatin1Char('/') + VendorName + QLatin1Char('/') + ApplicationName +
         QLatin1Char('/');
}

QString ComputerName() {
  const QString name = qEnvironmentVariable("COMPUTERNAME");
  return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QString OsUserName() {
  for (const char *variable : {"USERNAME", "USER", "LOGNAME"}) {
    const QString name = qEnvironmentVariable(variable);
    if (!name.isEmpty()) return name;
  }
#ifndef Q_OS_WIN
  // Services and cron jobs may run without any of them.
  if (const passwd *entry = getpwuid(geteuid())) return QString::fromLocal8Bit(entry->pw_name);
#endif
  return QStringLiteral("?");
}
