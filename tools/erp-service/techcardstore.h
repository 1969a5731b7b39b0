#pragma once
// Writes parameter changes into the substitute ERP database: the card's
// ct_technology row is read and locked, the requested parameters_json
// members, p_name and p_updated_at are set on the service's side
// (jsonmembers.h: the ERP's MySQL 5.6 has no JSON functions), the row is
// written back with its updated_at, and the change is recorded in
// ct_param_change in the same transaction (no record when nothing changed).
// Values are bound, never pasted into the SQL text.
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
