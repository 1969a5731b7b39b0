// The log-on sequence on the real databases: start-up, login, the wait for
// the production data, module buttons by privilege, log-off by button and
// by idleness, and card routing. A timer answers the modal login dialog
// from inside its own event loop.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "app/logon.h"
#include "app/mainwindow.h"
#include "app/modulelist.h"
#include "app/statusbar.h"
#include "cards/techcards.h"
#include "core/runlog.h"
#include "data/dm.h"
#include "data/messages.h"
#include "data/productiondata.h"
#include "gui/messageboxdialog.h"
#include "gui/waitscope.h"
#include "modules/appmodules.h"
#include "modules/modulebase.h"
#include "support/apptest.h"
#include "support/testdatabase.h"
#include "users/userlogin.h"

namespace {

// Calls act(dialog) once for each login dialog that becomes the active modal
// window; act decides what to type and which button to press.
class TLoginResponder : public QObject {
 public:
  using Act = std::function<void(TdlgUserLogin &)>;
  explicit TLoginResponder(Act act) : m_act(std::move(act)) { startTimer(30); }
  int dialogs = 0;
  QStringList prompts;

 protected:
  void timerEvent(QTimerEvent *) override {
    auto *dialog = qobject_cast<TdlgUserLogin *>(QApplication::activeModalWidget());
    if (!dialog || dialog == m_last) return;
    m_last = dialog;
    ++dialogs;
    prompts << dialog->findChild<QLabel *>(QStringLiteral("lbPrompt"))->text();
    m_act(*dialog);
  }

 private:
  Act m_act;
  QPointer<TdlgUserLogin> m_last;
};

void typeLogin(TdlgUserLogin &dialog, const QString &loginId) {
  dialog.findChild<QLineEdit *>(QStringLiteral("leLoginID"))->setText(loginId);
  dialog.findChild<QLineEdit *>(QStringLiteral("lePasswd"))->clear();
  QMetaObject::invokeMethod(dialog.findChild<QAbstractButton *>(QStringLiteral("bbtOK")), "click",
                            Qt::QueuedConnection);
}

void cancel(TdlgUserLogin &dialog) {
  QMetaObject::invokeMethod(dialog.findChild<QAbstractButton *>(QStringLiteral("bbtCancel")),
                            "click", Qt::QueuedConnection);
}

QAbstractButton *moduleButton(TfmMain &main, int index) {
  return main.findChild<QAbstractButton *>(QStringLiteral("sbtModule%1").arg(index));
}

}  // namespace

