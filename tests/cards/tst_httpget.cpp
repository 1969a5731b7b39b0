// The HTTP client of the ERP web service: how it reads an answer from the
// bytes of a connection (by length, in chunks, to the close; garbled ones),
// and how a call on a real loopback connection ends when the other side
// refuses, goes silent or hangs up. The service itself is tested through
// the parameter update (tst_techcardupdate).
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <functional>

#include "cards/httpanswerreader.h"
#include "cards/httpget.h"

namespace {

using TState = THttpAnswerReader::TState;
using TEnd = THttpReply::TEnd;

const QByteArray kTarget = "/crontab/updatetechparam?tech_id=1&p_name=\"LT.u1(张三)\"&p16=\"红+蓝?\"";

// A loopback server whose connections get `answer` once the request head
// has arrived; `hangUp` closes the connection after it.
class TPeer {
 public:
  TPeer(QByteArray answer, bool hangUp) : m_answer(std::move(answer)), m_hangUp(hangUp) {
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      QTcpSocket *socket = m_server.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { Serve(*socket); });
    });
  }
  quint16 Port() const { return m_server.serverPort(); }
  const QByteArray &Received() const { return m_received; }

 private:
  void Serve(QTcpSocket &socket) {
    m_received += socket.readAll();
    if (!m_received.contains("\r\n\r\n") || m_served) return;
    m_served = true;
    socket.write(m_answer);
    socket.flush();
    if (m_hangUp) socket.disconnectFromHost();
  }

  QTcpServer m_server;
  QByteArray m_answer;
  bool m_hangUp;
  bool m_served = false;
  QByteArray m_received;
};

}  // namespace

class TestHttpGet : public QObject {
  Q_OBJECT
 private slots:
  void reader_data() {
    QTest::addColumn<QByteArrayList>("pieces");  // the connection's bytes as they arrive
    QTest::addColumn<bool>("closed");            // the connection ends after them
    QTest::addColumn<int>("state");              // TState
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("bodyOrProblem");  // the body, or the problem's beginning

    const auto done = int(TState::Done);
    const auto garbled = int(TState::Garbled);
    const auto reading = int(TState::Reading);
    QTest::newRow("Content-Length")
        << QByteArrayList{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n{\"a\":}"} << false << done
        << 200 << "{\"a\":}";
    QTest::newRow("split at every awkward place")
        << QByteArrayList{"HTTP/1.1 200 OK\r", "\nContent-Len", "gth: 5\r\n\r", "\nhel", "lo"}
        << false << done << 200 << "hello";
    QTest::newRow("chunked, with an extension and a trailer")
        << QByteArrayList{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=1\r\nhell\r\n",
                          "1\r\no\r\n0\r\nX-Checked: 1\r\n\r\n"}
        << false << done << 200 << "hello";
    QTest::newRow("to the close") << QByteArrayList{"HTTP/1.0 200 OK\r\n\r\nhel", "lo"} << true
                                  << done << 200 << "hello";
    QTest::newRow("to the close, still open")
        << QByteArrayList{"HTTP/1.0 200 OK\r\n\r\nhello"} << false << reading << 200 << "";
    QTest::newRow("LF line ends after an interim answer")
        << QByteArrayList{"HTTP/1.1 100 Continue\n\nHTTP/1.1 503 Busy\nContent-Length: 2\n\nno"}
        << false << done << 503 << "no";
    QTest::newRow("cut off before its length")
        << QByteArrayList{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello"} << true << reading
        << 200 << "";
    QTest::newRow("not HTTP") << QByteArrayList{"<html><body>Internal error"} << false << garbled
                              << 0 << "不是HTTP回答：<html>";
    QTest::newRow("header line without a colon")
        << QByteArrayList{"HTTP/1.1 200 OK\r\nbroken\r\n\r\n"} << false << garbled << 200
        << "回答头中有不合法的一行：broken";
    QTest::newRow("Content-Length not a number")
        << QByteArrayList{"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n"} << false << garbled
        << 200 << "Content-Length不合法：-1";
    QTest::newRow("chunk size not a number")
        << QByteArrayList{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"} << false
        << garbled << 200 << "分块长度不合法：zz";
    QTest::newRow("chunk longer than its size")
        << QByteArrayList{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n"}
        << false << garbled << 200 << "分块后缺少换行";
  }
  void reader() {
    QFETCH(QByteArrayList, pieces);
    QFETCH(bool, closed);
    QFETCH(int, status);
    QFETCH(QString, bodyOrProblem);
    THttpAnswerReader reader;
    for (const QByteArray &piece : pieces) reader.Feed(piece);
    if (closed) reader.Close();
    QTEST(int(reader.State()), "state");
    if (reader.State() == TState::Reading) return;
    QCOMPARE(reader.Status(), status);
    if (reader.State() == TState::Done)
      QCOMPARE(QString::fromUtf8(reader.Body()), bodyOrProblem);
    else
      QVERIFY2(reader.Problem().startsWith(bodyOrProblem), qPrintable(reader.Problem()));
  }

  // The request goes out byte for byte: UTF-8, quotes and "?" as given.
  void answered() {
    TPeer peer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", false);
    const THttpGet get(QStringLiteral("127.0.0.1"), peer.Port(), kTarget);
    const THttpReply reply = get.Run(60000);
    QCOMPARE(int(reply.end), int(TEnd::Answered));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("{}"));
    QVERIFY(peer.Received().startsWith("GET " + kTarget + " HTTP/1.1\r\nHost: 127.0.0.1:"));
    QCOMPARE(peer.Received(), get.Request());
  }

  void failed_data() {
    QTest::addColumn<QString>("peer");  // "none", "hang up", "silent", "garbage"
    QTest::addColumn<int>("end");
    QTest::newRow("nobody listens: never sent") << "none" << int(TEnd::NotConnected);
    QTest::newRow("hangs up without an answer") << "hang up" << int(TEnd::NoAnswer);
    QTest::newRow("answers garbage") << "garbage" << int(TEnd::Garbled);
    QTest::newRow("never answers") << "silent" << int(TEnd::TimedOut);
  }
  void failed() {
    QFETCH(QString, peer);
    const QByteArray answer = peer == QLatin1String("garbage") ? "<html>oops</html>" : "";
    TPeer server(answer, peer != QLatin1String("silent"));
    quint16 port = server.Port();
    if (peer == QLatin1String("none")) {
      QTcpServer closed;
      closed.listen(QHostAddress::LocalHost, 0);
      port = closed.serverPort();
    }
    // A short limit for the silent peer; the others end long before it.
    const int limitMs = peer == QLatin1String("silent") ? 300 : 60000;
    const THttpReply reply = THttpGet(QStringLiteral("127.0.0.1"), port, kTarget).Run(limitMs);
    QTEST(int(reply.end), "end");
    if (reply.end != TEnd::TimedOut) QVERIFY(!reply.detail.isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestHttpGet)
#include "tst_httpget.moc"
