#pragma once
// TSchemaClaim: one upgrade of a database at a time. The upgrade inserts a
// row into schema_upgrade_claim and commits it before it runs its first
// file: a row lock would not do, since the first DDL statement commits
// whatever transaction holds it. While the files run, a thread of its own,
// on a connection of its own, renews the row's heartbeat_at every few
// seconds (server time). A second upgrade that meets the row waits for it
// to go, a bounded time, then is refused naming the computer and user that
// hold it. A claim whose heartbeat is older than StaleSeconds belongs to an
// upgrade that died (its process killed, its computer off): only --force
// takes it over, because a wrongly stale claim (a frozen heartbeat) would
// let two upgrades run at once. The claim is released at the end, also
// after a failure.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "data/connectionsettings.h"
#include "data/schemaerrors.h"

class TDbConnection;

// The claim could not be had; the message says who holds it.
class EClaimRefused : public ESchemaRefused {
 public:
  using ESchemaRefused::ESchemaRefused;
};

struct TClaimHolder {
  QString computer;
  QString osUser;
  QString dbAccount;
  QString claimedAt;      // server time, "yyyy-MM-dd hh:mm:ss"
  qint64 silentSeconds = 0;  // since its last heartbeat, by the server's clock
  // "计算机 PC-7 上的用户 wang（数据库账户 root@%，2026-05-04 10:11:12开始）"
  QString Described() const;
};

struct TClaimOptions {
  bool force = false;          // take over a stale claim
  int waitSeconds = 60;        // for a live claim to go
  int staleSeconds = 60;       // heartbeat older than this: stale
  int heartbeatSeconds = 5;
};

class TSchemaClaim {
 public:
  // waiting is told once when the claim of another upgrade makes this one wait.
  using TWaiting = std::function<void(const TClaimHolder &holder)>;

  TSchemaClaim(TDbConnection &db, TClaimOptions options);
  ~TSchemaClaim();  // releases a claim still held
  TSchemaClaim(const TSchemaClaim &) = delete;
  TSchemaClaim &operator=(const TSchemaClaim &) = delete;

  // Makes the claim table when it is missing.
  static void CreateTable(TDbConnection &db);
  // The claim now held, if any (db-status).
  static bool ReadHolder(TDbConnection &db, TClaimHolder &holder);

  // Takes the claim, waiting or taking over as the options say; throws
  // EClaimRefused.
  void Take(const TWaiting &waiting);
  // Throws when the heartbeat found the claim taken over (by --force of an
  // upgrade that thought this one dead): the upgrade must stop.
  void CheckHeld() const;
  void Release();

 private:
  bool TryInsert();
  bool TryTakeOver(const QString &oldOwner);
  void StartHeartbeat();
  void StopHeartbeat();
  void Beat(TDbConnection &beatDb);

  TDbConnection &m_db;
  TConnectionSettings m_beatSettings;
  TClaimOptions m_options;
  QString m_owner;  // random token of this upgrade
  bool m_held = false;

  std::thread m_heartbeat;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  std::atomic<bool> m_lost{false};
  QString m_takenBy;  // who took it over (under m_mutex)
};
