/*
 * Registers the five work modules, calling each module's register function once, in the fixed
 * order that sets module indexes.
 */
#include "app/modulelist.h"

#include "ui/flags/nylontubeflagmanager.h"
#include "ui/ltplan/ltplanmanager.h"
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
