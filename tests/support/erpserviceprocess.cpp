/*
 * Runs the substitute ERP service as a child process that dies with the test. The constructor
 * starts it on port 0, takes the chosen port from its first output line and points the service
 * setting there. NextRequestTarget then reads standard error and keeps unread text in m_log. The
 * destructor sends SIGTERM and waits.
 */
#include "support/erpserviceprocess.h"

#include "data/connectionsettings.h"
#include "support/childprocess.h"

namespace {
constexpr int kWaitMs = 60000;  // guard against a hung service, not a timing check
}

void PointServiceSettingAt(const QString &address) {
  qputenv("KORVANE_ERP_SERVICE", address.toUtf8());
  TDeploymentSettings::Reload();
}

TErpService::TErpService(const QString &program, const QStringList &switches) {
  EndWithThisProcess(m_process);
  m_process.start(program, QStringList{QStringLiteral("--port"), QStringLiteral("0")} + switches);
  // Loops until a whole line is ready, or until a wait fails or times out.
  while (!m_process.canReadLine() && m_process.waitForReadyRead(kWaitMs)) {
  }
  const QByteArray line = m_process.readLine().trimmed();
  // 13 is the length of "listening on "; any other line leaves the port at 0, and the setting
  // points at port 0.
  if (line.startsWith("listening on ")) m_port = quint16(line.mid(13).toInt());
  PointServiceSettingAt(QStringLiteral("127.0.0.1:%1").arg(m_port));
}

QByteArray TErpService::NextRequestTarget() {
  static const QByteArray kPrefix = "request: ";
  m_process.setReadChannel(QProcess::StandardError);
  for (;;) {
    m_log += m_process.readAllStandardError();
    const qsizetype start = m_log.indexOf(kPrefix);
    const qsizetype end = start < 0 ? -1 : m_log.indexOf('\n', start);
    if (end >= 0) {
      const QByteArray target = m_log.mid(start + kPrefix.size(), end - start - kPrefix.size());
      // Dropping everything up to and including the newline lets the next call find a later
      // request.
      m_log.remove(0, end + 1);
      return target;
    }
    // An empty result comes only after kWaitMs passes with no new output.
    if (!m_process.waitForReadyRead(kWaitMs)) return {};
  }
}

TErpService::~TErpService() {
  m_process.terminate();
  m_process.waitForFinished(kWaitMs);
}
