#include "support/childprocess.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

void EndWithThisProcess(QProcess &process) {
  const pid_t test = getpid();
  // Runs in the child between fork and exec; the death signal survives the
  // exec. A test that died before the signal was set is seen as a new
  // parent.
  process.setChildProcessModifier([test] {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != test) _exit(1);
  });
}
