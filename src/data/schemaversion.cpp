#include "data/schemaversion.h"

#include "data/schemarecord.h"

// ProgramSchemaVersion() is generated when CMake configures (the number of
// the last db/app file; data/CMakeLists.txt).

int DatabaseSchemaVersion(TDbConnection &db) {
  return TSchemaRecord::VersionOf(TSchemaRecord(db).Read());
}
