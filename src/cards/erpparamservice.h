#pragma once
// TErpParamRequest: one call of the ERP's parameter web service, the only way
// this program changes a tech card. The call is one HTTP GET of
//   http://<service>/crontab/updatetechparam?tech_id=<id>&p_name="LT.<login>(<name>)"
// followed by "&<name>=\"<value>\"" for every parameter to change; the
// service answers {"status":"y","data":{"update_at":<time>}} or
// {"status":"n","error":"<reason>"}.
//
// The texts put into the target (login name, user name, values) may not hold
// an ampersand, a number sign, a double quote, CR or LF: they would end or
// break a field, so such a request is refused before anything is sent.
//
// The target goes out as built, in UTF-8: the ERP's service reads the raw
// target, and a percent-encoded flag would be stored as "%22%E7%BA%A2%22".
// Only what a request line cannot carry at all is written as %XX (blanks,
// control characters). A service that wants the query percent-encoded gets
// it so with the setting [ErpService] PercentEncode (SentTarget). The request
// is written by THttpGet (httpget.h): Qt's network access would re-encode it.
//
// An answer can be lost after the service applied the change (time-out, a
// connection broken mid-request, an answer that is not HTTP or not the
// expected JSON); such an outcome is "unanswered" and the caller settles it
// from the card's ERP row (erpcardcheck.h). A clear refusal, or a request
// that never left (a refused text, no connection), is "refused".
//
// GUI thread: Send waits in a local event loop, at most ErpServiceTimeoutMs.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// One parameter to change, sent as name="value".
struct TParamChange {
  QString name;
  QString value;
};

// How long one call may take, connecting included, before it counts as failed.
inline constexpr int ErpServiceTimeoutMs = 15000;
// Tests shorten the wait; a negative value restores ErpServiceTimeoutMs.
void SetErpServiceTimeoutForTests(int milliseconds);

// Called with true before a tech-card change starts waiting (for the
// service, for the read that settles a lost answer, between tries of its
// operation-log row) and with false when that wait ends, so the program can
// show its busy animation (this library has no widgets). Returns the
// previous hook.
using TErpServiceBusyHook = std::function<void(bool busy)>;
TErpServiceBusyHook InstallErpServiceBusyHook(TErpServiceBusyHook hook);

// Shows the busy state through the hook for its lifetime.
class TErpServiceBusyScope {
 public:
  TErpServiceBusyScope();
  ~TErpServiceBusyScope();
  TErpServiceBusyScope(const TErpServiceBusyScope &) = delete;
  TErpServiceBusyScope &operator=(const TErpServiceBusyScope &) = delete;
};

enum class TErpOutcome {
  Accepted,    // {"status":"y"} with data.update_at
  Refused,     // a clear "no", or nothing was sent
  Unanswered,  // no usable answer: the change may or may not have been applied
};

// The outcome of one call.
struct TErpServiceAnswer {
  TErpOutcome outcome = TErpOutcome::Refused;
  qint64 updateAt = 0;  // data.update_at (ERP time) when accepted
  QString error;        // why not, when not accepted
  // Unanswered because the wait ran out: the service may still hold the
  // request (busy, queued) and apply it later, so a card row without the
  // change does not settle it.
  bool mayStillApply = false;
  bool Accepted() const { return outcome == TErpOutcome::Accepted; }
};

class TErpParamRequest {
 public:
  // serviceAddress is "host:port" (the deployment setting); percentEncode
  // its PercentEncode.
  TErpParamRequest(const QString &serviceAddress, qint32 techId, const QString &loginId,
                   const QString &userName, const QList<TParamChange> &changes,
                   bool percentEncode = false);

  // The target as text, as the run log shows it.
  QString Target() const { return m_target; }
  // The modifier the service stores as the card's p_name: "LT.<login>(<user>)".
  QString Modifier() const { return m_modifier; }
  // The request target as it goes on the request line ("/path?query"), in
  // UTF-8. As built, only blanks, control characters and DEL become %XX.
  // Percent-encoded, every byte of the query other than letters, digits and
  // - . _ ~ ! $ & ' ( ) * + , ; = : @ / does: "%", "?", the double quotes and
  // the UTF-8 bytes of non-ASCII text too. A "+" stays a plus sign.
  QByteArray SentTarget() const;
  // The first inserted text holding a refused character; empty when none.
  QString RefusedText() const { return m_refused; }

  // Sends the request (unless a text is refused) and reads the answer.
  // Logs "update tech-card req: %s" and "update tech-card rsq: %s".
  TErpServiceAnswer Send() const;

 private:
  TErpServiceAnswer Exchange() const;

  QString m_host;
  quint16 m_port = 0;
  QString m_target;
  QString m_modifier;
  qsizetype m_pathStart = 0;   // index of the path in m_target
  qsizetype m_queryStart = 0;  // index of the query in m_target
  QString m_refused;
  bool m_percentEncode = false;
};
