#pragma once
// THttpGet: one HTTP/1.1 GET on a TCP connection of its own, its request
// target sent byte for byte as given.
//
// The ERP's parameter web service reads the raw target of its request, and
// the program sends that target as it builds it (erpparamservice.h); Qt's
// network access re-encodes every URL it is handed, so the request is
// written here. The connection is closed after one answer (Connection:
// close). The answer's body is read by its Content-Length, in chunks, or up
// to the close of the connection.
//
// How the call ended tells whether the request may have reached the service:
// NotConnected means it was never sent, every later failure that it was.
//
// GUI thread (or any thread with an event loop): Run waits in a local event
// loop that takes no user input.
#include <QByteArray>
#include <QString>

struct THttpReply {
  enum class TEnd {
    Answered,      // a whole answer: status and body
    NotConnected,  // no connection within the time (refused, no such host, …)
    NoAnswer,      // the connection ended before the answer was whole
    TimedOut,      // connected, sent, and no whole answer within the time
    Garbled,       // the answer is not HTTP as this client reads it
  };
  TEnd end = TEnd::NotConnected;
  int status = 0;     // Answered
  QByteArray body;    // Answered
  QString detail;     // otherwise: the socket's error text, or what is wrong
};

class THttpGet {
 public:
  // target: the request target ("/path?query"), sent as it is; host and
  // port name the server and are also sent in the Host header.
  THttpGet(const QString &host, quint16 port, const QByteArray &target);

  // Connects, sends and reads the answer, all within timeoutMs.
  THttpReply Run(int timeoutMs) const;

  // The request as written to the connection.
  QByteArray Request() const;

 private:
  QString m_host;
  quint16 m_port;
  QByteArray m_target;
};
