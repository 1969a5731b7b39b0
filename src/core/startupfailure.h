#pragma once
// A failure before any window exists (the run log or the configuration file
// cannot be made) must still reach the user: on Windows a program started
// from the desktop has no console, so the text goes to a system message box
// there; elsewhere it goes to stderr.
#include <QString>

void ReportStartupFailure(const QString &caption, const QString &text);
