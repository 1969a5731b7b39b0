#pragma once
// Windows only (no Qt here): a command line for CreateProcess. A program
// gets one text, and its C runtime (or CommandLineToArgvW) splits it by
// the documented rules for blanks, double quotes and the backslashes
// before them; QuotedArgument writes each argument so that it comes back
// exactly, whatever it holds.
#include <string>
#include <vector>

std::wstring QuotedArgument(const std::wstring &argument);
// The arguments, each quoted as needed, separated by blanks.
std::wstring CommandLineOf(const std::vector<std::wstring> &arguments);
