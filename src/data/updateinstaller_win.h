#pragma once
// The Windows installer of a downloaded program: a batch file in the OEM
// code page, written to the temporary folder and run hidden (see
// updateinstaller.h for its steps). Free of Qt; compiled only on Windows.
#include <string>

struct TWinInstallRequest {
  std::wstring programPath;
  std::wstring newProgramPath;
  std::wstring previousPath;
  std::wstring markerPath;
  unsigned long oldProcessId = 0;
  bool fullScreen = false;
  // Filled by StartWinInstaller: the system folder (GetSystemDirectory),
  // where every tool the batch file calls is taken from, and the file that
  // receives the id of the started program.
  std::wstring systemFolder;
  std::wstring processIdPath;
};

// The batch file's text, converted to the OEM code page. False, with a
// reason in error, when a path holds a character that code page cannot
// represent (the command interpreter would then move the wrong file).
bool BuildWinInstallerBatch(const TWinInstallRequest &request, std::string &batch,
                            std::wstring &error);

// Writes <TEMP>\<program base name>.bat and starts it hidden, without
// waiting. False, with a reason in error, when that fails.
bool StartWinInstaller(const TWinInstallRequest &request, std::wstring &error);
