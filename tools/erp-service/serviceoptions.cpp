/*
 * Turns erp-service's argument list into TServiceOptions. The database settings start from their
 * defaults, then the KORVANE_ERPDB_* environment overlays them, then the options do, so an option
 * beats the environment. ParseOptions walks the arguments once and looks each valued option up in
 * a table of setters that write straight into a local TServiceOptions. It answers either the
 * options or a message that carries the usage text. Help ends the walk at once, and so does the
 * first bad argument.
 */
#include "erp-service/serviceoptions.h"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>

namespace erpservice {

namespace {

constexpr const char *kDefaultErrorText = "ERP服务拒绝了请求";

// Accepts only a whole decimal number in [minimum, maximum]. from_chars takes no leading spaces or
// '+', and ptr must reach the end, so "80x" is refused, and so is "70000" for a port.
std::optional<int> ToInt(const std::string &text, int minimum, int maximum) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  if (value < minimum || value > maximum) return std::nullopt;
  return value;
}

// A variable that is unset or empty leaves the default. A port outside 1..65535 is ignored without
// a message, so the earlier port stays.
void ReadEnvironment(TDbSettings &db) {
  const auto env = [](const char *name) -> const char * {
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
  };
  if (auto v = env("KORVANE_ERPDB_HOST")) db.host = v;
  if (auto v = env("KORVANE_ERPDB_PORT"))
    if (auto port = ToInt(v, 1, 65535)) db.port = static_cast<unsigned>(*port);
  if (auto v = env("KORVANE_ERPDB_USER")) db.user = v;
  if (auto v = env("KORVANE_ERPDB_PASSWORD")) db.password = v;
  if (auto v = env("KORVANE_ERPDB_NAME")) db.database = v;
  if (auto v = env("KORVANE_ERPDB_SOCKET")) db.socket = v;
}

// Every error message is followed by the usage text. options stays empty, which is how the caller
// tells an error from success.
TParsedOptions Error(const std::string &message) {
  TParsedOptions result;
  result.message = message + "\n" + UsageText();
  return result;
}

}  // namespace

std::string UsageText() {
  return "usage: erp-service [--port N] [--bind ADDRESS]\n"
         "                   [--db-host H] [--db-port N] [--db-user U] [--db-name D] [--db-socket "
         "S]\n"
         "                   [--fail-status N | --garbage | --garbage-after-store |\n"
         "                    --status-word X [--error-text T]]\n"
         "                   [--silent SECONDS] [--slow SECONDS]\n"
         "The database password is read from KORVANE_ERPDB_PASSWORD.\n";
}

TParsedOptions ParseOptions(const std::vector<std::string> &args) {
  TServiceOptions options;
  ReadEnvironment(options.db);

  // Options that take a value: name -> how to store it (false = bad value).
  using TSetter = std::function<bool(const std::string &)>;
  // Each setter holds a reference into options (or dbPort), so the table must not outlive this
  // call. When a value is refused, the setter returns false and leaves its target as it was.
  const auto integer = [](int &target, int minimum, int maximum) -> TSetter {
    return [&target, minimum, maximum](const std::string &v) {
      const auto value = ToInt(v, minimum, maximum);
      if (value) target = *value;
      return value.has_value();
    };
  };
  const auto text = [](std::string &target) -> TSetter {
    return [&target](const std::string &v) {
      target = v;
      return true;
    };
  };
  // db.port is unsigned, but the integer setter writes an int, so the port goes through this copy
  // and is written back after the loop. It starts from the environment's value, so without
  // --db-port that value is kept.
  int dbPort = static_cast<int>(options.db.port);
  const std::map<std::string, TSetter> valued = {
      {"--port", integer(options.port, 0, 65535)},
      {"--bind", text(options.bind)},
      {"--db-host", text(options.db.host)},
      {"--db-port", integer(dbPort, 1, 65535)},
      {"--db-user", text(options.db.user)},
      {"--db-name", text(options.db.database)},
      {"--db-socket", text(options.db.socket)},
      {"--fail-status", integer(options.failure.httpStatus, 100, 599)},
      {"--status-word", text(options.failure.statusWord)},
      {"--error-text", text(options.failure.errorText)},
      {"--silent", integer(options.failure.silentSeconds, 0, 86400)},
      {"--slow", integer(options.failure.slowSeconds, 0, 86400)},
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    // Help wins over any later argument, but an error in an argument before it is reported first.
    if (arg == "--help" || arg == "-h") {
      TParsedOptions result;
      result.help = true;
      result.message = UsageText();
      return result;
    }
    if (arg == "--garbage" || arg == "--garbage-after-store") {
      (arg == "--garbage" ? options.failure.garbage : options.failure.garbageAfterStore) = true;
      continue;
    }
    const auto setter = valued.find(arg);
    if (setter == valued.end()) return Error("unknown option: " + arg);
    // The next argument is always taken as the value, even when it looks like an option: "--bind
    // --port" binds to the text "--port".
    if (i + 1 >= args.size()) return Error("missing value after " + arg);
    if (!setter->second(args[++i])) return Error("bad value for " + arg + ": " + args[i]);
  }
  options.db.port = static_cast<unsigned>(dbPort);

  // Each bool adds 0 or 1. --silent and --slow are not answer modes and combine with any of them.
  // Example: --fail-status 500 --garbage counts 2 and is refused.
  const int answerModes = (options.failure.httpStatus != 0) + options.failure.garbage +
                          options.failure.garbageAfterStore + !options.failure.statusWord.empty();
  if (answerModes > 1)
    return Error(
        "--fail-status, --garbage, --garbage-after-store and --status-word exclude each other");
  // The default error text is filled in even when no --status-word is given.
  if (options.failure.errorText.empty()) options.failure.errorText = kDefaultErrorText;

  TParsedOptions result;
  result.options = options;
  return result;
}

}  // namespace erpservice
