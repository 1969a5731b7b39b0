#pragma once
// THttpAnswerReader: reads one HTTP/1.1 answer from the bytes of a
// connection as they arrive: the status line and headers, then the body by
// its Content-Length, in chunks (Transfer-Encoding: chunked, trailers
// skipped), or up to the end of the connection when neither is given.
// Interim answers (1xx) are skipped. Lines may end in CR LF or LF.
//
// Anything else is garbled, with a short Chinese description of what is
// wrong for the user's box: a status line that is not HTTP, a header line
// without a colon, a Content-Length or chunk size that is not a number, a
// head over 64 KiB or a body over 16 MiB.
#include <QByteArray>
#include <QString>

class THttpAnswerReader {
 public:
  enum class TState { Reading, Done, Garbled };

  // The next bytes of the connection.
  TState Feed(const QByteArray &bytes);
  // The connection has ended: an answer whose body runs to the end is
  // whole now; any other one still reading stays so (cut off).
  TState Close();

  TState State() const { return m_state; }
  bool Started() const { return m_started; }  // some byte has arrived
  int Status() const { return m_status; }
  const QByteArray &Body() const { return m_body; }
  const QString &Problem() const { return m_problem; }  // when garbled

 private:
  enum class TPart { Head, Sized, ChunkSize, ChunkData, ChunkEnd, Trailer, ToClose };

  // Each returns false when it needs more bytes.
  bool ReadHead();
  bool ReadSized();
  bool ReadChunkSize();
  bool ReadChunkData();
  bool ReadChunkEnd();
  bool ReadTrailer();
  bool ReadToClose();
  // The next line of m_pending without its end, taken out; false when no
  // whole line is there yet.
  bool TakeLine(QByteArray &line);
  bool StartBody(const QList<QByteArray> &headers);
  // Moves what is there of the m_left bytes to come into the body; true
  // when they are all there.
  bool TakeBody();
  bool AddToBody(const QByteArray &bytes);
  bool Garble(const QString &problem);
  bool Finish();

  TState m_state = TState::Reading;
  TPart m_part = TPart::Head;
  bool m_started = false;
  QByteArray m_pending;  // received, not yet read
  int m_status = 0;
  qint64 m_left = 0;  // bytes of the body or chunk still to come
  QByteArray m_body;
  QString m_problem;
};
