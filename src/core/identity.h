#pragma once
// Who the program is and where it keeps its per-user files.
#include <QString>

inline const QString VendorName = QStringLiteral("Tessarine");
inline const QString ApplicationName = QStringLiteral("Korvane软件");

// Installs the names into QCoreApplication and creates DataFolder() (errors
// ignored). Call once, first thing in main() and in every test.
void InitIdentity();
// <per-user local data folder>/Tessarine/Korvane软件/ with a trailing '/'.
QString DataFolder();
// The Windows computer name (COMPUTERNAME); elsewhere the host name stands
// in for it.
QString ComputerName();
// The name of the account the program runs under on this computer (Windows:
// USERNAME; elsewhere USER, LOGNAME, else the account of the user id).
QString OsUserName();
