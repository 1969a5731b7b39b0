#pragma once
// The HTTP side of the substitute ERP parameter service: one route,
// GET /crontab/updatetechparam, answered from the raw request target (the
// program sends it without percent-encoding, "?" inside values included, see
// rawtargetserver.h; "+" in a flag is a plus sign, which a form decoder
// would turn into a blank). In a failure mode
// (see TFailureMode) the service misbehaves on purpose, for tests.
// Owned by main(); Run() blocks on the calling thread until Stop().
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "erp-service/rawtargetserver.h"
#include "erp-service/serviceoptions.h"
#include "erp-service/techcardstore.h"

namespace erpservice {

inline constexpr const char *kUpdatePath = "/crontab/updatetechparam";

class TErpService {
 public:
  explicit TErpService(const TServiceOptions &options);

  // Binds the listening socket; returns the port (the chosen one for port
  // 0) or -1 when binding failed.
  int Bind();
  // Serves requests until Stop(); returns false when the server failed.
  bool Run();
  // Safe from another thread; also ends the waits of --silent and --slow.
  void Stop();

 private:
  void HandleUpdate(const httplib::Request &request, httplib::Response &response);
  // Waits the given seconds; false when the service stops meanwhile.
  bool Wait(int seconds);
  // Answers for a failure mode; false when the request is to be handled.
  bool AnswerFailureMode(httplib::Response &response) const;
  std::string HandleNormally(const httplib::Request &request) const;
  // Handles the request (the change is committed), then answers as the
  // mode says: at once, after the --slow wait, or with garbage.
  void HandleAndAnswer(const httplib::Request &request, httplib::Response &response);

  TServiceOptions m_options;
  TTechCardStore m_store;
  TRawTargetServer m_server;

  std::mutex m_stopMutex;
  std::condition_variable m_stopped;
  bool m_stopping = false;
  std::atomic<bool> m_runEnded = false;
};

}  // namespace erpservice
