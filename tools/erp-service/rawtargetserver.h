#pragma once
// TRawTargetServer: cpp-httplib's server, taking request targets as sent.
//
// The program sends the service's target as it builds it, without
// percent-encoding, so a flag or a user name may hold a "?" of its own.
// Such a request line is valid HTTP (RFC 3986 allows "?" in a query), but
// cpp-httplib 0.11 refuses a target with a second "?" (HTTP 400). This
// server reads each request line itself, hands cpp-httplib the line with
// every "?" after the first written as "%3F", and gives the handler the
// target exactly as it arrived (Request::target); the handler splits it at
// the first "?" only. Everything else (headers, keep-alive, answers) is
// cpp-httplib's.
#include <httplib.h>

#include <string>

namespace erpservice {

class TRawTargetServer : public httplib::Server {
 private:
  // Replaces cpp-httplib's loop over one connection's requests.
  bool process_and_close_socket(socket_t sock) override;
  // True when a request starts on sock within the keep-alive time (false
  // as soon as the server stops).
  bool WaitForRequest(socket_t sock) const;
};

// The request line as cpp-httplib may read it: the "?" after the first one
// in the target written as "%3F". Sets target to the target as sent (empty
// when the line has no three parts; it is then passed on unchanged).
std::string ParsableRequestLine(const std::string &line, std::string &target);

}  // namespace erpservice
