#pragma once
// The first administrator's password for db-init: never on the command line
// (it would stay in the shell's history and show in the process list).
// From a terminal it is typed twice without echo; from a pipe or a file
// (a script) it is the first line of standard input.
#include <QString>

#include "data/sqlerror.h"

// Throws EKorvaneError: nothing given, an empty password, or two typings
// that differ.
QString ReadNewPassword();
