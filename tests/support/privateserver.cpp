/*
 * Starts a throwaway MariaDB server for one test. mariadb-install-db fills a data folder, and
 * mariadbd then runs on a free loopback port, with its socket in that folder. The client polls the
 * server until it answers, and then a TCP account with a random password is added. The client
 * reaches the server as root over the socket (TTestServer::ClientArgs). Freeze and Thaw stop and
 * resume the server process by signal.
 */
#include "support/privateserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QThread>
#include <csignal>

#include "support/childprocess.h"

namespace {

// Guards against a hung tool, not a timing check.
constexpr int kToolWaitMs = 120000;
// 600 tries of 100 ms give the server up to a minute to answer its first ping.
constexpr int kStartTries = 600;  // of 100 ms

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    qFatal("no free loopback port for a private MariaDB");
  close(fd);
  return ntohs(address.sin_port);
}

// Runs a tool to its end; false when it failed.
bool Run(const QString &program, const QStringList &arguments, const QByteArray &input = {}) {
  QProcess tool;
  tool.start(program, arguments);
  if (!tool.waitForStarted(kToolWaitMs)) return false;
  // Closing the write channel after the input lets a tool that reads standard input, such as the
  // mariadb client, reach the end of its statements and exit.
  tool.write(input);
  tool.closeWriteChannel();
  tool.waitForFinished(kToolWaitMs);
  return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QString UserName() { return qEnvironmentVariable("USER", QStringLiteral("root")); }

}  // namespace

TPrivateServer::TPrivateServer() {
  if (!m_folder.isValid()) qFatal("no folder for a private MariaDB");
  const QString data = m_folder.filePath(QStringLiteral("data"));
  const QString user = QStringLiteral("--user=") + UserName();
  if (!Run(QStringLiteral("mariadb-install-db"),
           {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data, user,
            QStringLiteral("--auth-root-authentication-method=normal"),
            QStringLiteral("--skip-test-db")}))
    qFatal("mariadb-install-db failed for a private MariaDB");
  m_address.port = QString::number(FreeLoopbackPort());
  m_address.socket = m_folder.filePath(QStringLiteral("mysqld.sock"));
  m_address.user = QStringLiteral("korvane");
  m_address.password = QString::number(QRandomGenerator::global()->generate64(), 36);
  EndWithThisProcess(m_server);
  // What the server says before its error log opens goes beside that log.
  m_server.setStandardOutputFile(QProcess::nullDevice());
  m_server.setStandardErrorFile(m_folder.filePath(QStringLiteral("stderr.log")));
  m_server.start(QStringLiteral("mariadbd"),
                 {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data, user,
                  QStringLiteral("--bind-address=127.0.0.1"),
                  QStringLiteral("--port=") + m_address.port,
                  QStringLiteral("--socket=") + m_address.socket,
                  QStringLiteral("--log-error=") + m_folder.filePath(QStringLiteral("error.log")),
                  QStringLiteral("--character-set-server=utf8mb4"),
                  QStringLiteral("--collation-server=utf8mb4_general_ci"),
                  QStringLiteral("--innodb-buffer-pool-size=64M"),
                  QStringLiteral("--innodb-flush-log-at-trx-commit=2"),
                  QStringLiteral("--skip-name-resolve"),
                  QStringLiteral("--log-bin-trust-function-creators=1")});
  if (!m_server.waitForStarted(kToolWaitMs)) qFatal("mariadbd did not start");
  QStringList ping = m_address.ClientArgs();
  ping << QStringLiteral("-e") << QStringLiteral("select 1");
  int tries = 0;
  // Each failed ping waits 100 ms; the loop gives up after kStartTries pings or as soon as
  // mariadbd has exited, naming the folder that holds both logs.
  while (!Run(QStringLiteral("mariadb"), ping)) {
    if (++tries == kStartTries || m_server.state() != QProcess::Running)
      qFatal("a private MariaDB did not start; see %s", qPrintable(m_folder.path()));
    QThread::msleep(100);
  }
  const QByteArray account = QStringLiteral(
                                 "CREATE USER 'korvane'@'127.0.0.1' IDENTIFIED BY '%1';"
                                 "GRANT ALL PRIVILEGES ON *.* TO 'korvane'@'127.0.0.1';")
                                 .arg(m_address.password)
                                 .toUtf8();
  if (!Run(QStringLiteral("mariadb"), m_address.ClientArgs(), account))
    qFatal("no account on a private MariaDB");
}

TPrivateServer::~TPrivateServer() {
  // A stopped process does not act on terminate, so the server is resumed first; kill follows when
  // it has not ended within kToolWaitMs.
  Thaw();
  m_server.terminate();
  if (!m_server.waitForFinished(kToolWaitMs)) m_server.kill();
  m_server.waitForFinished(kToolWaitMs);
}

void TPrivateServer::Freeze() { ::kill(pid_t(m_server.processId()), SIGSTOP); }

void TPrivateServer::Thaw() { ::kill(pid_t(m_server.processId()), SIGCONT); }
