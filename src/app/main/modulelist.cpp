/*
 * Registers the five work modules by calling each module's register function once, in a fixed
 * order.
 */
#include "modulelist.h"

#include "myaccount.h"
#include "placeholders.h"
#include "usermanager.h"

void RegisterAllModules() {
  registerMyAccountModule();
  registerUserManagerModule();
  registerNylonTubeFlagModule();
  registerLTPlanModule();
  registerTechCardsViewerModule();
}
