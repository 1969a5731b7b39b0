#pragma once
// Which of db/app's files a program carries and a database has had. The
// files travel inside every program (data/schemafiles.h) and a database
// records each one applied in its table schema_files (data/schemarecord.h),
// so a terminal can tell at start whether its database is new enough.
class TDbConnection;

// The number of the last db/app file this program carries: the database version it needs.
int ProgramSchemaVersion();
// The database's version: the largest N such that files 1..N are all recorded in schema_files;
// 0 when the table does not exist. Throws ESqlError on other database errors.
int DatabaseSchemaVersion(TDbConnection &db);
