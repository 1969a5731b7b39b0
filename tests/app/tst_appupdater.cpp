// The main window's side of the self-update on a real application
// database: no version query with "--skip-upgrade", the keep-alive's check
// after the idle time and the blinking prompt it starts, a refused program
// that stays quiet, the click on the prompt, and the refused debug upload.
#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/appupdater.h"
#include "app/logon.h"
#include "app/mainwindow.h"
#include "app/statusbar.h"
#include "core/appclock.h"
#include "core/appconfig.h"
#include "core/runlog.h"
#include "core/version.h"
#include "data/connectionsettings.h"
#include "data/dm.h"
#include "data/schemaversion.h"
#include "support/apptest.h"
#include "support/testdatabase.h"
#include "support/updatetest.h"
#include "users/userlogin.h"

namespace {
const QString NewerStamp = QStringLiteral("2099-01-01 00:00:00");
}

class TestAppUpdater : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TUpdateFixture> m_update;

  std::unique_ptr<TfmMain> mainWindow(TAppOptions options = {}) {
    return std::make_unique<TfmMain>(options);
  }

  // The keep-alive's tick, the application database idle for idleSeconds.
  void keepAliveAfterIdle(qint64 idleSeconds) {
    fmDM().AppDB().PrimaryLink().ExecDirect("SELECT 1");
    fmDM().AppDB().Touch();
    const QDateTime later = QDateTime::currentDateTime().addSecs(idleSeconds);
    SetClockForTests([later] { return later; });
    fmDM().KeepAliveTick();
    SetClockForTests(nullptr);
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
    StartRunLog();
    fmDM().NewVersionAvailable = false;
    AppConfig().SetValue(QStringLiteral("UPDATE_REFUSED_VERSION"), QString());
  }
  void cleanup() { StopRunLog(); }

  void skipUpgradeSendsNoVersionQuery() {
    TestDatabase db;
    // Any query of the stored program would now fail and say so.
    db.ExecApp(QStringLiteral("drop table desktop_app_files"));
    TMessageResponder boxes;
    TAppOptions options;
    options.SkipUpgrade = true;
    auto main = mainWindow(options);
    // The login dialog runs its own event loop: look and leave from inside it.
    int boxesAtLogin = -1;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      auto *login = qobject_cast<TdlgUserLogin *>(QApplication::activeModalWidget());
      if (!login || boxesAtLogin >= 0) return;
      boxesAtLogin = int(boxes.requests.size());
      login->reject();
    });
    poll.start(30);
    main->show();
    QTRY_VERIFY_WITH_TIMEOUT(boxesAtLogin >= 0, 30000);
    QCOMPARE(boxesAtLogin, 0);
    QVERIFY(!RunLogLines().join('\n').contains(QStringLiteral("升级失败")));
    main->LogOn().StopLoading();
  }

  void idleKeepAliveFindsTheNewVersionAndThePromptBlinks() {
    TestDatabase db;
    m_update->StoreProgram("new program", VersionWithStamp(NewerStamp));
    auto main = mainWindow();
    keepAliveAfterIdle(KeepAliveIdleSeconds);  // not idle long enough
    QVERIFY(!fmDM().NewVersionAvailable);
    keepAliveAfterIdle(KeepAliveIdleSeconds + 1);
    QVERIFY(fmDM().NewVersionAvailable);
    TMainStatusBar *bar = main->StatusBar();
    QTRY_COMPARE(bar->PanelText(), QStringLiteral("发现新版本"));
    QTRY_COMPARE(bar->PanelText(), QStringLiteral("点击这里升级"));
    QTRY_COMPARE(bar->PanelText(), QStringLiteral("发现新版本"));

    // A click elsewhere does nothing; on the prompt it asks first.
    TMessageResponder boxes(MsgButton::Cancel);
    main->Updater().StatusBarClicked(1);
    QVERIFY(boxes.requests.isEmpty());
    main->Updater().StatusBarClicked(0);
    QCOMPARE(boxes.requests.size(), 1);
    QCOMPARE(boxes.requests.first().text, QStringLiteral("现在升级吗？"));
  }

  void equalOrRefusedVersionsStayQuiet() {
    TestDatabase db;
    auto main = mainWindow();
    m_update->StoreProgram("same program", AppVersionText());
    keepAliveAfterIdle(KeepAliveIdleSeconds + 1);
    QVERIFY(!fmDM().NewVersionAvailable);

    m_update->StoreProgram("bad program", VersionWithStamp(NewerStamp));
    db.ExecApp(QStringLiteral("update desktop_app_files set signature = null"));
    TMessageResponder boxes;
    fmDM().NewVersionAvailable = true;  // as the keep-alive found it
    QVERIFY(!main->Updater().CheckForUpdate());
    QCOMPARE(boxes.requests.size(), 1);
    QCOMPARE(boxes.requests.first().text, QStringLiteral("升级失败：缺少签名，继续使用当前版本"));
    QVERIFY(!fmDM().NewVersionAvailable);
    keepAliveAfterIdle(KeepAliveIdleSeconds + 1);
    QVERIFY(!fmDM().NewVersionAvailable);
    QTRY_COMPARE(main->StatusBar()->PanelText(), VersionPanelText());
  }

  void debugBuildIsNotUploaded() {
#ifdef NDEBUG
    QSKIP("a release build may be uploaded");
#endif
    TestDatabase db;
    TMessageResponder boxes;
    TAppOptions options;
    options.Admin = true;
    auto main = mainWindow(options);
    main->findChild<QToolButton *>(QStringLiteral("sbtUploadApp"))->click();
    QCOMPARE(boxes.requests.size(), 1);
    QCOMPARE(boxes.requests.first().text, QStringLiteral("版本号不正确，需要Rebuild后才能上传"));
    QCOMPARE(db.QueryApp(QStringLiteral("select count(*) from desktop_app_files")),
             QStringLiteral("0"));
  }

  // On a database one file behind this build the program says so, opens
  // nothing and ends; the one being tried out by the installer writes no
  // started marker, so that the installer puts the previous program back.
  void olderDatabaseEndsTheProgram_data() {
    QTest::addColumn<bool>("triedOut");
    QTest::newRow("an ordinary start") << false;
    QTest::newRow("started by the installer") << true;
  }
  void olderDatabaseEndsTheProgram() {
    QFETCH(bool, triedOut);
    TestDatabase db;
    const int needed = ProgramSchemaVersion();
    db.ExecApp(QStringLiteral("update schema_files set file_no = file_no + 1000 where file_no = %1")
                   .arg(needed));
    AppConfig().SetValue(QStringLiteral("UPDATE_PENDING_VERSION"),
                         triedOut ? AppVersionText() : QString());
    TMessageResponder boxes;
    auto main = mainWindow();
    const QString marker = main->Updater().Update().Paths().startedMarker;
    QFile::remove(marker);
    bool loginShown = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      if (auto *login = qobject_cast<TdlgUserLogin *>(QApplication::activeModalWidget())) {
        loginShown = true;
        login->reject();
      }
    });
    poll.start(30);
    main->show();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.requests.isEmpty() && !main->isVisible(), 30000);
    QCOMPARE(boxes.requests.size(), 1);
    QCOMPARE(boxes.requests.first().text,
             QStringLiteral("数据库版本为 %1，低于本程序需要的版本 %2。请管理员先运行 "
                            "korvane-cli db-upgrade 升级数据库，程序将退出。")
                 .arg(needed - 1)
                 .arg(needed));
    QVERIFY(!loginShown);
    QVERIFY(!QFile::exists(marker));
    main->LogOn().StopLoading();
    AppConfig().SetValue(QStringLiteral("UPDATE_PENDING_VERSION"), QString());
  }
};

QTEST_MAIN(TestAppUpdater)
#include "tst_appupdater.moc"
