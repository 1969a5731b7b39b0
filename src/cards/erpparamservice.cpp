/*
 * Builds one parameter-change GET for the ERP service, sends it and sorts the result into
 * accepted, refused or unanswered. The constructor fills the target from fixed templates, records
 * where its path and query begin, and keeps the first inserted text that holds a forbidden
 * character. Send refuses such a request before any network use; otherwise it logs the target,
 * raises the busy state and lets Exchange run one THttpGet. Exchange maps the transport end, then
 * the HTTP status, then the JSON body. The time-out and the busy hook are process-wide statics
 * shared by every request.
 */
#include "cards/erpparamservice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>
#include <string_view>

#include "cards/httpget.h"
#include "core/format.h"
#include "core/runlog.h"

namespace {

const QString kTargetFormat =
    QStringLiteral("http://%s/crontab/updatetechparam?tech_id=%d&p_name=\"%s\"");
const QString kModifierFormat = QStringLiteral("LT.%s(%s)");
const QString kParamFormat = QStringLiteral("&%s=\"%s\"");
const QString kLogRequest = QStringLiteral("update tech-card req: %s");
const QString kLogAnswer = QStringLiteral("update tech-card rsq: %s");

// Reasons shown after "更新工艺单失败：".
const QString kRefused = QStringLiteral("“%s”含有不能发送给ERP服务的字符（&、#、\"、回车或换行）");
const QString kTimedOut = QStringLiteral("ERP服务在%d秒内没有回答");
const QString kNotConnected = QStringLiteral("无法连接ERP服务，工艺单没有修改（%s）");
const QString kNoAnswer =
    QStringLiteral("ERP服务没有回答就断开了连接，不知道工艺单是否已经修改（%s）");
const QString kGarbled = QStringLiteral("ERP服务的回答无法读取，不知道工艺单是否已经修改（%s）");
const QString kHttpStatus = QStringLiteral("ERP服务回答了HTTP状态%d");
const QString kNotJson = QStringLiteral("ERP服务的回答不是JSON：%s");
const QString kNoUpdateTime = QStringLiteral("ERP服务的回答缺少data.update_at");
const QString kNoStatus = QStringLiteral("ERP服务的回答缺少status：%s");
const QString kNoReason = QStringLiteral("ERP服务拒绝了修改，没有说明原因");

constexpr int kHttpOk = 200;
constexpr int kFirstServerError = 500;
constexpr int kHttpPort = 80;
constexpr qsizetype kSchemeLength = 7;  // "http://"
const char kRefusedChars[] = {'&', '#', '"', '\r', '\n'};

// A function-local static, so every request reads the one value that SetErpServiceTimeoutForTests
// changes.
int &timeoutMs() {
  static int ms = ErpServiceTimeoutMs;
  return ms;
}

TErpServiceBusyHook &busyHook() {
  static TErpServiceBusyHook hook;
  return hook;
}

// Applied only to the inserted texts; the target's own "&" and quotes are wanted there.
bool HoldsRefusedChar(const QString &text) {
  for (char c : kRefusedChars)
    if (text.contains(QLatin1Char(c))) return true;
  return false;
}

// RFC 3986 query characters that stay as they are when the query is
// percent-encoded; "?" is left out on purpose (a second one in a target is
// refused by some HTTP parsers).
bool StaysEncoded(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // "&" and "=" stay, so the query's fields still split; "%" does not, so a literal "%" goes out
  // as "%25".
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/";
  return kKept.find(c) != std::string_view::npos;
}

// What no request line can carry: it ends the target or the line.
bool StaysAsBuilt(char c) {
  // A blank (0x20) becomes %20 and LF becomes %0A. UTF-8 bytes of 0x80 and above stay, because
  // they are compared as unsigned.
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte != 0x7F;
}

// Each byte either passes or becomes "%" and two uppercase hex digits, high nibble first, so byte
// 0xE7 gives "%E7".
QByteArray PercentEncoded(const QByteArray &text, bool (*stays)(char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QByteArray encoded;
  for (char c : text) {
    if (stays(c)) {
      encoded += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

TErpServiceAnswer Refused(const QString &reason) {
  return TErpServiceAnswer{TErpOutcome::Refused, 0, reason};
}
TErpServiceAnswer Unanswered(const QString &reason) {
  return TErpServiceAnswer{TErpOutcome::Unanswered, 0, reason};
}

// data.update_at as a JSON number, or a text holding an integer.
bool ReadUpdateTime(const QJsonValue &value, qint64 &time) {
  if (value.isDouble()) {
    time = value.toInteger();
    return true;
  }
  bool ok = false;
  // A string must parse wholly as an integer, so "12a", an empty value or a missing key fails.
  time = value.toString().toLongLong(&ok);
  return ok;
}

// Only a status word is a clear answer: without one (or without the update
// time of a "y") the body says nothing about the change.
TErpServiceAnswer ParseAnswer(const QByteArray &body) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
  // A syntax error reports Qt's error text; valid JSON that is not an object reports the body
  // itself.
  if (parseError.error != QJsonParseError::NoError)
    return Unanswered(Format(kNotJson, {parseError.errorString()}));
  if (!document.isObject()) return Unanswered(Format(kNotJson, {QString::fromUtf8(body)}));
  const QJsonObject answer = document.object();
  const QString status = answer.value(QLatin1String("status")).toString();
  if (status.isEmpty()) return Unanswered(Format(kNoStatus, {QString::fromUtf8(body)}));
  // Any status other than "y" in either case, such as "n", counts as a clear refusal, with
  // kNoReason when error is empty.
  if (status.compare(QLatin1String("y"), Qt::CaseInsensitive) != 0) {
    const QString error = answer.value(QLatin1String("error")).toString();
    return Refused(error.isEmpty() ? kNoReason : error);
  }
  qint64 updateAt = 0;
  const QJsonValue data = answer.value(QLatin1String("data"));
  // A "y" whose data is not an object, or whose update_at cannot be read, leaves the change
  // unsettled.
  if (!data.isObject() ||
      !ReadUpdateTime(data.toObject().value(QLatin1String("update_at")), updateAt))
    return Unanswered(kNoUpdateTime);
  return TErpServiceAnswer{TErpOutcome::Accepted, updateAt, QString()};
}

}  // namespace

void SetErpServiceTimeoutForTests(int milliseconds) {
  // Zero is kept as zero; only a negative value restores the default.
  timeoutMs() = milliseconds < 0 ? ErpServiceTimeoutMs : milliseconds;
}

TErpServiceBusyHook InstallErpServiceBusyHook(TErpServiceBusyHook hook) {
  // The old hook is moved out before the new one goes in, so the caller can reinstall it later; an
  // empty hook silences the scopes.
  TErpServiceBusyHook previous = std::move(busyHook());
  busyHook() = std::move(hook);
  return previous;
}

TErpServiceBusyScope::TErpServiceBusyScope() {
  // Each call looks up the hook in force at that moment, so a hook replaced while a scope lives
  // gets the closing false.
  if (busyHook()) busyHook()(true);
}

TErpServiceBusyScope::~TErpServiceBusyScope() {
  if (busyHook()) busyHook()(false);
}

TErpParamRequest::TErpParamRequest(const QString &serviceAddress, qint32 techId,
                                   const QString &loginId, const QString &userName,
                                   const QList<TParamChange> &changes, bool percentEncode)
    : m_percentEncode(percentEncode) {
  // The scheme is prefixed so QUrl can split "host:port"; without a port it uses 80.
  const QUrl service(QStringLiteral("http://") + serviceAddress);
  m_host = service.host();
  m_port = quint16(service.port(kHttpPort));
  // The login and the user name are checked as well as each value, but the parameter names are
  // not.
  QStringList inserted{loginId, userName};
  m_modifier = Format(kModifierFormat, {loginId, userName});
  m_target = Format(kTargetFormat, {serviceAddress, techId, m_modifier});
  for (const TParamChange &change : changes) {
    m_target += Format(kParamFormat, {change.name, change.value});
    inserted.append(change.value);
  }
  m_pathStart = m_target.indexOf(QLatin1Char('/'), kSchemeLength);
  // Points just past the first "?".
  m_queryStart = m_target.indexOf(QLatin1Char('?')) + 1;
  // Only the first offending text is kept, checked in the order login, user, then the values.
  for (const QString &text : inserted) {
    if (HoldsRefusedChar(text)) {
      m_refused = text;
      break;
    }
  }
}

QByteArray TErpParamRequest::SentTarget() const {
  const QByteArray path = m_target.mid(m_pathStart, m_queryStart - m_pathStart).toUtf8();
  const QByteArray query = m_target.mid(m_queryStart).toUtf8();
  // The setting affects only the query. The path always has just blanks and control bytes escaped.
  return PercentEncoded(path, StaysAsBuilt) +
         PercentEncoded(query, m_percentEncode ? StaysEncoded : StaysAsBuilt);
}

TErpServiceAnswer TErpParamRequest::Send() const {
  // Returns without logging or raising the busy state, since nothing leaves the program.
  if (!m_refused.isEmpty()) return Refused(Format(kRefused, {m_refused}));
  LogInfo(kLogRequest, {m_target});
  // The scope ends when Send returns or throws, so the hook always gets its false after the wait.
  TErpServiceBusyScope busy;
  return Exchange();
}

// One GET on a connection made for this call, abandoned after the time-out.
// Only a request that never reached a connection certainly changed nothing.
TErpServiceAnswer TErpParamRequest::Exchange() const {
  const THttpReply reply = THttpGet(m_host, m_port, SentTarget()).Run(timeoutMs());
  switch (reply.end) {
    case THttpReply::TEnd::NotConnected:
      return Refused(Format(kNotConnected, {reply.detail}));
    case THttpReply::TEnd::NoAnswer:
      return Unanswered(Format(kNoAnswer, {reply.detail}));
    case THttpReply::TEnd::Garbled:
      return Unanswered(Format(kGarbled, {reply.detail}));
    case THttpReply::TEnd::TimedOut: {
      // The wait is rounded up to whole seconds: 15000 ms gives 15 and 1500 ms gives 2. Only this
      // end sets mayStillApply.
      TErpServiceAnswer answer = Unanswered(Format(kTimedOut, {(timeoutMs() + 999) / 1000}));
      answer.mayStillApply = true;
      return answer;
    }
    case THttpReply::TEnd::Answered:
      break;
  }
  // The body is logged before the status check, so bodies sent with error statuses are logged too.
  LogInfo(kLogAnswer, {QString::fromUtf8(reply.body)});
  // A server error may come after the change was made; any other status
  // means the request was not taken.
  if (reply.status >= kFirstServerError) return Unanswered(Format(kHttpStatus, {reply.status}));
  if (reply.status != kHttpOk) return Refused(Format(kHttpStatus, {reply.status}));
  return ParseAnswer(reply.body);
}
