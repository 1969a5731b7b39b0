// Compiled with NDEBUG (see CMakeLists.txt): a release build writes no
// "Debug" lines, whatever its callers do.
#include <QtTest>

#include "support/apptest.h"
#include "core/runlog.h"

#ifndef NDEBUG
#error "this test must be compiled as a release build"
#endif

class TestRunLogRelease : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { UsePrivateDataFolder(); }

  void noDebugLines() {
    StartRunLog();
    LogDebug(QStringLiteral("plain"));
    LogDebug(QStringLiteral("formatted %s"), {QStringLiteral("x")});
    LogInfo(QStringLiteral("info"));
    StopRunLog();
    const QString text = RunLogLines().join(QLatin1Char('\n'));
    QVERIFY(!text.contains(QStringLiteral("Debug")));
    QCOMPARE(RunLogLines().size(), 3);
  }
};

QTEST_GUILESS_MAIN(TestRunLogRelease)
#include "tst_runlogrelease.moc"
