#pragma once
// The spooler's answer to the last job handed over by this thread. Qt's
// print engines report success whatever the spooler said; on Linux the
// CUPS library keeps the answer (cupsLastError), elsewhere a job that left
// the painter counts as taken.
#include <QString>

void ResetSpoolerError();
// False with the spooler's reason in *error when it refused the job.
bool SpoolerAccepted(QString *error);
