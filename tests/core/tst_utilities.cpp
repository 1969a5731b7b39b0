// Helpers: thousands, weekday names, message names, and PingHost against a
// stand-in `ping` first on PATH.
#include <QFile>
#include <QtTest>

#include "support/apptest.h"
#include "core/runlog.h"
#include "core/utilities.h"

namespace {

// The stand-in answers as the mode in $PING_MODE says and appends its
// arguments to $PING_LOG, one line per run. "fail-twice" fails the first
// two runs (no reply) and then answers.
const char *const StandInPing = R"(#!/bin/sh
echo "$@" >> "$PING_LOG"
runs=$(wc -l < "$PING_LOG")
case "$PING_MODE" in
  reply) echo "64 bytes from 10.0.0.5: icmp_seq=1 ttl=64 time=0.3 ms"; exit 0 ;;
  windows-reply) echo "Reply from 10.0.0.5: bytes=32 time<1ms TTL=128"; exit 0 ;;
  unreachable) echo "Reply from 10.0.0.254: Destination host unreachable."; exit 0 ;;
  silent) echo "1 packets transmitted, 0 received, 100% packet loss"; exit 1 ;;
  fail-twice) [ "$runs" -le 2 ] && exit 1
              echo "64 bytes from 10.0.0.5: icmp_seq=1 ttl=64 time=0.3 ms"; exit 0 ;;
esac
exit 2
)";

// Returns the text after " Level] " on each line that has it. The offset level.size() + 3 skips
// the leading space, the ']' and the following space: for "Warning", 7 + 3 = 10 characters.
QStringList LinesOfLevel(const QString &level) {
  QStringList result;
  for (const QString &line : RunLogLines()) {
    const qsizetype at = line.indexOf(QLatin1Char(' ') + level + QStringLiteral("] "));
    if (at >= 0) result << line.mid(at + level.size() + 3);
  }
  return result;
}

}  // namespace

