// erp-service: the substitute ERP parameter web service for tests and the
// demo. Prints "listening on PORT" once it accepts connections and ends
// cleanly on SIGTERM or SIGINT.
#include <mysql.h>
#include <signal.h>

#include <iostream>
#include <thread>

#include "erp-service/erpservice.h"
#include "erp-service/serviceoptions.h"

namespace {

// Blocks the stop signals in every thread (the server's threads inherit
// the mask), so that only the sigwait() in main() receives them.
sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the service
  return signals;
}

}  // namespace

int main(int argc, char **argv) {
  const auto parsed = erpservice::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    (parsed.help ? std::cout : std::cerr) << parsed.message;
    return parsed.help ? 0 : 2;
  }
  const sigset_t stopSignals = BlockStopSignals();
  mysql_library_init(0, nullptr, nullptr);

  erpservice::TErpService service(*parsed.options);
  const int port = service.Bind();
  if (port < 0) {
    std::cerr << "cannot listen on " << parsed.options->bind << ":" << parsed.options->port
              << std::endl;
    return 1;
  }
  std::cout << "listening on " << port << std::endl;

  bool served = true;
  std::thread server([&] {
    served = service.Run();
    // The server ended by itself: wake the sigwait below.
    kill(getpid(), SIGTERM);
  });
  int received = 0;
  sigwait(&stopSignals, &received);
  service.Stop();
  server.join();
  mysql_library_end();
  return served ? 0 : 1;
}
