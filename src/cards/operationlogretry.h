#pragma once
// The operation-log row of a change the ERP has accepted. The change cannot
// be taken back, so a failed write that a restarting application server or
// a killed connection explains is tried again, with short pauses, for up to
// OperationLogRetryMs; the row is still written at most once
// (TOperationWrite). The pauses run the event loop with the busy hook on
// (erpparamservice.h). GUI thread.
#include <QString>

#include "data/operationlog.h"

inline constexpr int OperationLogRetryMs = 20000;
// Tests shorten the retries; a negative value restores OperationLogRetryMs.
void SetOperationLogRetryForTests(int milliseconds);

// True when the row is in op_log; false with the last error in *reason.
bool WriteOperationRetrying(const TOperationRec &rec, QString *reason);
