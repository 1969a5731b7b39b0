#pragma once
// Which database servers the application database may live on. db/app's
// files use MariaDB's syntax, so only MariaDB will do, and no older one than
// the oldest release that has everything the files use (docs/operations.md):
//   - the JSON column type (machines.machine_attr) and JSON_VALUE (the
//     machines trigger): MariaDB 10.2.7 and 10.2.3;
//   - keys longer than 767 bytes (db_dict's (table_name, field_name) in
//     utf8mb4 is 768), which InnoDB takes by default from 10.2.2;
//   - CREATE OR REPLACE of routines and triggers (10.1.4) and ADD COLUMN /
//     ADD KEY IF NOT EXISTS (10.0.2).
// The tests run on Debian 12's MariaDB 10.11.
#include <QString>

inline constexpr int kOldestMariaDb[3] = {10, 2, 7};

struct TServerVersion {
  bool mariaDb = false;
  int major = 0;
  int minor = 0;
  int patch = 0;

  // From the text VERSION() answers ("10.11.6-MariaDB-0+deb12u1", "8.0.36").
  static TServerVersion Parse(const QString &versionText);
  bool AtLeast(const int (&oldest)[3]) const;
};

// Empty when the application database may live on a server that answers
// VERSION() with versionText; otherwise why not, naming the oldest
// supported version.
QString ServerRefusal(const QString &versionText);
