#pragma once
// The user on whose behalf the program changes ERP data: the login name, the
// display name and the computer's name, as the operation log and the ERP's
// parameter web service record them.
//
// The data layer must not know the user session (src/users sits above it),
// so the session installs a provider at its creation and everything below
// asks ActingUser(). Without a provider the texts are empty. GUI thread only.
#include <QString>
#include <functional>

struct TActingUser {
  QString loginId;
  QString userName;
  QString client;  // the computer's name
};

using TActingUserProvider = std::function<TActingUser()>;

// Returns the previous provider, so a test can put it back.
TActingUserProvider InstallActingUserProvider(TActingUserProvider provider);
TActingUser ActingUser();
