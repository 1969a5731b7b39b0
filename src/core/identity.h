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
