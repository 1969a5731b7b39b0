// The main window: options, buttons per option, the status bar's panels
// (drawn pixels), the clock, the private messages, the shut-down question,
// and a database that cannot be reached.
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "core/appclock.h"
#include "support/apptest.h"
#include "gui/busy.h"
#include "data/connectionsettings.h"
#include "data/dm.h"
#include "gui/glyph.h"
#include "app/mainwindow.h"
#include "data/messages.h"
#include "core/runlog.h"
#include "app/statusbar.h"
#include "core/version.h"

namespace {

// Records whether the watched window was asked to close.
class TCloseWatcher : public QObject {
 public:
  // Installs itself as an event filter on the window, so it must be created after the window and
  // before whatever closes it.
  explicit TCloseWatcher(QWidget *window) { window->installEventFilter(this); }
  bool closed = false;

 protected:
  // Returns false for every event, so the Close still reaches the window and only the flag records
  // it. The flag is never reset, so it reports any close since the watcher was installed.
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Close) closed = true;
    return false;
  }
};

// Searches all descendants, not only direct children, for a QToolButton with this object name, and
// returns null if there is none.
QToolButton *Button(const TfmMain &window, const char *name) {
  return window.findChild<QToolButton *>(QString::fromLatin1(name));
}

// sendEvent delivers the message synchronously, so the window has handled it when Send returns.
// Messages without arguments leave wParam and lParam at 0.
void Send(TfmMain &window, UserMessage message, qint64 wParam = 0, qint64 lParam = 0) {
  TUserMessageEvent event(message, wParam, lParam);
  QCoreApplication::sendEvent(&window, &event);
}

// Colour of the status panel at its left and right ends (away from the text).
QPair<QColor, QColor> StatusPanelEnds(TMainStatusBar *bar) {
  // grab() renders the bar as it would be painted. The image is in device pixels, while PanelRect
  // is in logical coordinates.
  const QImage image = bar->grab().toImage();
  const QRect panel = bar->PanelRect(1);
  const qreal ratio = image.devicePixelRatio();
  // Logical coordinates are scaled by the device pixel ratio. At ratio 2, logical row 2 is sampled
  // at image row 4, and logical x = left + 1 at image x = 2 * (left + 1).
  const int y = int(2 * ratio);
  return {image.pixelColor(int((panel.left() + 1) * ratio), y),
          image.pixelColor(int((panel.right() - 1) * ratio), y)};
}

// Each of red, green and blue may differ by up to 6, and alpha is ignored. For example, (30, 4,
// 250) is near GradientStart (32, 0, 255) because it differs by 2, 4 and 5.
bool Near(const QColor &actual, const QColor &expected) {
  return qAbs(actual.red() - expected.red()) <= 6 && qAbs(actual.green() - expected.green()) <= 6 &&
         qAbs(actual.blue() - expected.blue()) <= 6;
}

// The colours expected at the panel ends: Red when the text reports a failure or error, Rest where
// no bar covers the panel, and the bar running from GradientStart to GradientFullEnd at 100
// percent.
const QColor Red(255, 0, 0), Rest(166, 200, 240), GradientStart(32, 0, 255),
    GradientFullEnd(32, 255, 0);

}  // namespace

