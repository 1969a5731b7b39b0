// The busy animation: nesting, the overlay over everything in the middle of
// the screen, other windows disabled and the pointer hidden while it shows.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include "support/apptest.h"
#include "gui/busy.h"
#include "gui/glyph.h"

namespace {

// Matches by object name regardless of visibility, so a null result means no overlay window exists
// at all, not merely a hidden one.
QWidget *Overlay() {
  for (QWidget *window : QApplication::topLevelWidgets())
    if (window->objectName() == QLatin1String("AppBusyOverlay")) return window;
  return nullptr;
}

// Gives the arrow shape when no override cursor is set, so callers cannot tell "none" from an
// explicit arrow.
Qt::CursorShape OverrideShape() {
  const QCursor *cursor = QApplication::overrideCursor();
  return cursor ? cursor->shape() : Qt::ArrowCursor;
}

}  // namespace

class TestBusy : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    InitResources();
  }
  // Ends busy after every test, so a failed check that leaves the count raised does not carry the
  // overlay or disabled windows into the next test.
  void cleanup() { FinalizeAppBusy(); }

  void nesting() {
    AppBusy(true);
    AppBusy(true);
    // Two starts need two stops: after one stop the count is still one and the overlay remains.
    AppBusy(false);
    QVERIFY(AppBusyActive());
    QVERIFY(Overlay());
    AppBusy(false);
    QVERIFY(!AppBusyActive());
    QVERIFY(!Overlay());
    AppBusy(false);  // beyond the count: ignored
    QVERIFY(!AppBusyActive());
    AppBusy(true);  // and the count starts afresh
    QVERIFY(AppBusyActive());
    AppBusy(false);
    QVERIFY(!AppBusyActive());
  }

  void overlayCentredOnTopWithoutBorder() {
    AppBusy(true);
    QWidget *overlay = Overlay();
    QVERIFY(overlay);
    QVERIFY(overlay->isVisible());
    QVERIFY(overlay->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(overlay->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(overlay->size(), QSize(128, 128));  // the picture's size
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The overlay is centred on the primary screen's whole geometry.
    QCOMPARE(overlay->geometry().center(), screen.center());
  }

  void otherWindowsDisabledAndPointerHidden() {
    QPushButton window(QStringLiteral("press"));
    window.show();
    QSignalSpy clicks(&window, &QPushButton::clicked);
    QWidget alreadyDisabled;
    alreadyDisabled.setEnabled(false);
    alreadyDisabled.show();
    // A wait pointer set before busy starts checks that the blank pointer is pushed over it and
    // then popped back, rather than simply cleared.
    QApplication::setOverrideCursor(Qt::WaitCursor);

    AppBusy(true);
    QTest::mouseClick(&window, Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!window.isEnabled());
    QCOMPARE(OverrideShape(), Qt::BlankCursor);
    AppBusy(false);

    QTest::mouseClick(&window, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QVERIFY(!alreadyDisabled.isEnabled());      // not ours to enable
    QCOMPARE(OverrideShape(), Qt::WaitCursor);  // the previous pointer is back
    // Pops the test's own wait pointer, so no override cursor is left for the next test.
    QApplication::restoreOverrideCursor();
  }

  void finalizeEndsWhateverTheCount() {
    QWidget window;
    window.show();
    AppBusy(true);
    AppBusy(true);
    // A single finalize ends two nested starts and restores the windows and the pointer at once.
    FinalizeAppBusy();
    QVERIFY(!AppBusyActive());
    QVERIFY(!Overlay());
    QVERIFY(window.isEnabled());
    QVERIFY(!QApplication::overrideCursor());
  }
};

QTEST_MAIN(TestBusy)
#include "tst_busy.moc"
