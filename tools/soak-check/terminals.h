#pragma once
// The terminals came through: each ended its run by itself (no crash, no
// hang; the AddressSanitizer build ends a terminal with an error code on a
// memory fault), no operation ran longer than its kind's bound (a server
// that stops answering holds no operation longer than the program's
// time-outs and retries allow: soak-check/operationbounds.h), after each
// freeze every terminal did work again, and after the last fault each one
// did work again without a restart: it ran operations after the servers
// were back, and every one that started a little later was done or skipped
// (a refusal the program gives on healthy servers counts as done work).
#include "soak-check/invariant.h"

class TTerminals : public TInvariant {
 public:
  QString Name() const override { return QStringLiteral("terminals"); }
  TFindings Check(const TSoakRun &run) const override;
};
