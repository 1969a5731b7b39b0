/*
 * Reads bytes up to LF and drops one CR before it; any byte read, even a lone LF, makes the result
 * true.
 */
#include "cli/terminalinput.h"

#include <cstdio>

bool ReadInputLine(std::string &line) {
  line.clear();
  int c = 0;
  bool any = false;
  while ((c = std::getchar()) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(char(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}
