#pragma once
// The busy animation: an animated picture in the middle of the screen over
// everything, all windows disabled, the mouse pointer hidden. Nests:
// AppBusy(true) twice needs AppBusy(false) twice; extra offs are ignored.
void AppBusy(bool on);
bool AppBusyActive();
