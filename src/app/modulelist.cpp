#include "app/modulelist.h"

#include "ui/users/myaccount.h"
#include "modules/placeholders.h"
#include "ui/flags/nylontubeflagmanager.h"
#include "ui/users/usermanager.h"

void RegisterAllModules() {
  registerMyAccountModule();
  registerUserManagerModule();
  registerNylonTubeFlagModule();
  registerLTPlanModule();
  registerTechCardsViewerModule();
}
