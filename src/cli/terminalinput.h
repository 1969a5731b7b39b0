#pragma once
// Reading a secret from whoever runs korvane-cli: from the terminal with
// its echo off, or from standard input when that is a pipe or a file (a
// script). Free of Qt: the Windows half is Win32 code (terminalinput_win.cpp),
// the other POSIX (terminalinput_posix.cpp).
#include <string>

// True when standard input is a terminal (a console on Windows).
bool StandardInputIsTerminal();
// One line typed at the terminal without showing it, as UTF-8, without its
// line end; false at the end of input.
bool ReadHiddenLine(std::string &line);
// One line of standard input (UTF-8) without its line end; false at the end
// of input before any character.
bool ReadInputLine(std::string &line);
