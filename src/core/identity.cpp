#include "core/identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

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
