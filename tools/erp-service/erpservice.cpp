/*
 * Answers GET requests on the update path from the raw request target. HandleUpdate logs the
 * request, may wait silently, and may answer with a failure mode. Otherwise HandleAndAnswer stores
 * the change through HandleNormally, then may wait or send garbage before answering. Stop sets
 * m_stopping under m_stopMutex and wakes every Wait, so pending waits end with 503. It then stops
 * the server once it is listening. Bind must precede Run.
 */
#include "erp-service/erpservice.h"

#include <strings.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "erp-service/answers.h"
#include "erp-service/erptime.h"
#include "erp-service/updaterequest.h"

namespace erpservice {

namespace {

constexpr const char *kGarbageBody = "<html><body>Internal error</body></html>";
constexpr const char *kFailureBody = "simulated failure";
constexpr const char *kStatusYes = "y";
constexpr const char *kStatusNo = "n";
// An idle keep-alive connection holds a worker thread this long; short, so
// that SIGTERM ends the service promptly.
constexpr time_t kKeepAliveSeconds = 2;

// Handlers run on several worker threads; the lock keeps their log lines from interleaving.
std::mutex logMutex;

void LogLine(const std::string &line) {
  const std::lock_guard lock(logMutex);
  std::cerr << line << std::endl;
}

}  // namespace

TErpService::TErpService(const TServiceOptions &options) : m_options(options), m_store(options.db) {
  m_server.set_keep_alive_timeout(kKeepAliveSeconds);
  m_server.Get(kUpdatePath, [this](const httplib::Request &request, httplib::Response &response) {
    HandleUpdate(request, response);
  });
}

int TErpService::Bind() {
  if (m_options.port == 0) return m_server.bind_to_any_port(m_options.bind.c_str());
  return m_server.bind_to_port(m_options.bind.c_str(), m_options.port) ? m_options.port : -1;
}

bool TErpService::Run() {
  const bool ok = m_server.listen_after_bind();
  // Lets Stop's loop end when listening ended or failed without is_running() ever turning true;
  // without it Stop would spin forever.
  m_runEnded = true;
  return ok;
}

void TErpService::Stop() {
  {
    const std::lock_guard lock(m_stopMutex);
    m_stopping = true;
  }
  m_stopped.notify_all();
  // stop() only ends a server that has started listening; a stop signal may
  // arrive between Bind() and that moment.
  while (!m_runEnded && !m_server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  m_server.stop();
}

void TErpService::HandleUpdate(const httplib::Request &request, httplib::Response &response) {
  LogLine("request: " + request.target);
  // A silent wait comes before anything is stored. If the service stops during the wait, the
  // answer is 503 and nothing is written; otherwise handling goes on as usual.
  if (m_options.failure.silentSeconds > 0 && !Wait(m_options.failure.silentSeconds)) {
    response.status = 503;
    return;
  }
  if (!AnswerFailureMode(response)) HandleAndAnswer(request, response);
  LogLine("answer: " + std::to_string(response.status) + " " + response.body);
}

void TErpService::HandleAndAnswer(const httplib::Request &request, httplib::Response &response) {
  const std::string answer = HandleNormally(request);
  // The change is committed; the client may give up before it hears so.
  if (m_options.failure.slowSeconds > 0 && !Wait(m_options.failure.slowSeconds)) {
    response.status = 503;
    return;
  }
  response.status = 200;
  // Here the change is already stored, but the client gets HTML instead of the JSON answer.
  if (m_options.failure.garbageAfterStore)
    response.set_content(kGarbageBody, "text/html; charset=utf-8");
  else
    response.set_content(answer, kJsonContentType);
}

bool TErpService::Wait(int seconds) {
  std::unique_lock lock(m_stopMutex);
  // The predicate turns true only on Stop, so a full wait gives true and a stop gives false.
  return !m_stopped.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stopping; });
}

bool TErpService::AnswerFailureMode(httplib::Response &response) const {
  const TFailureMode &failure = m_options.failure;
  // The first mode that is set wins: HTTP status, then garbage, then refusal word. None of them
  // stores anything.
  if (failure.httpStatus != 0) {
    response.status = failure.httpStatus;
    response.set_content(kFailureBody, "text/plain; charset=utf-8");
    return true;
  }
  if (failure.garbage) {
    response.status = 200;
    response.set_content(kGarbageBody, "text/html; charset=utf-8");
    return true;
  }
  // A status word other than "y" is a refusal: nothing is stored.
  if (!failure.statusWord.empty() && strcasecmp(failure.statusWord.c_str(), kStatusYes) != 0) {
    response.status = 200;
    response.set_content(RefusalAnswer(failure.statusWord, failure.errorText), kJsonContentType);
    return true;
  }
  // A word such as "Y" passes strcasecmp as yes and reaches normal handling, where it is echoed in
  // the success answer.
  return false;
}

std::string TErpService::HandleNormally(const httplib::Request &request) const {
  const TParsedRequest parsed = ParseUpdateRequest(QueryOfTarget(request.target));
  // A request the parser rejects gets a refusal with "n" and the parser's error, whatever status
  // word is configured.
  if (!parsed.ok) return RefusalAnswer(kStatusNo, parsed.error);

  // One time value is both stored and reported, so update_at in the answer matches the row.
  const int64_t updatedAt = ErpTimeNow();
  const TStoreResult result = m_store.Update(parsed.request, updatedAt);
  // Every store outcome other than Updated becomes a refusal carrying the store's error text.
  if (result.kind != TStoreResult::TKind::Updated) return RefusalAnswer(kStatusNo, result.error);
  const std::string &word = m_options.failure.statusWord;
  return SuccessAnswer(word.empty() ? kStatusYes : word, updatedAt);
}

}  // namespace erpservice
