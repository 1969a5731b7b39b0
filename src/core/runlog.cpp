#include "core/runlog.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <stdexcept>

#include "core/appclock.h"
#include "core/format.h"
#include "core/identity.h"

namespace {

const QString StartText = QStringLiteral("程序开始运行");
const QString EndText = QStringLiteral("程序结束运行");
const QString CreateErrorText = QStringLiteral("无法创建文件 \"%1\": %2");
const QString TimeStampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// The one log file. Lines are written whole under the lock, so entries from
// the GUI thread and the background threads never interleave.
class TRunLog {
 public:
  void Start() {
    QMutexLocker locker(&m_mutex);
    m_file.close();
    m_file.setFileName(RunLogFileName());
    // Truncate: the file holds only the current run.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw std::runtime_error(
          CreateErrorText.arg(m_file.fileName(), m_file.errorString()).toStdString());
    WriteLocked(QStringLiteral("Info"), StartText);
  }

  void Stop() {
    QMutexLocker locker(&m_mutex);
    if (!m_file.isOpen()) return;
    WriteLocked(QStringLiteral("Info"), EndText);
    m_file.close();
  }

  bool Active() {
    QMutexLocker locker(&m_mutex);
    return m_file.isOpen();
  }

  void Write(const QString &level, const QString &message) {
    QMutexLocker locker(&m_mutex);
    if (m_file.isOpen()) WriteLocked(level, message);
  }

 private:
  void WriteLocked(const QString &level, const QString &message) {
    // " [yyyy-mm-dd hh:nn:ss.zzz Level] message" + CR LF; the leading blank
    // stands for the empty identification text of the line format.
    const QString line = QStringLiteral(" [") + Now().toString(TimeStampFormat) + QLatin1Char(' ') +
                         level + QStringLiteral("] ") + message + QStringLiteral("\r\n");
    m_file.write(line.toUtf8());
    // Flushed at once: after a crash the log still tells what happened.
    m_file.flush();
  }

  QMutex m_mutex;
  QFile m_file;
};

TRunLog &Log() {
  static TRunLog log;
  return log;
}

}  // namespace

void StartRunLog() { Log().Start(); }
void StopRunLog() { Log().Stop(); }
bool RunLogActive() { return Log().Active(); }
QString RunLogFileName() { return DataFolder() + QStringLiteral("running.log"); }

void LogInfo(const QString &message) { Log().Write(QStringLiteral("Info"), message); }
void LogWarning(const QString &message) { Log().Write(QStringLiteral("Warning"), message); }
void LogError(const QString &message) { Log().Write(QStringLiteral("Error"), message); }

void LogInfo(const QString &format, const QVariantList &args) { LogInfo(Format(format, args)); }
void LogWarning(const QString &format, const QVariantList &args) {
  LogWarning(Format(format, args));
}
void LogError(const QString &format, const QVariantList &args) { LogError(Format(format, args)); }

#ifndef NDEBUG
void LogDebug(const QString &message) { Log().Write(QStringLiteral("Debug"), message); }
void LogDebug(const QString &format, const QVariantList &args) { LogDebug(Format(format, args)); }
#endif
