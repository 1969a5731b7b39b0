#include "cards/erpparamservice.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <string_view>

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
const QString kTransport = QStringLiteral("无法调用ERP服务：%s");
const QString kHttpStatus = QStringLiteral("ERP服务回答了HTTP状态%d");
const QString kNotJson = QStringLiteral("ERP服务的回答不是JSON：%s");
const QString kNoUpdateTime = QStringLiteral("ERP服务的回答缺少data.update_at");
const QString kNoStatus = QStringLiteral("ERP服务的回答缺少status：%s");
const QString kNoReason = QStringLiteral("ERP服务拒绝了修改，没有说明原因");

constexpr int kHttpOk = 200;
constexpr int kFirstServerError = 500;
const char kRefusedChars[] = {'&', '#', '"', '\r', '\n'};

int &timeoutMs() {
  static int ms = ErpServiceTimeoutMs;
  return ms;
}

TErpServiceBusyHook &busyHook() {
  static TErpServiceBusyHook hook;
  return hook;
}

bool HoldsRefusedChar(const QString &text) {
  for (char c : kRefusedChars)
    if (text.contains(QLatin1Char(c))) return true;
  return false;
}

// RFC 3986 query characters that stay as they are; "?" is left out on
// purpose (see EncodedTarget).
bool StaysRaw(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/";
  return kKept.find(c) != std::string_view::npos;
}

TErpServiceAnswer Refused(const QString &reason) {
  return TErpServiceAnswer{TErpOutcome::Refused, 0, reason};
}
TErpServiceAnswer Unanswered(const QString &reason) {
  return TErpServiceAnswer{TErpOutcome::Unanswered, 0, reason};
}

// Transport errors that mean the request never reached a service; any
// other may have come after the service read it.
bool NeverSent(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProtocolUnknownError:
      return true;
    default:
      return false;
  }
}

// data.update_at as a JSON number, or a text holding an integer.
bool ReadUpdateTime(const QJsonValue &value, qint64 &time) {
  if (value.isDouble()) {
    time = value.toInteger();
    return true;
  }
  bool ok = false;
  time = value.toString().toLongLong(&ok);
  return ok;
}

// Only a status word is a clear answer: without one (or without the update
// time of a "y") the body says nothing about the change.
TErpServiceAnswer ParseAnswer(const QByteArray &body) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
  if (parseError.error != QJsonParseError::NoError)
    return Unanswered(Format(kNotJson, {parseError.errorString()}));
  if (!document.isObject()) return Unanswered(Format(kNotJson, {QString::fromUtf8(body)}));
  const QJsonObject answer = document.object();
  const QString status = answer.value(QLatin1String("status")).toString();
  if (status.isEmpty()) return Unanswered(Format(kNoStatus, {QString::fromUtf8(body)}));
  if (status.compare(QLatin1String("y"), Qt::CaseInsensitive) != 0) {
    const QString error = answer.value(QLatin1String("error")).toString();
    return Refused(error.isEmpty() ? kNoReason : error);
  }
  qint64 updateAt = 0;
  const QJsonValue data = answer.value(QLatin1String("data"));
  if (!data.isObject() ||
      !ReadUpdateTime(data.toObject().value(QLatin1String("update_at")), updateAt))
    return Unanswered(kNoUpdateTime);
  return TErpServiceAnswer{TErpOutcome::Accepted, updateAt, QString()};
}

}  // namespace

void SetErpServiceTimeoutForTests(int milliseconds) {
  timeoutMs() = milliseconds < 0 ? ErpServiceTimeoutMs : milliseconds;
}

TErpServiceBusyHook InstallErpServiceBusyHook(TErpServiceBusyHook hook) {
  TErpServiceBusyHook previous = std::move(busyHook());
  busyHook() = std::move(hook);
  return previous;
}

TErpServiceBusyScope::TErpServiceBusyScope() {
  if (busyHook()) busyHook()(true);
}

TErpServiceBusyScope::~TErpServiceBusyScope() {
  if (busyHook()) busyHook()(false);
}

TErpParamRequest::TErpParamRequest(const QString &serviceAddress, qint32 techId,
                                   const QString &loginId, const QString &userName,
                                   const QList<TParamChange> &changes) {
  QStringList inserted{loginId, userName};
  m_modifier = Format(kModifierFormat, {loginId, userName});
  m_target = Format(kTargetFormat, {serviceAddress, techId, m_modifier});
  for (const TParamChange &change : changes) {
    m_target += Format(kParamFormat, {change.name, change.value});
    inserted.append(change.value);
  }
  m_queryStart = m_target.indexOf(QLatin1Char('?')) + 1;
  for (const QString &text : inserted) {
    if (HoldsRefusedChar(text)) {
      m_refused = text;
      break;
    }
  }
}

QByteArray TErpParamRequest::EncodedTarget() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QByteArray encoded = m_target.left(m_queryStart).toUtf8();
  for (char c : m_target.mid(m_queryStart).toUtf8()) {
    if (StaysRaw(c)) {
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

TErpServiceAnswer TErpParamRequest::Send() const {
  if (!m_refused.isEmpty()) return Refused(Format(kRefused, {m_refused}));
  LogInfo(kLogRequest, {m_target});
  TErpServiceBusyScope busy;
  return Exchange();
}

// One GET through a client made for this call; a timer abandons it after
// the time-out.
TErpServiceAnswer TErpParamRequest::Exchange() const {
  QNetworkAccessManager manager;
  QNetworkRequest request(QUrl::fromEncoded(EncodedTarget(), QUrl::StrictMode));
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(timeoutMs());
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  timer.stop();

  if (timedOut) {
    TErpServiceAnswer answer = Unanswered(Format(kTimedOut, {(timeoutMs() + 999) / 1000}));
    answer.mayStillApply = true;
    return answer;
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    const QString reason = Format(kTransport, {reply->errorString()});
    return NeverSent(reply->error()) ? Refused(reason) : Unanswered(reason);
  }
  const QByteArray body = reply->readAll();
  LogInfo(kLogAnswer, {QString::fromUtf8(body)});
  // A server error may come after the change was made; any other status
  // means the request was not taken.
  const int code = status.toInt();
  if (code >= kFirstServerError) return Unanswered(Format(kHttpStatus, {code}));
  if (code != kHttpOk) return Refused(Format(kHttpStatus, {code}));
  return ParseAnswer(body);
}
