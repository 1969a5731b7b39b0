#pragma once
// The application database against the version this build needs. A
// program meeting an older database must not work on it: its statements
// would meet tables, columns and routines that are not there yet, and a
// bare SQL error in the middle of a shift says nothing about the cure.
#include <QString>

class TDbConnection;

// The message for the user when the database is older than this build
// needs, naming both versions and the upgrade command; "" when it is new
// enough. Throws the database's error when the version cannot be read.
QString DatabaseTooOldText(TDbConnection &appDb);
