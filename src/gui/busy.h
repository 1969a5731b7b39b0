#pragma once
// The busy animation: an animated picture in the middle of the screen over
// everything, all windows disabled, the mouse pointer hidden. Nests:
// AppBusy(true) twice needs AppBusy(false) twice; extra offs are ignored.
// GUI thread only; without a QApplication only the count changes.
void AppBusy(bool on);
bool AppBusyActive();
// Ends the animation whatever the count and frees the picture; called at
// the orderly end of the program, while the windows still exist.
void FinalizeAppBusy();
