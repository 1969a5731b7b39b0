/*
 * The hidden line comes from the shared ReadInputLine with the terminal's echo turned off around
 * it and the saved settings restored afterwards; on a pipe or a file the settings are left alone.
 */
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "cli/terminalinput.h"

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool ReadHiddenLine(std::string &line) {
  termios saved{};
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios hidden = saved;
    hidden.c_lflag &= ~tcflag_t(ECHO);
    hidden.c_lflag |= ECHONL;  // the Enter key still moves to the next line
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
  }
  const bool read = ReadInputLine(line);
  if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return read;
}
