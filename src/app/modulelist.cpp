#include "app/modulelist.h"

#include "modules/placeholders.h"
#include "ui/flags/nylontubeflagmanager.h"
#include "ui/techcards/techcardsviewer.h"
#include "ui/users/myaccount.h"
#include "ui/users/usermanager.h"

void RegisterAllModules() {
  registerMyAccountModule();
  registerUserManagerModule();
  registerNylonTubeFlagModule();
  registerLTPlanModule();
  registerTechCardsViewerModule();
}
