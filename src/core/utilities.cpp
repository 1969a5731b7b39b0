#include "core/utilities.h"

#include <QProcess>
#include <QThread>
#include <atomic>

#include "core/format.h"
#include "core/runlog.h"

namespace {

const QString PingProgram = QStringLiteral("ping");
const QString PingFailedText = QStringLiteral("PING %s 第%d次失败");
const QString TtlMarker = QStringLiteral("TTL=");
// Longer than any single ping (one second's reply wait plus name
// resolution); a ping still running then counts as failed.
constexpr int PingProcessTimeoutMs = 15000;

std::atomic<int> pingRetryPauseMs{PingRetryPauseMs};

struct TPingResult {
  bool ran = false;  // started and ended with exit status 0
  QString output;
};

TPingResult RunPing(const QString &host) {
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(PingProgram, PingArguments() << host);
  TPingResult result;
  if (!process.waitForStarted() || !process.waitForFinished(PingProcessTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.ran = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
  return result;
}

}  // namespace

QStringList PingArguments() {
#ifdef Q_OS_WIN
  return {QStringLiteral("-w"), QStringLiteral("1000"), QStringLiteral("-n"), QStringLiteral("1")};
#else
  return {QStringLiteral("-W"), QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("1")};
#endif
}

void SetPingRetryPauseForTests(int milliseconds) {
  pingRetryPauseMs = milliseconds < 0 ? PingRetryPauseMs : milliseconds;
}

bool PingHost(const QString &host, int tries) {
  int failures = 0;
  for (int i = 0; i < tries; ++i) {
    const TPingResult result = RunPing(host);
    if (result.ran) {
      // Windows prints "TTL=", Linux "ttl=".
      if (result.output.contains(TtlMarker, Qt::CaseInsensitive)) return true;
      // The host's network answered for it (destination unreachable): try
      // again at once, this is not a failure of the ping itself.
      LogWarning(PingProgram + QLatin1Char(' ') + PingArguments().join(QLatin1Char(' ')) +
                 QLatin1Char(' ') + host);
      LogWarning(result.output);
      continue;
    }
    ++failures;
    LogError(PingFailedText, {host, failures});
    if (failures >= PingMaxFailures) return false;
    if (i + 1 < tries) QThread::msleep(pingRetryPauseMs.load());
  }
  return false;
}

QString FormatThousands(qint64 n) {
  QString digits = QString::number(n < 0 ? -static_cast<quint64>(n) : static_cast<quint64>(n));
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString WeekdayName(const QDate &date) {
  static const QStringList names = {QStringLiteral("周一"), QStringLiteral("周二"),
                                    QStringLiteral("周三"), QStringLiteral("周四"),
                                    QStringLiteral("周五"), QStringLiteral("周六"),
                                    QStringLiteral("周日")};
  const int day = date.dayOfWeek();  // ISO: 1 = Monday ... 7 = Sunday
  return day >= 1 && day <= 7 ? names.at(day - 1) : QString();
}
