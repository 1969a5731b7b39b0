#pragma once
// Writes parameter changes into the substitute ERP database: one UPDATE of
// one ct_technology row sets the requested parameters_json members (keeping
// the order of the existing ones, appending new ones), p_name, p_updated_at
// and updated_at, and records the change in ct_param_change in the same
// transaction (no record when nothing changed). Values are bound, never
// pasted into the SQL text.
// Each call opens its own connection, so calls from several server threads
// never share a client handle.
#include <cstdint>
#include <string>

#include "erp-service/updaterequest.h"

namespace erpservice {

struct TDbSettings {
  std::string host = "127.0.0.1";
  unsigned port = 33066;
  std::string user = "qtxadm";
  std::string password;
  std::string database = "newcrm";
  std::string socket;  // unix socket; empty = TCP to host:port
};

struct TStoreResult {
  enum class TKind { Updated, NoSuchCard, NotAnObject, DatabaseError };
  TKind kind = TKind::DatabaseError;
  std::string error;  // the refusal text for the program's user
};

class TTechCardStore {
 public:
  explicit TTechCardStore(TDbSettings settings);

  // updatedAt (ERP time) goes into updated_at and p_updated_at.
  TStoreResult Update(const TUpdateRequest &request, int64_t updatedAt) const;

 private:
  TDbSettings m_settings;
};

}  // namespace erpservice
