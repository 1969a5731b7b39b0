/*
 * Keeps one upgrade at a time through row 1 of schema_upgrade_claim. Take inserts that row with a
 * random owner token, or else waits, refuses or, with force, takes over a stale row. It then
 * starts a thread that renews heartbeat_at on its own connection. That thread sets m_lost when the
 * row is no longer ours, and CheckHeld turns this into an error. Release stops the thread before
 * deleting the row.
 */
#include "data/schemaclaim.h"

#include <QUuid>
#include <chrono>

#include "core/identity.h"
#include "core/runlog.h"
#include "data/dbconnection.h"
#include "data/transactionquery.h"

namespace {

const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS schema_upgrade_claim ("
    " claim_id     TINYINT      NOT NULL,"
    " owner        CHAR(32)     NOT NULL,"
    " computer     VARCHAR(100) NOT NULL,"
    " os_user      VARCHAR(100) NOT NULL,"
    " db_account   VARCHAR(300) NOT NULL,"
    " claimed_at   DATETIME     NOT NULL,"
    " heartbeat_at DATETIME     NOT NULL,"
    " PRIMARY KEY (claim_id)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci");
// One row at most: claim_id is always 1.
const QString kInsert = QStringLiteral(
    "insert into schema_upgrade_claim (claim_id, owner, computer, os_user, db_account, "
    "claimed_at, heartbeat_at) values (1, :owner, :computer, :os_user, current_user(), now(), "
    "now())");
const QString kHolder = QStringLiteral(
    "select owner, computer, os_user, db_account, "
    "date_format(claimed_at, '%Y-%m-%d %H:%i:%s') as claimed, "
    "timestampdiff(second, heartbeat_at, now()) as silent "
    "from schema_upgrade_claim where claim_id = 1");
// Only the stale claim that was read: another upgrade's --force may have
// taken it over in between.
const QString kTakeOver = QStringLiteral(
    "update schema_upgrade_claim set owner=:owner, computer=:computer, os_user=:os_user, "
    "db_account=current_user(), claimed_at=now(), heartbeat_at=now() "
    "where claim_id = 1 and owner = :old_owner "
    "and timestampdiff(second, heartbeat_at, now()) >= :stale");
// Matching on owner means a row taken over by another upgrade updates nothing, which Beat reads as
// the claim being lost.
const QString kBeat = QStringLiteral(
    "update schema_upgrade_claim set heartbeat_at=now() where claim_id = 1 and owner = :owner");
const QString kRelease =
    QStringLiteral("delete from schema_upgrade_claim where claim_id = 1 and owner = :owner");

const QString kBusy = QStringLiteral(
    "另一个数据库升级正在进行：%1。已等待%2秒，请等它结束后再升级");
const QString kStale = QStringLiteral(
    "数据库升级被%1占用，但它已经%2秒没有心跳（超过%3秒没有心跳即视为已停止）。"
    "如确认那次升级已经停止，请用 --force 接管");
const QString kTakenOver = QStringLiteral("升级占用已被%1接管");

// MySQL's duplicate-entry error: row 1 already exists.
constexpr int kDuplicateKey = 1062;
// The heartbeat's own statements wait no longer than this for an answer.
constexpr int kBeatReadSeconds = 20;

bool ReadHolderRow(TDbConnection &db, TClaimHolder &holder, QString *owner) {
  TTransactionQuery q(db);
  q.SetSQL(kHolder);
  q.Open();
  if (q.Eof()) return false;
  if (owner) *owner = q.AsString("owner");
  holder.computer = q.AsString("computer");
  holder.osUser = q.AsString("os_user");
  holder.dbAccount = q.AsString("db_account");
  holder.claimedAt = q.AsString("claimed");
  holder.silentSeconds = q.AsInt("silent");
  return true;
}

}  // namespace

QString TClaimHolder::Described() const {
  return QStringLiteral("计算机%1上的用户%2（数据库账户%3，%4开始）")
      .arg(computer, osUser, dbAccount, claimedAt);
}

// The heartbeat uses a copy of this connection's settings with its read timeout set to 20 seconds.
// The owner token is a UUID written as 32 hex digits, which fits CHAR(32).
TSchemaClaim::TSchemaClaim(TDbConnection &db, TClaimOptions options)
    : m_db(db),
      m_beatSettings(db.Settings()),
      m_options(options),
      m_owner(QUuid::createUuid().toString(QUuid::Id128)) {
  m_beatSettings.readTimeoutSeconds = kBeatReadSeconds;
}

// A destructor must not throw, so a failed release is only logged, and the row is left to go
// stale.
TSchemaClaim::~TSchemaClaim() {
  try {
    Release();
  } catch (const EKorvaneError &e) {
    LogWarning(QStringLiteral("释放数据库升级占用失败：%1").arg(e.Message()));
  }
}

void TSchemaClaim::CreateTable(TDbConnection &db) {
  TTransactionQuery q(db);
  q.SetSQL(kCreate);
  q.ExecSQL();
}

