#include "data/erpstatementrecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>

namespace {

const QString kErpComponent = QStringLiteral("ErpDB");

class TRecorder {
 public:
  TRecorder() : m_folder(qEnvironmentVariable(kErpStatementsDirVariable)) {}

  bool On() const { return !m_folder.isEmpty(); }

  void Record(const QByteArray &sql) {
    QByteArray line = sql.simplified();
    QMutexLocker lock(&m_mutex);
    if (m_seen.contains(line)) return;
    m_seen.insert(line);
    QDir().mkpath(m_folder);
    QFile file(QDir(m_folder).filePath(QString::number(QCoreApplication::applicationPid()) +
                                       QStringLiteral(".sql")));
    // A statement that cannot be written is missing from the check, which
    // then fails on what it lacks rather than here, in the middle of a test.
    if (file.open(QIODevice::Append)) file.write(line.append('\n'));
  }

 private:
  const QString m_folder;
  QMutex m_mutex;
  QSet<QByteArray> m_seen;
};

TRecorder &recorder() {
  static TRecorder instance;
  return instance;
}

}  // namespace

void RecordPreparedStatement(const QString &componentName, const QByteArray &sql) {
  if (recorder().On() && componentName == kErpComponent) recorder().Record(sql);
}
