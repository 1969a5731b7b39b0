#pragma once
// A loopback TCP relay in front of the private MariaDB that cuts one client
// connection at a chosen moment, so a connection loss lands exactly where a
// test needs it: before a statement reaches the server, or after COMMIT has
// reached it but before its answer reaches the client (the server committed,
// the client cannot know), or silently: from the statement on nothing passes
// either way and neither side's socket is closed, as when a cable is pulled
// or a firewall drops the packets (the server never learns the client left).
// Runs on its own thread with plain sockets, so the client may block in the
// test's thread meanwhile.
#include <QByteArray>
#include <atomic>
#include <thread>

class TLossyProxy {
 public:
  enum class Cut { BeforeForwarding, AfterServerAnswered, Silence };
  // Relays to 127.0.0.1:serverPort. The first client packet containing
  // trigger cuts that client's connection as `cut` says; later ones pass.
  TLossyProxy(int serverPort, QByteArray trigger, Cut cut);
  ~TLossyProxy();
  TLossyProxy(const TLossyProxy &) = delete;
  TLossyProxy &operator=(const TLossyProxy &) = delete;

  int Port() const { return m_port; }
  bool Triggered() const { return m_triggered; }

 private:
  void Run();

  int m_serverPort;
  QByteArray m_trigger;
  Cut m_cut;
  int m_listener = -1;
  int m_port = 0;
  int m_wakePipe[2] = {-1, -1};
  std::atomic<bool> m_triggered{false};
  std::thread m_thread;
};
