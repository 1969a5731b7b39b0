#include "data/serialisedunit.h"

#include <QRandomGenerator>
#include <QThread>

#include "core/format.h"
#include "core/runlog.h"
#include "data/dm.h"
#include "data/transaction.h"

namespace {

const QString kCreateLockRow = QStringLiteral("insert ignore into %1(%2) values(:lock_key)");
const QString kLockRow = QStringLiteral("select %2 from %1 where %2=:lock_key for update");
const QString kRetry = QStringLiteral("%s遇到锁冲突（%d：%s），第%d次重试");
const QString kNoLockRow = QStringLiteral("%s的锁记录不存在");

}  // namespace

TSerialisedUnit::TSerialisedUnit(const QString &lockTable, const QString &keyColumn,
                                 const QVariant &key, const QString &what)
    : m_createSql(kCreateLockRow.arg(lockTable, keyColumn)),
      m_lockSql(kLockRow.arg(lockTable, keyColumn)),
      m_key(key),
      m_what(what) {}

void TSerialisedUnit::Run(const TUnit &unit) const {
  for (int attempt = 1;; ++attempt) {
    try {
      RunOnce(unit);
      return;
    } catch (const ESqlError &e) {
      if (!IsLockConflict(e) || attempt == kAttempts) throw;
      LogWarning(Format(kRetry, {m_what, e.Code(), e.Message(), attempt}));
      // Units that collided start again at different moments.
      QThread::msleep(kPauseMs + QRandomGenerator::global()->bounded(kPauseSpreadMs * unsigned(attempt)));
    }
  }
}

void TSerialisedUnit::RunOnce(const TUnit &unit) const {
  CreateLockRow();
  std::unique_ptr<TTransaction> transaction = fmDM().NewTransaction(fmDM().AppDB());
  try {
    Lock(*transaction);
    unit(*transaction);
    transaction->Commit();
  } catch (...) {
    // SQL errors have rolled back already; any other failure (a refusal of
    // the unit, a data error) must not reach the committing destructor.
    RollbackQuietly(*transaction);
    throw;
  }
}

void TSerialisedUnit::CreateLockRow() const {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(m_createSql);
  query->SetValue("lock_key", m_key);
  query->ExecSQL();
}

void TSerialisedUnit::Lock(TTransaction &transaction) const {
  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL(m_lockSql);
  query->SetValue("lock_key", m_key);
  query->Open();
  const bool locked = !query->Eof();
  query->Close();
  // Lock rows are never deleted by the program; one removed by hand between
  // the two statements would leave the unit unguarded.
  if (!locked) {
    RollbackQuietly(transaction);
    throw EDataError(Format(kNoLockRow, {m_what}));
  }
}

TSerialisedUnit FindOrCreateUnit(const QString &table, const QString &what) {
  return TSerialisedUnit(QStringLiteral("find_or_create_lock"), QStringLiteral("table_name"), table,
                         what);
}
