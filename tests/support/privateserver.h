#pragma once
// A MariaDB server of one test's own, for faults that must not reach the
// server the whole test run shares: Freeze() stops the server process
// (SIGSTOP), so it keeps its connections and answers nothing, as a frozen
// host or a cable pulled out would. A fresh data folder, a free loopback
// port and a unix socket, the program's account "korvane"; the server ends
// with the test (also when the test dies) and its folder is removed.
#include <QProcess>
#include <QTemporaryDir>

#include "support/testdatabase.h"

class TPrivateServer {
 public:
  TPrivateServer();  // fails the test process when the server cannot start
  ~TPrivateServer();
  TPrivateServer(const TPrivateServer &) = delete;
  TPrivateServer &operator=(const TPrivateServer &) = delete;

  const TTestServer &Address() const { return m_address; }
  void Freeze();
  void Thaw();

 private:
  QTemporaryDir m_folder;
  QProcess m_server;
  TTestServer m_address;
};

// Thaws the server when it goes, so a failed check never leaves it frozen
// for the rest of the test.
class TFrozen {
 public:
  explicit TFrozen(TPrivateServer &server) : m_server(server) { m_server.Freeze(); }
  ~TFrozen() { m_server.Thaw(); }
  TFrozen(const TFrozen &) = delete;
  TFrozen &operator=(const TFrozen &) = delete;

 private:
  TPrivateServer &m_server;
};
