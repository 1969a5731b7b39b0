#pragma once
// Makes the MySQL client library available before the first connection. On
// Windows the program carries the client DLL in its resources (":/LIBMYSQL",
// embedded by the build option KORVANE_CLIENT_DLL), writes it to the data
// folder as "libmysql64.dll" and loads it from there (the import is
// delay-loaded); elsewhere the system library is linked and this does
// nothing. Throws ESqlError when the library cannot be made ready.
#include <QByteArray>
#include <QString>

void PrepareClientLibrary();

// Makes the file at path hold exactly content: a file of another size or
// hash (cut off by a crash or a full disk, or left by an older program) is
// replaced, atomically, so a cut-off file is never trusted. False when the
// file could not be written. Returns at once when it already holds content.
bool InstallLibraryFile(const QString &path, const QByteArray &content);
