// The update end to end on Linux, with real processes: the program, started
// on the demo databases from a folder whose path holds a blank and Chinese
// characters, finds a signed later build in the application database,
// verifies and unpacks it, ends, and its installer script puts the new
// file in place and starts it with "--skip-upgrade". A new program that
// never comes up is rolled back and its version refused. Every process the
// test starts, directly or through the script, is waited for or ended by
// its process id.
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>

#include "support/apptest.h"
#include "support/testdatabase.h"
#include "support/updatetest.h"

namespace {

const QString ProgramFolder = QStringLiteral("程序 目录");

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool processExists(qint64 pid) {
  const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.isEmpty()) return false;
  const qsizetype close = stat.lastIndexOf(')');
  return close < 0 || stat.mid(close + 2, 1) != "Z";
}

// Ends a process the program's installer started, by its id.
void endProcess(qint64 pid) {
  if (pid <= 0) return;
  ::kill(pid_t(pid), SIGTERM);
  QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), 10000);
}

// The started marker: the version line and the process id line.
struct TMarker {
  QString version;
  qint64 pid = 0;
};

TMarker readMarker(const QString &path) {
  const QList<QByteArray> lines = readFile(path).split('\n');
  if (lines.size() < 2) return {};
  return {QString::fromUtf8(lines[0]), lines[1].toLongLong()};
}

}  // namespace

class TestUpdateEndToEnd : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TestDatabase> m_db;
  std::unique_ptr<TUpdateFixture> m_update;
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_program;  // the terminal's copy of the program
  QString m_home;     // the terminal's home (data folder, configuration)

  QString dataFolder() const {
    return m_home + QStringLiteral("/.local/share/Tessarine/Korvane软件/");
  }

  // Starts the terminal's program and waits until it has ended by itself.
  void runUntilItEnds() {
    QProcess terminal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home);
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::ForwardedChannels);
    terminal.start(m_program, {});
    QVERIFY(terminal.waitForStarted(10000));
    QVERIFY2(terminal.waitForFinished(240000), "the program did not end for its update");
    QCOMPARE(terminal.exitStatus(), QProcess::NormalExit);
  }

  // Waits for a started marker whose version passes accepted and for the
  // installer script to have removed itself.
  void waitForStart(const std::function<bool(const QString &)> &accepted, const QString &what,
                    TMarker &marker) {
    const QString markerPath = m_program + QStringLiteral(".started");
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                   marker = readMarker(markerPath);
                   return !marker.version.isEmpty() && accepted(marker.version);
                 },
                 120000),
             qPrintable(QStringLiteral("no start of ") + what));
    QVERIFY(QTest::qWaitFor(
        [this] {
          return QDir(dataFolder()).entryList({QStringLiteral("update-*")}, QDir::Files).isEmpty();
        },
        60000));
  }

 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
    InstallAnsweringPing();
    m_update = std::make_unique<TUpdateFixture>();
    m_update->UsePublicKey();
  }

  void init() {
    m_db = std::make_unique<TestDatabase>();
    QProcess demo;
    demo.start(QStringLiteral("python3"),
               {TestDatabase::SourceDir() + QStringLiteral("/db/demo/generate.py"),
                QStringLiteral("--cards"), QStringLiteral("100"), QStringLiteral("--app-db"),
                m_db->AppName(), QStringLiteral("--erp-db"), m_db->ErpName()});
    QVERIFY(demo.waitForFinished(120000));
    m_db->ExecApp(QString::fromUtf8(demo.readAllStandardOutput()));

    m_dir = std::make_unique<QTemporaryDir>();
    m_home = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(dataFolder()));
    const QString folder = m_dir->filePath(ProgramFolder);
    QVERIFY(QDir().mkpath(folder));
    m_program = folder + QStringLiteral("/korvane");
    QVERIFY(QFile::copy(QStringLiteral(KORVANE_PROGRAM), m_program));
  }

  void cleanup() { m_db.reset(); }

  void newBuildReplacesTheProgramAndStarts() {
    const QByteArray oldProgram = readFile(m_program);
    const QByteArray newProgram = readFile(QStringLiteral(KORVANE_LATER_PROGRAM));
    const QString newVersion = VersionWithStamp(QStringLiteral(KORVANE_LATER_STAMP));
    m_update->StoreProgram(newProgram, newVersion);

    runUntilItEnds();
    TMarker started;
    waitForStart([&](const QString &v) { return v == newVersion; }, newVersion, started);
    QVERIFY(processExists(started.pid));
    QVERIFY(readFile(m_program) == newProgram);
    QVERIFY(readFile(m_program + QStringLiteral(".previous")) == oldProgram);
    QVERIFY(!QFile::exists(m_dir->filePath(ProgramFolder + QStringLiteral("/korvane.newer"))));
    QVERIFY(!QFile::exists(m_dir->filePath(ProgramFolder + QStringLiteral("/korvane.newer.zip"))));
    endProcess(started.pid);
  }

  void newProgramThatNeverComesUpIsRolledBack() {
    const QByteArray oldProgram = readFile(m_program);
    const QString brokenVersion = VersionWithStamp(QStringLiteral(KORVANE_LATER_STAMP));
    m_update->StoreProgram("#!/bin/sh\nexit 3\n", brokenVersion);

    runUntilItEnds();
    // The restored program is the terminal's own build, whose stamp was
    // taken when it was built, not when this test was.
    TMarker restarted;
    waitForStart([&](const QString &v) { return v != brokenVersion; },
                 QStringLiteral("the previous program"), restarted);
    QVERIFY(readFile(m_program) == oldProgram);
    QVERIFY(readFile(dataFolder() + QStringLiteral("Korvane软件.cfg"))
                .contains("UPDATE_REFUSED_VERSION=" + brokenVersion.toUtf8()));
    endProcess(restarted.pid);
  }
};

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "tst_updateendtoend.moc"
