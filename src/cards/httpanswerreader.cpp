/*
 * Parses one HTTP answer as its bytes arrive. Feed appends the bytes to m_pending and runs the
 * step for the current part until a step asks for more bytes or the state leaves Reading. ReadHead
 * splits off the status line and headers, StartBody picks how the body is framed, and the body
 * steps move bytes from m_pending into m_body through TakeBody and AddToBody, which keep the size
 * limit. Garble and Finish set the final state and return false, which ends the step loop. Close
 * completes only a body that runs to the end of the connection.
 */
#include "cards/httpanswerreader.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

#include "core/format.h"

namespace {

// The head or trailer may wait in m_pending up to 64 KiB, and the body may hold up to 16 MiB;
// messages quote at most the first 60 received bytes.
constexpr qsizetype kHeadLimit = 64 * 1024;
constexpr qint64 kBodyLimit = 16 * 1024 * 1024;
constexpr qsizetype kShownBytes = 60;

const QString kNotHttp = QStringLiteral("不是HTTP回答：%s");
const QString kBadHeader = QStringLiteral("回答头中有不合法的一行：%s");
const QString kHeadTooLong = QStringLiteral("回答头超过64KB");
const QString kBadLength = QStringLiteral("Content-Length不合法：%s");
const QString kBadChunkSize = QStringLiteral("分块长度不合法：%s");
const QString kNoChunkEnd = QStringLiteral("分块后缺少换行");
const QString kBodyTooLong = QStringLiteral("回答超过16MB");

// Received bytes as shown in a message: the beginning, as text.
QString Shown(const QByteArray &bytes) {
  // Only the first 60 bytes are decoded, and characters such as CR become '?'; for example, 100
  // received bytes show their first 60 followed by '…'.
  QString text = QString::fromUtf8(bytes.left(kShownBytes));
  for (QChar &c : text)
    if (!c.isPrint()) c = QLatin1Char('?');
  return bytes.size() > kShownBytes ? text + QStringLiteral("…") : text;
}

QByteArray FirstLine(const QByteArray &bytes) {
  const qsizetype end = bytes.indexOf('\n');
  return end < 0 ? bytes : bytes.left(end);
}

// The value of header name (lower case) in headers; empty when absent.
QList<QByteArray> Values(const QList<QByteArray> &headers, const QByteArray &name) {
  QList<QByteArray> values;
  // ReadHead has already checked that each header line has a colon past its start, so left(colon)
  // is the name; a repeated header gives its values in order.
  for (const QByteArray &line : headers) {
    const qsizetype colon = line.indexOf(':');
    if (line.left(colon).trimmed().toLower() == name) values.append(line.mid(colon + 1).trimmed());
  }
  return values;
}

bool IsDigits(const QByteArray &text) {
  if (text.isEmpty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

THttpAnswerReader::TState THttpAnswerReader::Feed(const QByteArray &bytes) {
  // Once the state is Done or Garbled, later bytes are ignored.
  if (m_state != TState::Reading) return m_state;
  m_started = m_started || !bytes.isEmpty();
  m_pending += bytes;
  // A step returns true when it moved to another part and can go on with what is left, so one Feed
  // may read a head and a whole body.
  for (bool more = true; more && m_state == TState::Reading;) {
    switch (m_part) {
      case TPart::Head: more = ReadHead(); break;
      case TPart::Sized: more = ReadSized(); break;
      case TPart::ChunkSize: more = ReadChunkSize(); break;
      case TPart::ChunkData: more = ReadChunkData(); break;
      case TPart::ChunkEnd: more = ReadChunkEnd(); break;
      case TPart::Trailer: more = ReadTrailer(); break;
      case TPart::ToClose: more = ReadToClose(); break;
    }
  }
  return m_state;
}

THttpAnswerReader::TState THttpAnswerReader::Close() {
  if (m_state == TState::Reading && m_part == TPart::ToClose) Finish();
  return m_state;
}

bool THttpAnswerReader::TakeLine(QByteArray &line) {
  const qsizetype end = m_pending.indexOf('\n');
  if (end < 0) return false;
  line = m_pending.left(end);
  if (line.endsWith('\r')) line.chop(1);
  m_pending.remove(0, end + 1);
  return true;
}

bool THttpAnswerReader::ReadHead() {
  // The head ends at the first empty line (CR LF or LF).
  const qsizetype crlf = m_pending.indexOf("\n\r\n");
  const qsizetype lf = m_pending.indexOf("\n\n");
  // end is the '\n' that closes the last header line; the earlier of the two blank-line forms
  // wins.
  const qsizetype end = crlf < 0 ? lf : lf < 0 ? crlf : std::min(crlf, lf);
  if (end < 0) {
    // An answer that does not begin as HTTP is known to be garbled at once.
    static const QByteArray kHttp = "HTTP/";
    // A partial start such as "HT" could still become "HTTP/" and waits; anything else is garbled
    // before the head is whole.
    if (!kHttp.startsWith(m_pending.left(kHttp.size())))
      return Garble(Format(kNotHttp, {Shown(FirstLine(m_pending))}));
    return m_pending.size() > kHeadLimit ? Garble(kHeadTooLong) : false;
  }
  QList<QByteArray> lines = m_pending.left(end).split('\n');
  // This removes the head through the blank line's own '\n', which is end+1 for "\n\n" and end+2
  // for "\n\r\n".
  m_pending.remove(0, m_pending.indexOf('\n', end + 1) + 1);
  for (QByteArray &line : lines)
    if (line.endsWith('\r')) line.chop(1);
  static const QRegularExpression statusLine(QStringLiteral("^HTTP/1\\.[01] ([0-9]{3})( .*)?$"));
  const QRegularExpressionMatch match = statusLine.match(QString::fromLatin1(lines.first()));
  if (!match.hasMatch()) return Garble(Format(kNotHttp, {Shown(lines.first())}));
  m_status = match.captured(1).toInt();
  const QList<QByteArray> headers = lines.mid(1);
  for (const QByteArray &line : headers)
    if (line.indexOf(':') <= 0) return Garble(Format(kBadHeader, {Shown(line)}));
  // m_part stays Head, so the loop reads the next head from the bytes left over.
  if (m_status >= 100 && m_status < 200) return true;  // an interim answer: the next head
  return StartBody(headers);
}

bool THttpAnswerReader::StartBody(const QList<QByteArray> &headers) {
  // A 204 or 304 answer has no body.
  if (m_status == 204 || m_status == 304) return Finish();
  const QList<QByteArray> codings = Values(headers, "transfer-encoding");
  // Chunked framing applies when the last transfer coding is chunked, and it is chosen before
  // Content-Length.
  if (!codings.isEmpty() && codings.last().toLower().endsWith("chunked")) {
    m_part = TPart::ChunkSize;
    return true;
  }
  const QList<QByteArray> lengths = Values(headers, "content-length");
  if (lengths.isEmpty()) {
    m_part = TPart::ToClose;
    return true;
  }
  // Every Content-Length must be digits, equal to the first value and at most 12 digits long, so
  // toLongLong cannot overflow. For example, "10" and "10" pass, while "10" and "12" garble.
  for (const QByteArray &length : lengths)
    if (!IsDigits(length) || length != lengths.first() || length.size() > 12)
      return Garble(Format(kBadLength, {Shown(length)}));
  m_left = lengths.first().toLongLong();
  if (m_left > kBodyLimit) return Garble(kBodyTooLong);
  m_part = TPart::Sized;
  return true;
}

// A Content-Length of 0 finishes at once, because TakeBody takes nothing and m_left is already 0.
bool THttpAnswerReader::ReadSized() { return TakeBody() ? Finish() : false; }

bool THttpAnswerReader::ReadChunkSize() {
  QByteArray line;
  if (!TakeLine(line)) return false;
  // For example, "1a;x=y" gives "1a", a chunk of 26 bytes.
  const QByteArray size = line.split(';').first().trimmed();  // before an extension
  bool ok = false;
  // A size longer than 8 hex digits leaves ok false. "-1" parses, so the negative check rejects
  // it.
  m_left = size.size() <= 8 ? size.toLongLong(&ok, 16) : 0;
  if (!ok || m_left < 0) return Garble(Format(kBadChunkSize, {Shown(line)}));
  m_part = m_left == 0 ? TPart::Trailer : TPart::ChunkData;
  return true;
}

bool THttpAnswerReader::ReadChunkData() {
  if (!TakeBody()) return false;
  m_part = TPart::ChunkEnd;
  return true;
}

bool THttpAnswerReader::ReadChunkEnd() {
  QByteArray line;
  // Chunk data must be followed by CR LF or LF. Two bytes without a '\n' cannot be that, so they
  // garble at once, while a lone "\r" waits.
  if (!TakeLine(line)) return m_pending.size() >= 2 ? Garble(kNoChunkEnd) : false;
  if (!line.isEmpty()) return Garble(kNoChunkEnd);
  m_part = TPart::ChunkSize;
  return true;
}

bool THttpAnswerReader::ReadTrailer() {
  QByteArray line;
  while (TakeLine(line))
    if (line.isEmpty()) return Finish();
  return m_pending.size() > kHeadLimit ? Garble(kHeadTooLong) : false;
}

bool THttpAnswerReader::ReadToClose() {
  // Returns false even after taking bytes, since only Close can end this body.
  const QByteArray part = std::exchange(m_pending, {});
  AddToBody(part);
  return false;
}

bool THttpAnswerReader::TakeBody() {
  // For example, with m_left at 100 and 30 bytes pending, 30 are taken and 70 stay due.
  const QByteArray part = m_pending.left(qsizetype(m_left));
  m_pending.remove(0, part.size());
  m_left -= part.size();
  return AddToBody(part) && m_left == 0;
}

bool THttpAnswerReader::AddToBody(const QByteArray &bytes) {
  // The limit counts the whole body across all of its chunks.
  if (m_body.size() + bytes.size() > kBodyLimit) return Garble(kBodyTooLong);
  m_body += bytes;
  return true;
}

bool THttpAnswerReader::Garble(const QString &problem) {
  m_state = TState::Garbled;
  m_problem = problem;
  return false;
}

bool THttpAnswerReader::Finish() {
  m_state = TState::Done;
  return false;
}
