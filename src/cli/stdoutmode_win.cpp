/*
 * Flushes what standard output buffered in text mode, then switches its descriptor to binary.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/stdoutmode.h"

void UseBinaryStandardOutput() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}
