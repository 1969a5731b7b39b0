// The top-level error display: an exception escaping an event handler is
// logged and shown, and the program keeps running.
#include <QtTest>
#include <functional>

#include "app/application.h"
#include "support/apptest.h"
#include "core/runlog.h"
#include "data/sqlerror.h"

namespace {

// A user event type used only here: TThrower handles it itself and passes every other event on to
// QObject.
const QEvent::Type ThrowEvent = QEvent::Type(QEvent::User + 7);

// Runs the given action for each ThrowEvent it receives.
class TThrower : public QObject {
 public:
  std::function<void()> action;

 protected:
  bool event(QEvent *event) override {
    if (event->type() != ThrowEvent) return QObject::event(event);
    if (action) action();
    // Set only after the action returns, so it stays false when the action throws.
    handled = true;
    return true;
  }

 public:
  bool handled = false;
};

// sendEvent dispatches synchronously, so the caller can check boxes and log lines as soon as it
// returns.
void SendThrowEvent(TThrower &target) {
  QEvent event(ThrowEvent);
  QCoreApplication::sendEvent(&target, &event);
}

}  // namespace

class TestApplication : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    StartRunLog();
  }
  void cleanupTestCase() { StopRunLog(); }

  void errorsShownAndLogged_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("sql error") << 0 << QStringLiteral("Table 'qtx_work.x' doesn't exist");
    QTest::newRow("data error") << 1 << QStringLiteral("字段不存在");
    QTest::newRow("standard exception") << 2 << QStringLiteral("bad things");
  }
  void errorsShownAndLogged() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    TMessageResponder responder;
    TThrower thrower;
    // kind picks the exception: 0 gives an ESqlError with code 1146, 1 an EDataError, and anything
    // else a std::runtime_error, each carrying the row's text.
    thrower.action = [kind, text] {
      if (kind == 0) throw ESqlError(1146, text);
      if (kind == 1) throw EDataError(text);
      throw std::runtime_error(text.toStdString());
    };
    SendThrowEvent(thrower);
    QCOMPARE(responder.requests.size(), 1);
    QCOMPARE(responder.requests.at(0).text, text);
    QCOMPARE(responder.requests.at(0).icon, MsgIcon::Error);
    // The newest run log line ends with the level tag followed by the message text.
    QVERIFY(RunLogLines().constLast().endsWith(QStringLiteral("Error] ") + text));

    // And the program goes on handling events.
    thrower.action = nullptr;
    thrower.handled = false;
    SendThrowEvent(thrower);
    QVERIFY(thrower.handled);
    // Still one box, because the handled event raised nothing new to show.
    QCOMPARE(responder.requests.size(), 1);
  }

  void errorWhileShowingAnErrorIsOnlyLogged() {
    TThrower thrower;
    thrower.action = [] { throw EDataError(QStringLiteral("again")); };
    int shown = 0;
    const MessageHandler previous = InstallMessageBoxHandler([&](const MessageRequest &) {
      // The box's own event loop runs the failing handler once more.
      if (++shown == 1) SendThrowEvent(thrower);
      return MsgButton::Ok;
    });
    // Counted before the throw, so that the check below sees only the lines this case adds.
    const int linesBefore = RunLogLines().size();
    SendThrowEvent(thrower);
    InstallMessageBoxHandler(previous);
    QCOMPARE(shown, 1);
    // Two new lines: the outer error and the nested one, which was logged but not shown.
    QCOMPARE(RunLogLines().size(), linesBefore + 2);
  }
};

int main(int argc, char *argv[]) {
  // Created before the test object, so every event the tests send passes through this
  // application's dispatch.
  TKorvaneApplication application(argc, argv);
  TestApplication test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
