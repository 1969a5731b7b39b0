#pragma once
// Servers a test starts (the substitute ERP web service) must not outlive
// it: a test that aborts (a sanitizer report, a failed assertion that
// crashes) never runs its destructors.
#include <QProcess>

// Call before process.start(): the kernel kills the child when this test
// process ends, however it ends. Linux only.
void EndWithThisProcess(QProcess &process);
