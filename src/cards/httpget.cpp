/*
 * Runs one GET. THttpGet writes the request and hands it to a TExchange, which connects a
 * QTcpSocket, sends the request once it is connected and feeds each readable block to a
 * THttpAnswerReader. It blocks in a local event loop until the reader finishes, the connection
 * ends, a socket error occurs or the single-shot timer fires. Reply then turns the reader's state
 * and the m_connected and m_timedOut flags into a THttpReply.
 */
#include "cards/httpget.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include "cards/httpanswerreader.h"
#include "core/format.h"

namespace {

const QString kConnectTimedOut = QStringLiteral("%d毫秒内没有连上");
const QString kAnswerCutOff = QStringLiteral("回答不完整");
const QString kNoAnswer = QStringLiteral("没有回答");

// The Host header: an IPv6 address in brackets.
QByteArray HostHeader(const QString &host, quint16 port) {
  // A host containing ':' is taken as an IPv6 literal, so "::1" with port 8080 gives "[::1]:8080".
  const QString name =
      host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
  return (name + QLatin1Char(':') + QString::number(port)).toUtf8();
}

// One exchange on one socket, driven by the socket's signals.
class TExchange {
 public:
  TExchange(const QString &host, quint16 port, const QByteArray &request)
      : m_host(host), m_port(port), m_request(request) {
    QObject::connect(&m_socket, &QTcpSocket::connected, [this] {
      // Set before the request is written. Reply reports NotConnected only when this never fired.
      m_connected = true;
      m_socket.write(m_request);
    });
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { Read(); });
    QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] {
      Read();
      m_reader.Close();
      End();
    });
    QObject::connect(&m_socket, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError e) {
      // A peer that closes is followed by "disconnected", which reads what
      // is left; any other error ends the exchange now.
      if (e == QAbstractSocket::RemoteHostClosedError && m_connected) return;
      Read();
      End();
    });
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      m_timedOut = true;
      End();
    });
  }

  THttpReply Run(int timeoutMs) {
    m_timer.start(timeoutMs);
    m_socket.connectToHost(m_host, m_port);
    // A quit before exec does not stop a loop that starts later, so this check keeps an exchange
    // that ended inside connectToHost from waiting for the timer.
    if (!m_ended) m_loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_timer.stop();
    // The socket's error text is kept before abort ends the socket; Reply uses it only for
    // NotConnected and NoAnswer.
    const QString socketError = m_socket.errorString();
    m_socket.abort();
    return Reply(timeoutMs, socketError);
  }

 private:
  // Every byte arrives through readyRead: once the connection has ended the
  // socket is closed and holds nothing more.
  void Read() {
    if (!m_socket.isOpen()) return;
    // A finished or garbled answer ends the exchange without waiting for the server to close.
    if (m_reader.Feed(m_socket.readAll()) != THttpAnswerReader::TState::Reading) End();
  }
  void End() {
    m_ended = true;
    m_loop.quit();
  }

  THttpReply Reply(int timeoutMs, const QString &socketError) const {
    THttpReply reply;
    using TEnd = THttpReply::TEnd;
    // A whole answer counts even if the timer also fired. After that, a garbled answer, then a
    // failed connection, then a timeout are checked in turn.
    if (m_reader.State() == THttpAnswerReader::TState::Done) {
      reply.end = TEnd::Answered;
      reply.status = m_reader.Status();
      reply.body = m_reader.Body();
    } else if (m_reader.State() == THttpAnswerReader::TState::Garbled) {
      reply.end = TEnd::Garbled;
      reply.detail = m_reader.Problem();
    } else if (!m_connected) {
      reply.end = TEnd::NotConnected;
      reply.detail = m_timedOut ? Format(kConnectTimedOut, {timeoutMs}) : socketError;
    } else if (m_timedOut) {
      reply.end = TEnd::TimedOut;
    } else {
      reply.end = TEnd::NoAnswer;
      // A connection that ended after some bytes arrived is cut off; with none, the socket's text
      // is used, or "没有回答" when that is empty.
      reply.detail = m_reader.Started() ? kAnswerCutOff : socketError;
      if (reply.detail.isEmpty()) reply.detail = kNoAnswer;
    }
    return reply;
  }

  QString m_host;
  quint16 m_port;
  QByteArray m_request;
  QTcpSocket m_socket;
  QTimer m_timer;
  QEventLoop m_loop;
  THttpAnswerReader m_reader;
  bool m_connected = false;
  bool m_timedOut = false;
  bool m_ended = false;
};

}  // namespace

THttpGet::THttpGet(const QString &host, quint16 port, const QByteArray &target)
    : m_host(host), m_port(port), m_target(target) {}

QByteArray THttpGet::Request() const {
  // The target is joined unchanged into the request line, and Connection: close asks the server to
  // end the connection after its answer.
  return "GET " + m_target + " HTTP/1.1\r\nHost: " + HostHeader(m_host, m_port) +
         "\r\nAccept: application/json\r\nConnection: close\r\n\r\n";
}

THttpReply THttpGet::Run(int timeoutMs) const {
  // Each Run builds its own exchange and socket, so one THttpGet can run again.
  TExchange exchange(m_host, m_port, Request());
  return exchange.Run(timeoutMs);
}
