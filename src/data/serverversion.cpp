/*
 * Decides whether a server's VERSION() text names a MariaDB release no older than kOldestMariaDb.
 * Parse pulls out the MariaDB flag and three numbers, AtLeast compares the numbers, and
 * ServerRefusal builds the message when either test fails.
 */
#include "data/serverversion.h"

#include <QRegularExpression>

namespace {
QString OldestText() {
  return QStringLiteral("%1.%2.%3").arg(kOldestMariaDb[0]).arg(kOldestMariaDb[1]).arg(
      kOldestMariaDb[2]);
}
}  // namespace

TServerVersion TServerVersion::Parse(const QString &versionText) {
  // Some servers put "5.5.5-" before MariaDB's own version, so that old
  // clients take them for MySQL 5.5.5.
  static const QRegularExpression kNumbers(QStringLiteral("^(?:5\\.5\\.5-)?(\\d+)\\.(\\d+)\\.(\\d+)"));
  TServerVersion version;
  // The flag is read from anywhere in the text, apart from the numbers; a text without three
  // leading numbers keeps 0.0.0, which AtLeast then rejects against 10.2.7.
  version.mariaDb = versionText.contains(QStringLiteral("MariaDB"), Qt::CaseInsensitive);
  const QRegularExpressionMatch match = kNumbers.match(versionText.trimmed());
  if (match.hasMatch()) {
    version.major = match.captured(1).toInt();
    version.minor = match.captured(2).toInt();
    version.patch = match.captured(3).toInt();
  }
  return version;
}

// The first part that differs decides: 10.11.6 against 10.2.7 stops at the minor part, where 11 >
// 2 gives true. Parts that are all equal also give true.
bool TServerVersion::AtLeast(const int (&oldest)[3]) const {
  const int mine[3] = {major, minor, patch};
  for (int i = 0; i < 3; ++i)
    if (mine[i] != oldest[i]) return mine[i] > oldest[i];
  return true;
}

QString ServerRefusal(const QString &versionText) {
  const TServerVersion version = TServerVersion::Parse(versionText);
  if (version.mariaDb && version.AtLeast(kOldestMariaDb)) return {};
  const QString what = version.mariaDb ? QStringLiteral("MariaDB %1").arg(versionText)
                                        : QStringLiteral("%1（不是MariaDB）").arg(versionText);
  return QStringLiteral("应用数据库需要MariaDB %1或更新的版本，该服务器是%2").arg(OldestText(), what);
}
