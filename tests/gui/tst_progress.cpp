// The progress window: text and bar, other windows disabled while it
// shows, shown twice in a row as the self-update does.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "support/apptest.h"
#include "gui/busy.h"
#include "gui/glyph.h"
#include "gui/progress.h"

// The slots share the one form that fmProgress() returns, and QtTest runs them in the order
// written, so initialForm sees it before any showing and each later test ends with it hidden
// again.
class TestProgress : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    InitResources();
  }
  void cleanupTestCase() { FinalizeProgress(); }

  void initialForm() {
    TfmProgress &form = fmProgress();
    QCOMPARE(form.size(), QSize(359, 110));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(Prompt()->text(), QStringLiteral("正在更新，请稍候..."));
    QCOMPARE(Prompt()->font().pixelSize(), 21);
    QVERIFY(Prompt()->font().bold());
    QCOMPARE(Bar()->geometry(), QRect(24, 64, 315, 20));
    QVERIFY(!form.isVisible());
  }

  void showTwiceThenHide() {
    QPushButton window(QStringLiteral("other"));
    window.show();
    QSignalSpy clicks(&window, &QPushButton::clicked);

    fmProgress().ShowProgress(QStringLiteral("正在检查新版本..."), false);
    QVERIFY(fmProgress().isVisible());
    // A maximum of 0 puts QProgressBar in its busy-indicator mode, the marquee asked for by
    // passing false.
    QCOMPARE(Bar()->maximum(), 0);  // marquee
    // The click is dropped because the other window is disabled while the progress shows.
    QTest::mouseClick(&window, Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);

    // A second ShowProgress while visible switches the same form to a 0-100 bar starting at 0.
    fmProgress().ShowProgress(QStringLiteral("正在下载..."), true);
    QVERIFY(fmProgress().isVisible());
    QCOMPARE(Prompt()->text(), QStringLiteral("正在下载..."));
    QCOMPARE(Bar()->maximum(), 100);
    QCOMPARE(Bar()->value(), 0);
    fmProgress().SetProgressPosition(42);
    QCOMPARE(Bar()->value(), 42);
    QVERIFY(!window.isEnabled());

    fmProgress().HideProgress();
    QVERIFY(!fmProgress().isVisible());
    QTest::mouseClick(&window, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
  }

  // Busy state and progress both disable windows: hiding the progress must leave them disabled
  // until AppBusy(false) ends the outer state.
  void progressInsideBusyKeepsBusyState() {
    QWidget window;
    window.show();
    AppBusy(true);
    fmProgress().ShowProgress(QStringLiteral("x"), true);
    fmProgress().HideProgress();
    QVERIFY(!window.isEnabled());  // still the busy animation's
    AppBusy(false);
    QVERIFY(window.isEnabled());
    // Resets the busy state for the tests that follow.
    FinalizeAppBusy();
  }

 private:
  static QLabel *Prompt() { return fmProgress().findChild<QLabel *>(QStringLiteral("lbPrompt")); }
  static QProgressBar *Bar() {
    return fmProgress().findChild<QProgressBar *>(QStringLiteral("pb"));
  }
};

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
