#pragma once
// The substitute ERP web service (tools/erp-service) as a child process on a
// free loopback port, against the ERP database the environment names (make
// the TestDatabase first); the program's service setting points at it.
// Stopped with SIGTERM, which also ends a request waiting in --silent.
#include <QProcess>
#include <QStringList>

class TErpService {
 public:
  TErpService(const QString &program, const QStringList &switches);
  ~TErpService();
  TErpService(const TErpService &) = delete;
  TErpService &operator=(const TErpService &) = delete;
  quint16 Port() const { return m_port; }
  // The target of the next request the service logs, exactly as it arrived
  // ("request: <target>" on its standard error); empty when none comes.
  QByteArray NextRequestTarget();

 private:
  QProcess m_process;
  quint16 m_port = 0;
  QByteArray m_log;  // standard error not yet looked at
};

// Points the program's service setting at address ("host:port").
void PointServiceSettingAt(const QString &address);
