#pragma once
// The zip archive that carries the program through the application
// database (libzip): one entry, named by the program file's name.
#include <QString>

// The largest program a terminal unpacks (the entry's uncompressed size).
inline constexpr qint64 MaxProgramSize = qint64(512) * 1024 * 1024;

// Zips programPath into archivePath (replaced) as its only entry, deflated.
// Throws EKorvaneError.
void ZipProgramFile(const QString &programPath, const QString &archivePath);

// Writes the archive's first entry to outPath (replaced) after checking that
// its name is a plain file name (no "/", "\", ":", not "." or "..") and that
// its declared size is at most maxSize; the bytes written never exceed the
// declared size. Outside Windows the file is made executable (0755) and
// synced to disk. On any failure outPath is removed and EUpdateRefused
// (archive checks) or EKorvaneError (file errors) is thrown.
void ExtractProgramFile(const QString &archivePath, const QString &outPath,
                        qint64 maxSize = MaxProgramSize);

// True for a plain file name that cannot reach outside its folder.
bool IsPlainEntryName(const QString &name);
