#pragma once
// The installer that replaces the program file after the program has
// ended: a shell script (Linux) or a batch file (Windows, written in the
// OEM code page by updateinstaller_win.cpp). It
//   1. waits until the old process (by id) has ended;
//   2. keeps the old file as <name>.previous (Linux: a hard link, then the
//      new file is renamed over the program, so a program file always
//      exists; Windows: MOVE old to .previous, then new to the program);
//   3. starts the program with "--skip-upgrade" (and "--full-screen" when
//      the old one ran so);
//   4. waits up to StartedMarkerWaitSeconds for <name>.started; without it
//      (or when the new process ends first) it stops the new process, puts
//      .previous back and starts that with "--skip-upgrade";
//   5. deletes itself.
#include <QByteArray>
#include <QString>

inline constexpr int StartedMarkerWaitSeconds = 30;

struct TUpdateInstallRequest {
  QString programPath;
  QString newProgramPath;
  QString previousPath;
  QString markerPath;
  qint64 oldProcessId = 0;
  bool fullScreen = false;
};

// Writes the installer and starts it detached, without waiting. Throws
// EKorvaneError when it cannot be written or started (or, on Windows, when a
// path holds a character the OEM code page cannot represent).
void StartUpdateInstaller(const TUpdateInstallRequest &request);

#ifndef _WIN32
// The shell script's text; every path single-quoted for sh.
QByteArray UpdateInstallerScript(const TUpdateInstallRequest &request);
// 'text' for sh: any ' inside becomes '\''.
QByteArray ShellQuote(const QByteArray &text);
#endif