class TestUtilities : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    m_bin = InstallStandIn(QStringLiteral("ping"), StandInPing);
    qputenv("PING_LOG", RunsFile().toLocal8Bit());
    // Shortens the pause between tries, so the ten-failure case finishes quickly.
    SetPingRetryPauseForTests(1);
  }
  void init() {
    // Each slot counts only its own runs, because the script numbers its runs by the lines in this
    // file.
    QFile::remove(RunsFile());
    StartRunLog();
  }
  void cleanup() { StopRunLog(); }

  void formatThousands_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("three digits") << qint64(999) << "999";
    QTest::newRow("four digits") << qint64(1000) << "1,000";
    QTest::newRow("millions") << qint64(1234567) << "1,234,567";
    QTest::newRow("negative") << qint64(-1234567) << "-1,234,567";
    // The smallest qint64, whose magnitude does not fit in qint64, checks the sign at the edge of
    // the range.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808";
  }
  void formatThousands() {
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    QCOMPARE(FormatThousands(n), expected);
  }

  void weekdayName() {
    const QStringList expected = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    // 1 January 2024 is a Monday, so adding 0 to 6 days walks Monday to Sunday. 31 March 2024
    // checks a Sunday in another month.
    const QDate monday(2024, 1, 1);
    for (int i = 0; i < 7; ++i) QCOMPARE(WeekdayName(monday.addDays(i)), expected.at(i));
    QCOMPARE(WeekdayName(QDate(2024, 3, 31)), QStringLiteral("周日"));
  }

  void messageName_data() {
    QTest::addColumn<uint>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("create") << 1u << "WM_CREATE";
    QTest::newRow("key down") << 256u << "WM_KEYDOWN";
    QTest::newRow("non-client mouse leave") << 674u << "WM_NCMOUSELEAVE";
    QTest::newRow("theme changed") << 794u << "WM_THEMECHANGED";
    QTest::newRow("user") << 1024u << "WM_USER";
    QTest::newRow("page setup first") << 1025u << "WM_PSD_FULLPAGERECT";
    QTest::newRow("page setup last") << 1030u << "WM_PSD_YAFULLPAGERECT";
    QTest::newRow("font dialog") << 1126u << "WM_CHOOSEFONT_SETFLAGS";
    QTest::newRow("app") << 32768u << "WM_APP";
    // A number with no name comes back as its decimal text.
    QTest::newRow("not in the set") << 2u << "2";
    QTest::newRow("input is not in the set") << 255u << "255";
  }
  void messageName() {
    QFETCH(uint, message);
    QFETCH(QString, expected);
    QCOMPARE(MessageName(message), expected);
  }

  void pingAnswered_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("linux ttl") << QByteArray("reply");
    QTest::newRow("windows TTL") << QByteArray("windows-reply");
  }
  void pingAnswered() {
    QFETCH(QByteArray, mode);
    qputenv("PING_MODE", mode);
    QVERIFY(PingHost(QStringLiteral("db1"), 3));
    // A single run: the logged argument line is PingArguments joined with spaces, followed by the
    // host.
    QCOMPARE(Runs(), QStringList{PingArguments().join(' ') + " db1"});
    QCOMPARE(RunLogLines().size(), 1);  // the start line only
  }

  void pingUnreachableRetriesAtOnce() {
    qputenv("PING_MODE", "unreachable");
    QVERIFY(!PingHost(QStringLiteral("db1"), 3));
    QCOMPARE(Runs().size(), 3);
    const QStringList warnings = LinesOfLevel(QStringLiteral("Warning"));
    // Each of the three tries logs two warnings, the command line and then the reply, and no
    // error.
    QCOMPARE(warnings.size(), 6);
    for (int i = 0; i < 6; i += 2) {
      QCOMPARE(warnings.at(i), "ping " + PingArguments().join(' ') + " db1");
      QVERIFY(warnings.at(i + 1).contains(QStringLiteral("Destination host unreachable")));
    }
    QVERIFY(LinesOfLevel(QStringLiteral("Error")).isEmpty());
  }

  void pingSilentHostGivesUpAfterTenFailures() {
    qputenv("PING_MODE", "silent");
    // Tries are allowed up to 120, but it stops after PingMaxFailures failures, each logged with
    // its number.
    QVERIFY(!PingHost(QStringLiteral("db1"), 120));
    QCOMPARE(Runs().size(), PingMaxFailures);
    QStringList expected;
    for (int i = 1; i <= PingMaxFailures; ++i)
      expected << QStringLiteral("PING db1 第%1次失败").arg(i);
    QCOMPARE(LinesOfLevel(QStringLiteral("Error")), expected);
  }

  void pingTriesUsedUp() {
    qputenv("PING_MODE", "silent");
    // Here the try limit of 2 comes before PingMaxFailures.
    QVERIFY(!PingHost(QStringLiteral("db1"), 2));
    QCOMPARE(Runs().size(), 2);
    QCOMPARE(LinesOfLevel(QStringLiteral("Error")).size(), 2);
  }

  void pingAnswersAfterFailures() {
    qputenv("PING_MODE", "fail-twice");
    // Runs 1 and 2 fail and run 3 answers, so two numbered errors are logged before success.
    QVERIFY(PingHost(QStringLiteral("db1"), 5));
    QCOMPARE(Runs().size(), 3);
    QCOMPARE(LinesOfLevel(QStringLiteral("Error")),
             (QStringList{"PING db1 第1次失败", "PING db1 第2次失败"}));
  }

 private:
  QString RunsFile() const { return m_bin + QStringLiteral("/runs.log"); }
  QStringList Runs() const {
    QFile file(RunsFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    // SkipEmptyParts drops the empty piece after the final newline, so the count equals the number
    // of runs.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  QString m_bin;
};

QTEST_GUILESS_MAIN(TestUtilities)
#include "tst_utilities.moc"
