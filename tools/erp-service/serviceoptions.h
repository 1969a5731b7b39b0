#pragma once
// Command line of erp-service. The database connection comes from the
// environment (KORVANE_ERPDB_HOST/_PORT/_USER/_PASSWORD/_NAME/_SOCKET, the
// names the program uses), each overridable by an option except the
// password: a password on the command line is visible to every user of the
// machine in the process list, so it is read from the environment only.
#include <optional>
#include <string>
#include <vector>

#include "erp-service/techcardstore.h"

namespace erpservice {

// How a test server misbehaves; at most one of the answer modes is chosen.
struct TFailureMode {
  int httpStatus = 0;      // --fail-status N: answer HTTP N, no change
  bool garbage = false;    // --garbage: HTTP 200 with a body that is not JSON
  bool garbageAfterStore = false;  // --garbage-after-store: store, then answer as --garbage
  std::string statusWord;  // --status-word X: answer status X
  std::string errorText;   // --error-text T: the error of a non-"y" status word
  int silentSeconds = 0;   // --silent S: wait S seconds before handling
  int slowSeconds = 0;     // --slow S: handle (commit), then wait S seconds before answering
};

struct TServiceOptions {
  std::string bind = "127.0.0.1";
  int port = 8082;  // 0 = any free port
  TDbSettings db;
  TFailureMode failure;
};

struct TParsedOptions {
  std::optional<TServiceOptions> options;  // absent: error or --help
  std::string message;                     // usage or error text
  bool help = false;
};

TParsedOptions ParseOptions(const std::vector<std::string> &args);
std::string UsageText();

}  // namespace erpservice
