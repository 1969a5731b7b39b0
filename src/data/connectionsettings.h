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
// Ini sections [AppDB], [ErpDB] with keys Host, Port, User, Password,
// Database, Socket; [ErpService] Address; [Update] PublicKey, SecretKeyFile;
// [ErpService] PercentEncode.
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
  int connectTimeoutSeconds = 300;
  int readTimeoutSeconds = 0;  // 0 = the client's default (none)
  // Adds STRICT_TRANS_TABLES to each session's sql_mode (keeping the rest),
  // so a value too long for its column is refused, never cut silently. Our
  // own database only: the ERP's is another program's.
  bool strictMode = false;
};

struct TDeploymentSettings {
  TConnectionSettings appDb;
  TConnectionSettings erpDb;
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
