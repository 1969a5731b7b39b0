#pragma once
// The installer that replaces the program file after the program has
// ended: a shell script (Linux) or the update swap program korvane-swap.exe
// (Windows: src/updateswap, carried in the program's resources as
// ":/UPDATESWAP" and written to the data folder at each update, so a
// terminal installed from the zip has it too). It
//   1. waits until the old process has ended (Linux: by its id, a zombie
//      counts as ended; Windows: by a handle to it that the swap program
//      inherits, which no other process can come to own);
//   2. keeps the old file as <name>.previous (a hard link, or a copy where
//      the file system has none, then the new file is renamed over the
//      program, so a program file always exists);
//   3. starts the program with "--skip-upgrade" (and "--full-screen" when
//      the old one ran so);
//   4. waits up to StartedMarkerWaitSeconds for <name>.started; without it
//      (or when the new process ends first) it stops the new process (that
//      one only), puts .previous back and starts that with "--skip-upgrade";
//   5. is gone afterwards: the script deletes itself; a running program
//      cannot delete its own file on Windows, so the program removes the
//      swap program left in the data folder at its next start
//      (RemoveLeftOverInstaller).
#include <QByteArray>
#include <QString>

inline constexpr int StartedMarkerWaitSeconds = 30;

struct TUpdateInstallRequest {
  QString programPath;
  QString newProgramPath;
  QString previousPath;
  QString markerPath;
  // The Linux script waits for this id; on Windows the swap program gets a
  // handle to the process instead (updateinstaller_win.h).
  qint64 oldProcessId = 0;
  bool fullScreen = false;
};

// Writes the installer and starts it detached, without waiting. Throws
// EKorvaneError when it cannot be written or started.
void StartUpdateInstaller(const TUpdateInstallRequest &request);

// At start: removes the Windows swap program an earlier update left in the
// data folder (while it still runs, the file stays until the next start).
// Nothing to do on Linux.
void RemoveLeftOverInstaller();

#ifndef _WIN32
// The shell script's text; every path single-quoted for sh.
QByteArray UpdateInstallerScript(const TUpdateInstallRequest &request);
// 'text' for sh: any ' inside becomes '\''.
QByteArray ShellQuote(const QByteArray &text);
#endif
