#pragma once
// Windows only (no Qt here): the update swap, the steps that
// data/updateinstaller.h promises, run by korvane-swap.exe after the
// program that downloaded an update has started it and ended:
//   1. waits until the old process has ended (by the handle it inherited);
//   2. keeps the old file as <name>.previous and moves the new one in;
//   3. starts the program with --skip-upgrade (and --full-screen when the
//      old one ran so) and keeps the new process's handle;
//   4. waits up to the given seconds for <name>.started; without it, or
//      when the new process ends first, stops that process (by its handle,
//      so no other), puts .previous back and starts it with --skip-upgrade.
// A step that fails leaves a program in place and starts it: a terminal is
// never left without its program.
#include <windows.h>

#include "core/swaprequest_win.h"
#include "updateswap/swaplog_win.h"

enum class TSwapOutcome { Installed = 0, RolledBack = 1, Failed = 3 };

class TProgramSwap {
 public:
  TProgramSwap(const TSwapRequest &request, TSwapLog &log);
  TSwapOutcome Run();

 private:
  bool waitForOldProgram();
  bool keepPrevious();
  bool moveNewIn();
  bool startProgram(PROCESS_INFORMATION &started);
  bool waitForMarker(HANDLE newProcess);
  void stopProcess(HANDLE process);
  TSwapOutcome restorePrevious();
  TSwapOutcome startOldProgram(TSwapOutcome outcome);

  const TSwapRequest &m_request;
  TSwapLog &m_log;
};
