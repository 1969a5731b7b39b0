// The run log: recreated at each start, one exact line per entry, silent
// before the start and after the end, whole lines from many threads.
#include <QRegularExpression>
#include <QtTest>
#include <thread>
#include <vector>

#include "core/appclock.h"
#include "support/apptest.h"
#include "core/runlog.h"

class TestRunLog : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { UsePrivateDataFolder(); }
  // Runs after each slot, even one that failed, so a running log or a fixed clock never leaks into
  // the next slot.
  void cleanup() {
    StopRunLog();
    SetClockForTests(nullptr);
  }

  // Each start recreates the file and writes its own start line, so only that line and "second
  // run" remain.
  void secondRunReplacesFirst() {
    StartRunLog();
    LogInfo(QStringLiteral("first run"));
    StopRunLog();
    StartRunLog();
    LogInfo(QStringLiteral("second run"));
    const QStringList lines = RunLogLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(QStringLiteral("Info] 程序开始运行")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral("Info] second run")));
  }

  void exactLineFormat() {
    // A fixed clock makes every prefix identical; 12 milliseconds appear as ".012".
    SetClockForTests([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 12)); });
    StartRunLog();
    LogWarning(QStringLiteral("w"));
    // The arguments are expanded by the same rules that tst_format checks for Format.
    LogError(QStringLiteral("PING %s 第%d次失败"), {QStringLiteral("db1"), 3});
    LogInfo(QStringLiteral("%d%%"), {50});
    StopRunLog();
    QFile file(RunLogFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every line begins with a space before the bracket.
    const QString prefix = QStringLiteral(" [2024-03-05 07:08:09.012 ");
    // The file is read raw, so this checks the UTF-8 text, the CR LF endings and the end line that
    // the stop writes.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             prefix + "Info] 程序开始运行\r\n" + prefix + "Warning] w\r\n" + prefix +
                 "Error] PING db1 第3次失败\r\n" + prefix + "Info] 50%\r\n" + prefix +
                 "Info] 程序结束运行\r\n");
  }

  void debugLinesInDebugBuild() {
#ifdef NDEBUG
    // Skipped in release builds, where LogDebug writes nothing.
    QSKIP("release build");
#endif
    StartRunLog();
    LogDebug(QStringLiteral("select %s"), {QStringLiteral("1")});
    QVERIFY(RunLogLines().constLast().endsWith(QStringLiteral(" Debug] select 1")));
  }

  void silentBeforeStartAndAfterEnd() {
    StartRunLog();
    StopRunLog();
    QVERIFY(!RunLogActive());
    // Logged after the stop, so it must not appear; only the start and end lines remain.
    LogError(QStringLiteral("after end"));
    QStringList lines = RunLogLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).endsWith(QStringLiteral("Info] 程序结束运行")));
    // A second stop writes no second end line.
    StopRunLog();
    QCOMPARE(RunLogLines().size(), 2);
  }

  void wholeLinesFromManyThreads() {
    // 4 threads × 300 lines = 1200 lines expected after the start line.
    constexpr int threadCount = 4, linesPerThread = 300;
    StartRunLog();
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < linesPerThread; ++i)
          LogInfo(QStringLiteral("thread %d line %d"), {t, i});
      });
    for (std::thread &thread : threads) thread.join();
    // mid(1) drops the start line. The log is still running, so there is no end line yet.
    const QStringList lines = RunLogLines().mid(1);
    QCOMPARE(lines.size(), threadCount * linesPerThread);
    // Lines interleaved from several threads would break the count or this whole-line shape.
    const QRegularExpression shape(
        QStringLiteral(R"(^ \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Info\] thread \d line \d+$)"));
    for (const QString &line : lines) QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
  }
};

QTEST_GUILESS_MAIN(TestRunLog)
#include "tst_runlog.moc"
