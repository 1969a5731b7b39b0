#pragma once
// The program's version: the local time of the build, "yyyy-mm-dd hh:nn:ss",
// taken anew at every build of the program (SOURCE_DATE_EPOCH overrides it
// for reproducible builds). The self-update stores it with an uploaded
// program and compares it to decide whether a newer program exists.
//
// The stamp is defined in one generated source file of the program
// (programstamp.cpp; other executables get the library's buildstamp.cpp of
// the configure run), so a second executable can be linked with a source of
// its own that defines a later stamp (the self-update tests do).
#include <QString>

extern const char BuildTimeStamp[];

// The build's target: a program only installs uploads of its own target.
#ifdef _WIN32
inline constexpr char BuildTarget[] = "WIN64";
#else
inline constexpr char BuildTarget[] = "LINUX64";
#endif

// The version text compared and stored by the self-update: the stamp, with
// " DEBUG" appended in a debug build (NDEBUG not defined), which may not be
// uploaded.
QString AppVersionText();
bool IsDebugVersion(const QString &versionText);
