// The real message box behind ShowMessage: raised while the busy animation
// or the progress window has disabled the program's windows, it must still
// take the user's click; the animation returns once it is answered.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "core/messagebox.h"
#include "gui/busy.h"
#include "gui/glyph.h"
#include "gui/messageboxdialog.h"
#include "gui/progress.h"
#include "support/apptest.h"

namespace {

QWidget *Overlay() {
  for (QWidget *window : QApplication::topLevelWidgets())
    if (window->objectName() == QLatin1String("AppBusyOverlay") && window->isVisible())
      return window;
  return nullptr;
}

// What the box looked like when the "user" clicked it.
struct TSeenBox {
  bool found = false;
  bool enabled = false;
  bool overlayShown = true;
  bool pointerHidden = true;
};

}  // namespace

class TestMessageBoxDialog : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    InitResources();
    InstallQtMessageBox();
  }
  void cleanup() {
    FinalizeAppBusy();
    FinalizeProgress();
  }

  void boxUnderDisabledWindowsTakesInput_data() {
    QTest::addColumn<bool>("progressWindow");
    QTest::newRow("busy animation") << false;
    QTest::newRow("progress window") << true;
  }

  void boxUnderDisabledWindowsTakesInput() {
    QFETCH(bool, progressWindow);
    QWidget main;
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    if (progressWindow)
      fmProgress().ShowProgress(QStringLiteral("正在下载..."), true);
    else
      AppBusy(true);
    QVERIFY(!main.isEnabled());

    TSeenBox seen;
    QTimer::singleShot(50, [&seen] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box) return;  // the box never came: ShowMessage below would block, the test times out
      seen.found = true;
      seen.enabled = box->isEnabled();
      seen.overlayShown = Overlay() != nullptr;
      const QCursor *cursor = QApplication::overrideCursor();
      seen.pointerHidden = cursor && cursor->shape() == Qt::BlankCursor;
      for (QAbstractButton *button : box->buttons())
        if (button->text() == QStringLiteral("是")) QTest::mouseClick(button, Qt::LeftButton);
      // A disabled box ignores the click; end it so the test reports instead of hanging.
      if (box->isVisible()) box->done(QMessageBox::Cancel);
    });
    const MsgButton answer = ShowMessage(QStringLiteral("继续吗？"), MsgIcon::Question,
                                         int(MsgButton::Yes) | int(MsgButton::No), MsgButton::No);

    QVERIFY(seen.found);
    QVERIFY(seen.enabled);
    QCOMPARE(answer, MsgButton::Yes);
    if (!progressWindow) {
      QVERIFY(!seen.overlayShown);
      QVERIFY(!seen.pointerHidden);
      // Still busy afterwards: the animation and the disabling are back.
      QVERIFY(Overlay());
      QVERIFY(!main.isEnabled());
      AppBusy(false);
    } else {
      fmProgress().HideProgress();
    }
    QVERIFY(main.isEnabled());
  }
};

QTEST_MAIN(TestMessageBoxDialog)
#include "tst_messageboxdialog.moc"
