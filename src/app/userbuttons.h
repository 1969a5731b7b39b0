#pragma once
// The module buttons for the logged-in user.
#include <QString>

class QWidget;

// Reloads UserSession() and enables the module buttons it may use (what the
// main window does after every successful login).
void UpdateModuleButtons();

// Logs the user in without the login dialog, for tests and developer
// set-ups: builds the module buttons into buttonPanel (once per panel),
// makes workArea the host of the module frames, looks the user up and
// enables the buttons by privilege. False (buttons left disabled) when the
// user does not exist or is forbidden. Does not record a login.
bool LogInWithModuleButtons(const QString &loginId, QWidget *buttonPanel, QWidget *workArea,
                            int buttonHeight);