// Every test builds its own TfmMain. Only the clock hook and the busy state persist across tests,
// and cleanup resets both.
class TestMainWindow : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    InitResources();
    StartRunLog();
  }
  // Runs after every test, including one that fails, so a fake clock or a busy state left on
  // cannot reach the next test.
  void cleanup() {
    SetClockForTests(nullptr);
    FinalizeAppBusy();
  }
  void cleanupTestCase() { StopRunLog(); }

  // The rows give the parsing rules. Options take one or two leading minus signs, and three or
  // none do not count. Matching is case-sensitive. The first argument is always skipped as the
  // program name, even when it looks like an option.
  void options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("delay");
    QTest::addColumn<bool>("skipUpgrade");
    QTest::newRow("none") << QStringList{"korvane"} << false << false << false << false;
    QTest::newRow("two minus") << QStringList{"korvane", "--full-screen", "--admin"} << true << true
                               << false << false;
    QTest::newRow("one minus") << QStringList{"korvane", "-delay", "-skip-upgrade"} << false
                               << false << true << true;
    QTest::newRow("case-sensitive")
        << QStringList{"korvane", "--Full-Screen", "--ADMIN"} << false << false << false << false;
    QTest::newRow("three minus or none")
        << QStringList{"korvane", "---admin", "delay"} << false << false << false << false;
    QTest::newRow("program name is no option")
        << QStringList{"--admin"} << false << false << false << false;
  }
  void options() {
    QFETCH(QStringList, arguments);
    const TAppOptions options = ParseOptions(arguments);
    QTEST(options.FullScreen, "fullScreen");
    QTEST(options.Admin, "admin");
    QTEST(options.Delay, "delay");
    QTEST(options.SkipUpgrade, "skipUpgrade");
  }

  // With default options the window has a frame and is not kept on top. The shutdown, upload and
  // download buttons are hidden. Log off is present but disabled until someone logs on.
  void ordinaryWindowWithoutOptions() {
    TfmMain window{TAppOptions{}};
    QCOMPARE(window.objectName(), QStringLiteral("fmMain"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Korvane"));
    QVERIFY(!(window.windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(!(window.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(Button(window, "sbtShutdown")->isHidden());
    QVERIFY(Button(window, "sbtUploadApp")->isHidden());
    QVERIFY(Button(window, "sbtDownLoadApp")->isHidden());
    QVERIFY(!Button(window, "sbtLogOff")->isEnabled());
    QCOMPARE(Button(window, "sbtLogOff")->text(), QStringLiteral("退出登录"));
    QVERIFY(!Button(window, "sbtLogOff")->icon().isNull());
    // The object name doubles as the failure message, so a missing child is named in the output.
    for (const char *name : {"pnButtons", "pnWorkArea", "imgBackgroud", "imgCompany",
                             "imgModuleName", "imgToolkitLogo", "SB"})
      QVERIFY2(window.findChild<QWidget *>(QString::fromLatin1(name)), name);
    QCOMPARE(window.findChild<QWidget *>("pnButtons")->width(), 128);
  }

  // FullScreen gives the frameless, always-on-top window. Together with Admin, the three hidden
  // buttons appear.
  void kioskAndAdminWindow() {
    TAppOptions options;
    options.FullScreen = true;
    options.Admin = true;
    TfmMain window(options);
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!Button(window, "sbtShutdown")->isHidden());
    QCOMPARE(Button(window, "sbtShutdown")->text(), QStringLiteral("关机"));
    QCOMPARE(Button(window, "sbtUploadApp")->text(), QStringLiteral("上传程序"));
    QVERIFY(!Button(window, "sbtUploadApp")->isHidden());
    QVERIFY(!Button(window, "sbtDownLoadApp")->isHidden());
    // Two pixels narrower than the 128-pixel button column checked in
    // ordinaryWindowWithoutOptions.
    QCOMPARE(Button(window, "sbtShutdown")->size(), QSize(126, 72));
  }

  // The blink timer runs from construction at 500 ms. The idle timer is set up for 300000 ms (five
  // minutes) but is not started by construction alone.
  void timers() {
    TfmMain window{TAppOptions{}};
    auto *flash = window.findChild<QTimer *>("tmFlashPrompt");
    auto *idle = window.findChild<QTimer *>("IdleTimer1");
    QVERIFY(flash && idle);
    QVERIFY(flash->isActive());
    QCOMPARE(flash->interval(), 500);
    QVERIFY(!idle->isActive());
    QCOMPARE(idle->interval(), 300000);
  }

  void versionText() {
    TfmMain window{TAppOptions{}};
    const QString text = window.StatusBar()->PanelText();
    QCOMPARE(text, QStringLiteral("【版本：LINUX64；编译时间：%1】").arg(BuildTimeStamp));
    // BuildTimeStamp must be a four-digit year followed by two-digit fields, with a single space
    // between the date and the time parts.
    QVERIFY(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"))
                .match(QString::fromLatin1(BuildTimeStamp))
                .hasMatch());
  }

  // Failure words win over progress: "读取错误" at 100 is still red at both ends. At 50 the bar covers
  // only the left half, so the right end shows Rest.
  void statusPanelColours_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    QTest::newRow("no progress") << "正在连接数据库..." << 0 << Rest << Rest;
    QTest::newRow("full bar") << "完成" << 100 << GradientStart << GradientFullEnd;
    QTest::newRow("half bar") << "加载中" << 50 << GradientStart << Rest;
    QTest::newRow("failure word") << "数据库连接失败，请查看程序日志。" << 0 << Red << Red;
    QTest::newRow("error word, full progress") << "读取错误" << 100 << Red << Red;
  }
  void statusPanelColours() {
    QFETCH(QString, text);
    QFETCH(int, progress);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    TfmMain window{TAppOptions{}};
    // The window is resized so the status bar, and therefore panel 1, has a real width to sample.
    window.resize(1024, 700);
    window.SetStatusText(text);
    window.SetProgress(progress);
    const auto [actualLeft, actualRight] = StatusPanelEnds(window.StatusBar());
    QVERIFY2(Near(actualLeft, left), qPrintable(actualLeft.name()));
    QVERIFY2(Near(actualRight, right), qPrintable(actualRight.name()));
  }

  void statusTextIsDrawn() {
    TfmMain window{TAppOptions{}};
    window.resize(1024, 700);
    window.SetStatusText(QStringLiteral("读取错误"));
    const QImage image = window.StatusBar()->grab().toImage();
    const QRect panel = window.StatusBar()->PanelRect(1);
    const qreal ratio = image.devicePixelRatio();
    bool yellow = false;  // the text: yellow ORed into red stays yellow
    // Scans the panel's columns left to right over its full height and stops at the first pixel
    // that is exactly (255, 255, 0).
    for (int x = panel.left(); x <= panel.right() && !yellow; ++x)
      for (int y = 0; y < panel.height() && !yellow; ++y)
        yellow = image.pixelColor(int(x * ratio), int(y * ratio)) == QColor(255, 255, 0);
    QVERIFY(yellow);
  }

  // The expected value is position * 100 / maximum, rounded to the nearest percent: 2 of 3 gives
  // 66.67, which becomes 67. A maximum of 0 or below counts as a full bar, and a position past the
  // maximum gives 0.
  void progressMessages_data() {
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<int>("expected");
    QTest::newRow("maximum 0 is a full bar") << qint64(0) << qint64(0) << 100;
    QTest::newRow("negative maximum") << qint64(3) << qint64(-1) << 100;
    QTest::newRow("a third") << qint64(1) << qint64(3) << 33;
    QTest::newRow("two thirds rounded") << qint64(2) << qint64(3) << 67;
    QTest::newRow("done") << qint64(4) << qint64(4) << 100;
    QTest::newRow("beyond the maximum") << qint64(5) << qint64(4) << 0;
  }
  void progressMessages() {
    QFETCH(qint64, position);
    QFETCH(qint64, maximum);
    TfmMain window{TAppOptions{}};
    // UM_PROGRESS carries the position in wParam and the maximum in lParam.
    Send(window, UM_PROGRESS, position, maximum);
    QTEST(window.StatusBar()->Progress(), "expected");
  }

  void fullBarDrawnForMaximumZero() {
    TfmMain window{TAppOptions{}};
    window.resize(1024, 700);
    window.SetStatusText(QStringLiteral("加载"));
    Send(window, UM_PROGRESS, 0, 0);
    QVERIFY(Near(StatusPanelEnds(window.StatusBar()).second, GradientFullEnd));
  }

  // Values outside 0 to 100 are replaced by 0, not clamped: 101 gives 0, not 100.
  void setProgressOutOfRangeIsZero() {
    TfmMain window{TAppOptions{}};
    window.SetProgress(101);
    QCOMPARE(window.StatusBar()->Progress(), 0);
    window.SetProgress(-1);
    QCOMPARE(window.StatusBar()->Progress(), 0);
  }

  void clockColonBlinks() {
    // The fake clock is installed before the window is built, so the first clock text already uses
    // it. cleanup removes it again.
    SetClockForTests([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); });
    TfmMain window{TAppOptions{}};
    auto *flash = window.findChild<QTimer *>("tmFlashPrompt");
    TMainStatusBar *bar = window.StatusBar();
    QVERIFY(bar->ClockText().startsWith(QStringLiteral("03月05日 ")));
    QVERIFY(bar->ClockText().endsWith(QStringLiteral(" 07:08")));
    // Emits the timer's timeout signal directly instead of waiting 500 ms. Each emission toggles
    // the colon between hours and minutes, so two calls restore it.
    QVERIFY(QMetaObject::invokeMethod(flash, "timeout"));
    QVERIFY(bar->ClockText().endsWith(QStringLiteral(" 07 08")));
    QVERIFY(!bar->ClockText().contains(QLatin1Char(':')));
    QVERIFY(QMetaObject::invokeMethod(flash, "timeout"));
    QVERIFY(bar->ClockText().endsWith(QStringLiteral(" 07:08")));
  }

  // What follows UM_DB_CONNECTED (busy off, the login) is the log-on
  // sequence's, tested in tst_logon.
  void connectingMessage() {
    TfmMain window{TAppOptions{}};
    Send(window, UM_DB_CONNECTING);
    QCOMPARE(window.StatusBar()->StatusText(), QStringLiteral("正在连接数据库..."));
    QCOMPARE(window.StatusBar()->Progress(), 0);
    QVERIFY(AppBusyActive());
    // The busy state is turned off again here so that the next test does not start busy.
    AppBusy(false);
  }

  void connectFailedMessage() {
    // The responder is created first so it captures the error box raised while the window handles
    // the failure message.
    TMessageResponder responder;
    TfmMain window{TAppOptions{}};
    TCloseWatcher watcher(&window);
    // Connecting first turns busy on, so the check below shows that the failure message turns it
    // off.
    Send(window, UM_DB_CONNECTING);
    Send(window, UM_DB_CONNECT_FAILED);
    QVERIFY(!AppBusyActive());
    QCOMPARE(window.StatusBar()->StatusText(), QStringLiteral("数据库连接失败，请查看程序日志。"));
    QVERIFY(window.StatusBar()->Failed());
    QCOMPARE(responder.requests.size(), 1);
    QCOMPARE(responder.requests.at(0).text, QStringLiteral("数据库连接失败，请查看程序日志。"));
    QCOMPARE(responder.requests.at(0).icon, MsgIcon::Error);
    QVERIFY(watcher.closed);
  }

  void unreachableDatabaseEndsTheProgram() {
    // The servers answer the ping (stand-in) but nothing listens on port 1.
    InstallAnsweringPing();
    // Both databases point at loopback port 1 with an empty socket. Reload rereads these
    // variables, and CloseThreadConnections drops open connections so the next attempt uses the
    // new settings.
    for (const char *prefix : {"KORVANE_APPDB", "KORVANE_ERPDB"}) {
      qputenv(QByteArray(prefix) + "_HOST", "127.0.0.1");
      qputenv(QByteArray(prefix) + "_PORT", "1");
      qputenv(QByteArray(prefix) + "_SOCKET", "");
    }
    TDeploymentSettings::Reload();
    fmDM().CloseThreadConnections();

    TMessageResponder responder;
    TfmMain window{TAppOptions{}};
    TCloseWatcher watcher(&window);
    window.show();
    // Showing the window starts the connection attempt. The wait allows up to 120 seconds for it
    // to fail and close the window.
    QTRY_VERIFY_WITH_TIMEOUT(watcher.closed, 120000);
    // Waits for the connecting thread to end before checking what it left behind.
    fmDM().WaitConnectingThread();
    QCOMPARE(responder.requests.size(), 1);
    QCOMPARE(responder.requests.at(0).text, QStringLiteral("数据库连接失败，请查看程序日志。"));
    QCOMPARE(window.StatusBar()->StatusText(), responder.requests.at(0).text);
    QVERIFY(!AppBusyActive());
    QVERIFY(!window.isVisible());
  }

  void shutdownQuestionCancelled() {
    // The responder answers Cancel, so the shutdown question is asked but nothing follows it.
    TMessageResponder responder(MsgButton::Cancel);
    TAppOptions options;
    options.FullScreen = true;
    TfmMain window(options);
    QTest::mouseClick(Button(window, "sbtShutdown"), Qt::LeftButton);
    QCOMPARE(responder.requests.size(), 1);
    const MessageRequest &question = responder.requests.at(0);
    QCOMPARE(question.text, QStringLiteral("确定要关机吗？"));
    QCOMPARE(question.icon, MsgIcon::Question);
    QCOMPARE(question.buttons, int(MsgButton::Ok) | int(MsgButton::Cancel));
    QCOMPARE(question.defaultButton, MsgButton::Cancel);
  }

  // A double click on the logo closes the window with default options, without admin rights.
  void logoDoubleClickCloses() {
    TfmMain window{TAppOptions{}};
    TCloseWatcher watcher(&window);
    QTest::mouseDClick(window.findChild<QWidget *>("imgToolkitLogo"), Qt::LeftButton);
    QVERIFY(watcher.closed);
  }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
