#pragma once
// Where the two databases are and which account opens them. Read from the
// deployment settings file "korvane.ini" (beside the program, else in the
// data folder) and overridden by environment variables:
//   KORVANE_APPDB_HOST / _PORT / _USER / _PASSWORD / _NAME / _SOCKET
//   KORVANE_ERPDB_HOST / _PORT / _USER / _PASSWORD / _NAME / _SOCKET
//   KORVANE_ERP_SERVICE   (host:port of the ERP parameter web service;
//                          default: the ERP database's host, port 8082)
//   KORVANE_UPDATE_PUBKEY (hex Ed25519 public key of signed updates)
//   KORVANE_UPDATE_SECRET_KEY_FILE (path of the key that signs uploads)
//   KORVANE_ERP_SERVICE_PERCENT_ENCODE (true: the service's query is sent
//                          percent-encoded; default false, as built)
//   KORVANE_CONNECT_TIMEOUT, KORVANE_READ_TIMEOUT (the GUI thread's bounds)
//   KORVANE_LOADER_CONNECT_TIMEOUT, KORVANE_LOADER_READ_TIMEOUT (workers')
// Ini sections [AppDB], [ErpDB] with keys Host, Port, User, Password,
// Database, Socket; [ErpService] Address, PercentEncode; [Update] PublicKey,
// SecretKeyFile; [Timeouts] Connect, Read, LoaderConnect, LoaderRead (seconds).
// Passwords have no default and are never logged.
#include <QString>

struct TConnectionSettings {
  QString componentName;  // "AppDB" or "ErpDB": used in log lines
  QString host;
  int port = 0;
  QString user;
  QString password;
  QString database;
  QString socket;  // unix socket; empty = TCP to host:port
  // Seconds a connect (or reconnect) may take, and each wait for the server
  // to answer a statement or take what is sent (read and write time-out).
  // Filled in for the thread that opens the links (TWaitBounds).
  int connectTimeoutSeconds = 5;
  int readTimeoutSeconds = 20;
  // Sessions wait for a row lock less long than for an answer, so a lock
  // wait ends as a lock-wait time-out (1205, retried where the unit may be
  // run again) and never as a lost connection. Our own database only.
  bool boundLockWaits = false;
  int lockWaitSeconds = 0;  // 0: the server's own innodb_lock_wait_timeout
  // Adds STRICT_TRANS_TABLES to each session's sql_mode (keeping the rest),
  // so a value too long for its column is refused, never cut silently. Our
  // own database only: the ERP's is another program's.
  bool strictMode = false;
};

// How long a thread's links wait (docs/operations.md): the GUI thread's
// bounds are short, because the screen is frozen for as long as it waits; a
// worker's (the start-up loader) may be longer.
struct TWaitBounds {
  int connectSeconds = 0;
  int readSeconds = 0;
};

// The lock wait of a session whose reads wait readSeconds: a quarter less
// (at least a second less), never under one second.
int LockWaitSecondsFor(int readSeconds);

// settings with the thread's bounds filled in.
TConnectionSettings WithWaitBounds(TConnectionSettings settings, const TWaitBounds &bounds);

struct TDeploymentSettings {
  TConnectionSettings appDb;
  TConnectionSettings erpDb;
  TWaitBounds screenWaits{5, 20};
  TWaitBounds workerWaits{30, 60};
  QString erpServiceAddress;  // "host:port"; default "<ERP host>:8082"
  QString updatePublicKey;
  QString updateSecretKeyFile;  // the path only; the key never leaves its file
  bool erpServicePercentEncode = false;

  // Reads the file and the environment afresh.
  static TDeploymentSettings Load();
  // The settings the program runs with (loaded on first use).
  static const TDeploymentSettings &Current();
  // Re-reads Current() (tests change the environment between cases).
  static void Reload();
};
