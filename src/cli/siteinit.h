#pragma once
// korvane-cli db-init: the application database of a new site. Only on an
// empty database: one without users and without tables the program does not
// make (a db-init or db-upgrade that stopped half-way leaves such a
// database, so db-init can simply be run again). It brings the schema to the
// program's files (TSchemaUpgrade, as db-upgrade), applies db/init's files
// (the system parameters the program needs, e.g. the five shifts of
// "出勤班次"; each inserts only what is missing) and stores the first
// administrator with every privilege the user manager knows, the password
// hashed as every password is (Argon2id, users/password.h).
#include <QString>

#include "data/schemaupgrade.h"

struct TFirstAdministrator {
  QString login;
  QString name;
  QString password;
};

class TSiteInit {
 public:
  explicit TSiteInit(TSchemaUpgrade &upgrade) : m_upgrade(upgrade) {}

  // Throws ESchemaRefused when the database is in use already.
  void CheckEmpty();
  // Everything above; the listener hears the upgrade's progress.
  void Run(const TFirstAdministrator &admin, const TClaimOptions &options,
           const TUpgradeListener &listener);

 private:
  qint64 UserCount();

  TSchemaUpgrade &m_upgrade;
};