class TestLogOn : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
    InstallAnsweringPing();
    RegisterAllModules();
  }

  void init() {
    StartRunLog();
    m_db = std::make_unique<TestDatabase>();
    m_db->ExecApp(
        QStringLiteral("insert into desktop_app_users (login_id, login_passwd, user_name, card_id, "
                       "login_forbidden, privileges) values"
                       " ('leader', '', '班长', '8800123', 0, '络筒计划.'),"
                       " ('nobody', '', '无权限', null, 0, '')"));
  }

  void cleanup() {
    if (m_main) m_main->LogOn().StopLoading();
    m_main.reset();
    FreeProductionData();
    m_db.reset();
    StopRunLog();
  }

  void loginEnablesModulesByPrivilege() {
    TMessageResponder boxes;
    TLoginResponder login([](TdlgUserLogin &d) { typeLogin(d, QStringLiteral("leader")); });
    start();
    QTRY_VERIFY_WITH_TIMEOUT(m_main->LogOn().DataLoaded() && moduleButton(*m_main, 0)->isEnabled(),
                             30000);
    QVERIFY(moduleButton(*m_main, 3)->isEnabled());
    QVERIFY(!moduleButton(*m_main, 1)->isEnabled());
    QCOMPARE(moduleButton(*m_main, 1)->toolTip(), QStringLiteral("您未被授权使用"));
    QVERIFY(m_main->LogOffButton()->isEnabled());
    QTRY_VERIFY(m_main->StatusBar()->StatusText().startsWith(QStringLiteral("屏幕分辨率：")));
    QCOMPARE(login.prompts, QStringList{QStringLiteral("请刷卡或输入登录名、密码")});
    QVERIFY(boxes.requests.isEmpty());
  }

  void cancellingTheFirstLoginEndsTheProgram() {
    TLoginResponder login([](TdlgUserLogin &d) { cancel(d); });
    start();
    // The program's own loop: it ends with 0 only when the sequence asks the
    // application to quit; the guard would end it with 2.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(30000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(login.dialogs, 1);
    QVERIFY(!m_main->isVisible());
    QVERIFY(!m_main->LogOffButton()->isEnabled());
  }

  void failedLoadStillReachesAUsableState() {
    m_db->ExecErp(QStringLiteral("drop table ct_technology"));
    TMessageResponder boxes;
    TLoginResponder login([](TdlgUserLogin &d) { typeLogin(d, QStringLiteral("nobody")); });
    start();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.requests.isEmpty(), 30000);
    QVERIFY(boxes.requests.first().text.startsWith(QStringLiteral("生产系统数据加载失败：")));
    QVERIFY(m_main->StatusBar()->Failed());
    QVERIFY(moduleButton(*m_main, 0)->isEnabled());  // "我的帐户" needs no privilege
    QVERIFY(!moduleButton(*m_main, 3)->isEnabled());
    QTRY_VERIFY(
        RunLogLines().join('\n').contains(QStringLiteral("数据库连接后调用回调函数失败：")));
  }

  // The start-up load fails (the ERP's machine table out of reach); opening
  // 我的帐户 needs no production data and loads nothing, opening 络筒计划
  // loads again: with the table still away the user is told again, with it
  // back the cards are read and the status line is the normal one.
  void aFailedLoadIsMadeAgainWhenAModuleNeedsIt_data() {
    QTest::addColumn<bool>("backInTime");
    QTest::newRow("still failing") << false;
    QTest::newRow("back again") << true;
  }
  void aFailedLoadIsMadeAgainWhenAModuleNeedsIt() {
    QFETCH(bool, backInTime);
    m_db->ExecErp(QStringLiteral("insert into ct_technology(id, number, batch_num, updated_at, "
                                 "parameters_json) values (1, 'GY-1', 'B001', 1000, '{}')"));
    m_db->ExecErp(QStringLiteral("rename table ct_machine to ct_machine_away"));
    TMessageResponder boxes;
    TLoginResponder login([](TdlgUserLogin &d) { typeLogin(d, QStringLiteral("leader")); });
    start();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.requests.isEmpty(), 30000);
    QTRY_VERIFY(moduleButton(*m_main, 3)->isEnabled());
    if (backInTime)
      m_db->ExecErp(QStringLiteral("rename table ct_machine_away to ct_machine"));

    moduleButton(*m_main, 0)->click();  // 我的帐户
    QCOMPARE(boxes.requests.size(), 1);
    moduleButton(*m_main, 3)->click();  // 络筒计划
    const QString failed = QStringLiteral("生产系统数据加载失败：");
    QVERIFY(boxes.requests.first().text.startsWith(failed));
    if (backInTime) {
      for (const MessageRequest &box : boxes.requests.mid(1))
        QVERIFY2(!box.text.startsWith(failed), qPrintable(box.text));
      QCOMPARE(TechCards().Count(), 1);
      QVERIFY(!m_main->StatusBar()->Failed());
    } else {
      QCOMPARE(boxes.requests.value(1).text.left(failed.size()), failed);
      QVERIFY(m_main->StatusBar()->Failed());
    }
  }

  void logOffByButtonThenCancelKeepsTheUser() {
    TMessageResponder boxes;
    int round = 0;
    TLoginResponder login([&round](TdlgUserLogin &d) {
      if (round++ == 0)
        typeLogin(d, QStringLiteral("leader"));
      else
        cancel(d);
    });
    start();
    QTRY_VERIFY_WITH_TIMEOUT(moduleButton(*m_main, 3)->isEnabled(), 30000);
    AppModules().ShowModule(0);
    QCOMPARE(AppModules().OpenModules().size(), 1);
    m_main->LogOffButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(login.dialogs == 2, 10000);
    QTRY_VERIFY(moduleButton(*m_main, 3)->isEnabled());
    QVERIFY(AppModules().OpenModules().isEmpty());
    QVERIFY(m_main->isVisible());
  }

  void idleLogOffCannotBeCancelled() {
    TMessageResponder boxes;
    int round = 0;
    TLoginResponder login([&round](TdlgUserLogin &d) {
      if (round++ == 0)
        typeLogin(d, QStringLiteral("leader"));
      else
        cancel(d);
    });
    start();
    QTRY_VERIFY_WITH_TIMEOUT(moduleButton(*m_main, 3)->isEnabled(), 30000);
    m_main->IdleTimer()->start(100);
    QTRY_VERIFY_WITH_TIMEOUT(login.dialogs == 2, 10000);
    QCOMPARE(login.prompts.last(), QStringLiteral("空闲超过5分钟，重新登录"));
    QVERIFY(RunLogLines().join('\n').contains(
        QStringLiteral("空闲超过5分钟，自动注销，用户必须重新登陆")));
    QTRY_VERIFY(!m_main->isVisible() || !m_main->LogOffButton()->isEnabled());
    QVERIFY(!moduleButton(*m_main, 3)->isEnabled());  // the previous user did not carry on
  }

  void noIdleLogOffWhileAModalDialogIsOpen() {
    TMessageResponder boxes;
    TLoginResponder login([](TdlgUserLogin &d) { typeLogin(d, QStringLiteral("leader")); });
    start();
    QTRY_VERIFY_WITH_TIMEOUT(moduleButton(*m_main, 3)->isEnabled(), 30000);
    QTimer *idle = m_main->IdleTimer();
    QSignalSpy timeouts(idle, &QTimer::timeout);
    idle->start(100);
    QMessageBox box(m_main.get());
    // The box goes with the idle timer stopped: a time-out due in the same
    // pass as the closing would find no modal window (a user's click on the
    // box would have restarted the timer anyway).
    QTimer::singleShot(800, &box, [&box, idle] {
      idle->stop();
      box.accept();
    });
    box.exec();
    QVERIFY(timeouts.count() >= 2);
    QCOMPARE(login.dialogs, 1);
    QVERIFY(!RunLogLines().join('\n').contains(QStringLiteral("自动注销")));
  }

  // A log-off that arrives while a module's handler waits in a nested loop:
  // the handler still uses its frame when the loop returns (AddressSanitizer
  // reports a use of freed memory if the frame went under it), and the
  // frame goes only after that, before the next login.
  void logOffWhileAModuleHandlerWaits_data() {
    QTest::addColumn<bool>("messageBox");
    QTest::newRow("message box") << true;
    QTest::newRow("progress loop") << false;
  }

  void logOffWhileAModuleHandlerWaits() {
    QFETCH(bool, messageBox);
    TLoginResponder login([](TdlgUserLogin &d) { typeLogin(d, QStringLiteral("leader")); });
    start();
    QTRY_VERIFY_WITH_TIMEOUT(moduleButton(*m_main, 3)->isEnabled(), 30000);
    QPointer<TfrmModuleBase> frame = AppModules().ShowModule(0);
    const MessageHandler previous = InstallMessageBoxHandler({});
    InstallQtMessageBox();

    QEventLoop outermost;  // the program's own loop
    bool aliveAfterTheWait = false;
    MsgButton answer = MsgButton::None;
    QMetaObject::invokeMethod(
        frame.data(),
        [&, f = frame.data()] {
          PostUserMessage(m_main.get(), UM_LOG_OFF, 1);  // the idle time-out, already on its way
          if (messageBox) {
            answer = ShowMessage(QStringLiteral("删除吗？"), MsgIcon::Question,
                                 int(MsgButton::Yes) | int(MsgButton::No), MsgButton::Yes);
          } else {
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 300) QCoreApplication::processEvents();
          }
          aliveAfterTheWait = !frame.isNull();
          f->ReportProgress(1, 2);  // the handler goes on with its frame
        },
        Qt::QueuedConnection);
    QTimer quit;
    connect(&quit, &QTimer::timeout, &outermost, [&] {
      if (login.dialogs == 2 && moduleButton(*m_main, 3)->isEnabled()) outermost.quit();
    });
    quit.start(50);
    QTimer::singleShot(20000, &outermost, &QEventLoop::quit);
    outermost.exec();
    InstallMessageBoxHandler(previous);

    QVERIFY(aliveAfterTheWait);
    if (messageBox) QCOMPARE(answer, MsgButton::No);  // the log-off declined the question
    QVERIFY(!frame);
    QCOMPARE(login.dialogs, 2);
    QCOMPARE(login.prompts.last(), QStringLiteral("空闲超过5分钟，重新登录"));
    QVERIFY(AppModules().OpenModules().isEmpty());
  }

  // An idle log-off falling due while an operation waits (a web-service
  // call, a load) comes once the operation has returned: until then the
  // user stays logged on and the module's frame stays.
  void logOffDueDuringAWaitComesAfterIt() {
    TLoginResponder login([](TdlgUserLogin &d) { typeLogin(d, QStringLiteral("leader")); });
    start();
    QTRY_VERIFY_WITH_TIMEOUT(moduleButton(*m_main, 3)->isEnabled(), 30000);
    QPointer<TfrmModuleBase> frame = AppModules().ShowModule(0);
    QEventLoop outermost;  // the program's own loop
    bool loggedOnThroughout = false;
    QMetaObject::invokeMethod(
        frame.data(),
        [&] {
          TWaitScope wait;
          PostUserMessage(m_main.get(), UM_LOG_OFF, 1);
          QElapsedTimer waited;
          waited.start();
          while (waited.elapsed() < 300) QCoreApplication::processEvents();
          loggedOnThroughout = frame && m_main->LogOffButton()->isEnabled() && login.dialogs == 1;
        },
        Qt::QueuedConnection);
    QTimer quit;
    connect(&quit, &QTimer::timeout, &outermost, [&] {
      if (login.dialogs == 2) outermost.quit();
    });
    quit.start(50);
    QTimer::singleShot(20000, &outermost, &QEventLoop::quit);
    outermost.exec();

    QVERIFY(loggedOnThroughout);
    QVERIFY(!frame);
    QCOMPARE(login.dialogs, 2);
    QCOMPARE(login.prompts.last(), QStringLiteral("空闲超过5分钟，重新登录"));
  }

  void cardsGoToTheLoginDialogOrTheActiveModule() {
    TMessageResponder boxes;
    TLoginResponder login(
        [this](TdlgUserLogin &) { m_main->LogOn().RouteCard(QStringLiteral("8800123")); });
    start();
    QTRY_VERIFY_WITH_TIMEOUT(moduleButton(*m_main, 3)->isEnabled(), 30000);  // logged in by card
    AppModules().ShowModule(0);
    m_main->LogOn().RouteCard(QStringLiteral("5550001"));
    auto *card = AppModules().ActiveModule()->findChild<QLineEdit *>(QStringLiteral("leCardID"));
    QCOMPARE(card->text(), QStringLiteral("5550001"));
  }

 private:
  void start() {
    m_main = std::make_unique<TfmMain>(TAppOptions{});
    m_main->show();
  }

  std::unique_ptr<TestDatabase> m_db;
  std::unique_ptr<TfmMain> m_main;
};

QTEST_MAIN(TestLogOn)
#include "tst_logon.moc"
