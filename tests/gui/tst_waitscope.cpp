// Waits: input queued through the window system while code waits is
// dropped, whether the wait's loop took it or left it queued; it flows again
// after the wait; a window asking inside a wait takes input; work put off
// until the waits end runs from the event loop afterwards.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "gui/busy.h"
#include "gui/glyph.h"
#include "gui/progress.h"
#include "gui/waitscope.h"
#include "support/apptest.h"
#include "support/windowinput.h"

class TestWaitScope : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> m_window;
  QPushButton *m_button = nullptr;
  QLineEdit *m_edit = nullptr;

  // How the operation under test waits.
  enum Wait { LoopTakingInput, LoopLeavingInputQueued, BusyAnimation, ProgressWindow };

 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    InitResources();
  }
  void init() {
    m_window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(m_window.get());
    m_button = new QPushButton(QStringLiteral("保存"));
    m_edit = new QLineEdit;
    column->addWidget(m_button);
    column->addWidget(m_edit);
    m_window->resize(300, 120);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_edit->setFocus();
  }
  void cleanup() {
    FinalizeAppBusy();
    FinalizeProgress();
    m_window.reset();
  }

  void inputDuringAWaitIsDropped_data() {
    QTest::addColumn<int>("wait");
    QTest::newRow("loop that takes input") << int(LoopTakingInput);
    QTest::newRow("loop that leaves input queued") << int(LoopLeavingInputQueued);
    QTest::newRow("busy animation") << int(BusyAnimation);
    QTest::newRow("progress window") << int(ProgressWindow);
  }
  void inputDuringAWaitIsDropped() {
    QFETCH(int, wait);
    QSignalSpy clicks(m_button, &QPushButton::clicked);
    {
      TWaitScope scope;
      if (wait == BusyAnimation) AppBusy(true);
      if (wait == ProgressWindow) fmProgress().ShowProgress(QStringLiteral("下载"), true);
      QueueClick(m_button);
      QueueKey(m_edit, Qt::Key_A);
      QCoreApplication::processEvents(wait == LoopLeavingInputQueued
                                          ? QEventLoop::ExcludeUserInputEvents
                                          : QEventLoop::AllEvents);
      if (wait == BusyAnimation) AppBusy(false);
      if (wait == ProgressWindow) fmProgress().HideProgress();
      QVERIFY(Waiting());
    }
    QVERIFY(!Waiting());
    QCoreApplication::processEvents();
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(m_edit->text(), QString());

    QueueClick(m_button);  // after the wait input works again
    QTRY_COMPARE(clicks.count(), 1);
  }

  // A box asking inside a wait gets the clicks made for it, not the ones
  // queued before it showed.
  void aPauseLetsInputThrough() {
    QSignalSpy clicks(m_button, &QPushButton::clicked);
    TWaitScope scope;
    QueueClick(m_button);
    {
      TWaitPause pause;
      QCoreApplication::processEvents();
      QCOMPARE(clicks.count(), 0);
      QueueClick(m_button);
      QTRY_COMPARE(clicks.count(), 1);
    }
    QueueClick(m_button);
    QCoreApplication::processEvents();
    QCOMPARE(clicks.count(), 1);
  }

  // Put-off work runs at once outside a wait; inside one it runs from the
  // event loop after the last wait has ended, never inside the code that
  // ended it; it is dropped when its context goes first.
  void workPutOffUntilTheWaitsEnd() {
    int ran = 0;
    RunAfterWaits(m_window.get(), [&ran] { ++ran; });
    QCOMPARE(ran, 1);
    auto outer = std::make_unique<TWaitScope>();
    {
      TWaitScope inner;
      RunAfterWaits(m_window.get(), [&ran] { ++ran; });
    }
    QCoreApplication::processEvents();
    QCOMPARE(ran, 1);  // the outer wait still runs
    outer.reset();
    QCOMPARE(ran, 1);  // not inside the code that ended it
    QTRY_COMPARE(ran, 2);

    auto context = std::make_unique<QObject>();
    {
      TWaitScope scope;
      RunAfterWaits(context.get(), [&ran] { ++ran; });
    }
    context.reset();
    QTest::qWait(20);
    QCOMPARE(ran, 2);
  }
};

QTEST_MAIN(TestWaitScope)
#include "tst_waitscope.moc"