bool TSchemaClaim::ReadHolder(TDbConnection &db, TClaimHolder &holder) {
  return ReadHolderRow(db, holder, nullptr);
}

// Example with the default options: a holder silent 70 s (>= 60) is refused at once without force
// and taken over with it. A holder silent 3 s is polled every half second and refused once 60 s
// have passed since Take began.
void TSchemaClaim::Take(const TWaiting &waiting) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(m_options.waitSeconds);
  bool told = false;
  for (;;) {
    if (TryInsert()) break;
    TClaimHolder holder;
    QString owner;
    if (!ReadHolderRow(m_db, holder, &owner)) continue;  // released meanwhile
    if (holder.silentSeconds >= m_options.staleSeconds) {
      if (!m_options.force)
        throw EClaimRefused(kStale.arg(holder.Described())
                                .arg(holder.silentSeconds)
                                .arg(m_options.staleSeconds));
      // False means the row changed after it was read, so the loop reads it again.
      if (TryTakeOver(owner)) break;
      continue;
    }
    if (Clock::now() >= deadline)
      throw EClaimRefused(kBusy.arg(holder.Described()).arg(m_options.waitSeconds));
    if (!told && waiting) waiting(holder);
    told = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  m_held = true;
  StartHeartbeat();
}

// claim_id is the key and is always 1, so only one insert can succeed; any other SQL error
// propagates.
bool TSchemaClaim::TryInsert() {
  TTransactionQuery q(m_db);
  q.SetSQL(kInsert);
  q.SetText("owner", m_owner);
  q.SetText("computer", ComputerName());
  q.SetText("os_user", OsUserName());
  try {
    q.ExecSQL();
  } catch (const ESqlError &e) {
    if (e.Code() == kDuplicateKey) return false;
    throw;
  }
  return true;
}

bool TSchemaClaim::TryTakeOver(const QString &oldOwner) {
  TTransactionQuery q(m_db);
  q.SetSQL(kTakeOver);
  q.SetText("owner", m_owner);
  q.SetText("computer", ComputerName());
  q.SetText("os_user", OsUserName());
  q.SetText("old_owner", oldOwner);
  q.SetInt("stale", m_options.staleSeconds);
  q.ExecSQL();
  return q.RowsAffected() == 1;
}

void TSchemaClaim::StartHeartbeat() {
  m_stopping = false;
  m_heartbeat = std::thread([this] {
    // Opened at the first beat: an upgrade shorter than one beat never
    // needs a second session.
    TDbConnection beatDb(m_beatSettings);
    std::unique_lock lock(m_mutex);
    const auto interval = std::chrono::seconds(m_options.heartbeatSeconds);
    // wait_for yields false on timeout, meaning a beat is due, and true once m_stopping is set.
    // The lock is dropped around Beat, which locks m_mutex itself when it records a loss, so a
    // slow statement never holds it.
    while (!m_wake.wait_for(lock, interval, [this] { return m_stopping; })) {
      lock.unlock();
      Beat(beatDb);
      lock.lock();
      if (m_lost) break;
    }
  });
}

// A beat that fails (the server busy or away) is only logged: the next one
// tries again, and the claim turns stale only after many missed beats.
void TSchemaClaim::Beat(TDbConnection &beatDb) {
  try {
    TTransactionQuery q(beatDb);
    q.SetSQL(kBeat);
    q.SetText("owner", m_owner);
    q.ExecSQL();
    if (q.RowsAffected() > 0) return;
    TClaimHolder holder;
    const bool someone = ReadHolderRow(beatDb, holder, nullptr);
    std::lock_guard lock(m_mutex);
    m_takenBy = someone ? holder.Described() : QStringLiteral("另一个升级");
    m_lost = true;
  } catch (const EKorvaneError &e) {
    LogWarning(QStringLiteral("数据库升级占用的心跳失败：%1").arg(e.Message()));
    // The session is closed after a failure, so the next beat does not reuse one left in a failed
    // state.
    beatDb.Close();
  }
}

void TSchemaClaim::StopHeartbeat() {
  if (!m_heartbeat.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_heartbeat.join();
}

// m_lost is atomic and read without the lock; the lock guards only m_takenBy, which the heartbeat
// thread writes.
void TSchemaClaim::CheckHeld() const {
  if (!m_lost) return;
  std::lock_guard lock(m_mutex);
  throw EKorvaneError(kTakenOver.arg(m_takenBy));
}

// The thread is stopped before the delete, so no beat races it. A claim never held, or one lost to
// another upgrade, is not deleted, since the row then belongs to someone else.
void TSchemaClaim::Release() {
  StopHeartbeat();
  if (!m_held || m_lost) {
    m_held = false;
    return;
  }
  m_held = false;
  TTransactionQuery q(m_db);
  q.SetSQL(kRelease);
  q.SetText("owner", m_owner);
  q.ExecSQL();
}
