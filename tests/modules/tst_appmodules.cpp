// The module frame and the module registry, with small module classes of
// the test's own: buttons, showing and hiding, one LoadData per frame,
// closing, log-off, failing loads and the active module.
#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

#include "core/identity.h"
#include "core/messagebox.h"
#include "data/messages.h"
#include "gui/busy.h"
#include "gui/glyph.h"
#include "modules/appmodules.h"

namespace {

// Counts what the registry does to a module of class T.
struct TModuleLog {
  // Counts every LoadData call, the failing ones included, since it is raised before the throw.
  int loads = 0;
  // One-shot: cleared before throwing, so the next load of that class succeeds.
  bool failNextLoad = false;
  QStringList cards;
};

// Each N is a distinct class with its own static log; N 0 needs no privileges, the others list a
// main privilege "模块N." and one action.
template <int N>
class TTestModule : public TfrmModuleBase {
 public:
  explicit TTestModule(QWidget *parent) : TfrmModuleBase(ModuleCaption(), parent) {}
  static QString ModuleCaption() { return QStringLiteral("模块%1").arg(N); }
  static QString ModulePrivileges() {
    return N == 0 ? QString() : QStringLiteral("模块%1.,模块%1.动作").arg(N);
  }
  static QString ModuleIconName() { return QStringLiteral("BTN_OK"); }
  static TModuleLog log;

  // Runs the base load first, then counts and maybe throws; in the failing-load test the one
  // failure and the retry leave loads at 2.
  void LoadData() override {
    TfrmModuleBase::LoadData();
    ++log.loads;
    if (log.failNextLoad) {
      log.failNextLoad = false;
      throw std::runtime_error("load failed");
    }
  }
  void CardSwiped(const QString &cardNumber) override { log.cards.append(cardNumber); }
};
template <int N>
TModuleLog TTestModule<N>::log;

using TModuleA = TTestModule<0>;
using TModuleB = TTestModule<1>;
using TModuleC = TTestModule<2>;

// A frame whose work area holds controls, one with a font of its own.
class TFrameWithContent : public TfrmModuleBase {
 public:
  // The label's own 30-pixel font is there to show the work-area font is not forced onto controls
  // that set one.
  TFrameWithContent() : TfrmModuleBase(QStringLiteral("内容")) {
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    edit = new QLineEdit;
    ownFont = new QLabel(QStringLiteral("大字"));
    QFont big = ownFont->font();
    big.setPixelSize(30);
    ownFont->setFont(big);
    layout->addWidget(edit);
    layout->addWidget(ownFont);
    SetWorkAreaContent(content);
  }
  QLineEdit *edit;
  QLabel *ownFont;
};

// A window that records the progress messages it receives.
class TProgressWindow : public QWidget {
 public:
  QList<QPair<qint64, qint64>> progress;

 protected:
  // Takes only the UM_PROGRESS type and returns true so QWidget does not see it; other events go
  // on to the base class.
  bool event(QEvent *event) override {
    if (event->type() == QEvent::Type(UM_PROGRESS)) {
      const auto *message = static_cast<TUserMessageEvent *>(event);
      progress.append({message->wParam, message->lParam});
      return true;
    }
    return QWidget::event(event);
  }
};

}  // namespace

// init builds a new window, panel and registry before each test and cleanup drops them, so no
// frame or button state carries over; only the message handler lives for the whole run.
class TestAppModules : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<QWidget> m_window;
  QWidget *m_panel = nullptr;
  QWidget *m_workArea = nullptr;
  std::unique_ptr<TAppModules> m_modules;
  QStringList m_messages;
  // The handler in place before initTestCase, put back in cleanupTestCase.
  MessageHandler m_previousHandler;

  // The test modules have no meta-object of their own (a template cannot
  // carry Q_OBJECT), so each gets its registered class name here.
  template <class T>
  TModuleClass classOf(const char *name) {
    TModuleClass moduleClass = ModuleClassOf<T>();
    moduleClass.className = QString::fromLatin1(name);
    return moduleClass;
  }
  // Module buttons are found by the name sbtModule plus their registration index.
  QAbstractButton *button(int index) const {
    return m_panel->findChild<QAbstractButton *>(QStringLiteral("sbtModule%1").arg(index));
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    InitIdentity();
    InitResources();
    // Records the text and answers with the default button, so no box blocks a test and refusals
    // can be compared.
    m_previousHandler = InstallMessageBoxHandler([this](const MessageRequest &request) {
      m_messages.append(request.text);
      return request.defaultButton;
    });
  }
  void cleanupTestCase() { InstallMessageBoxHandler(m_previousHandler); }

  // A window with a button column (one button at the top, a stretch, one at
  // the bottom) and a work area, and a registry with three modules.
  void init() {
    // The static logs outlive the registry, so they are cleared by hand before each test.
    TModuleA::log = {};
    TModuleB::log = {};
    TModuleC::log = {};
    m_messages.clear();
    m_window = std::make_unique<QWidget>();
    auto *columns = new QHBoxLayout(m_window.get());
    m_panel = new QWidget;
    auto *buttons = new QVBoxLayout(m_panel);
    auto *top = new QToolButton;
    top->setObjectName(QStringLiteral("sbtLogOff"));
    buttons->addWidget(top);
    buttons->addStretch();
    auto *bottom = new QToolButton;
    bottom->setObjectName(QStringLiteral("sbtShutdown"));
    buttons->addWidget(bottom);
    columns->addWidget(m_panel);
    m_workArea = new QWidget;
    m_workArea->setMinimumSize(400, 300);
    columns->addWidget(m_workArea, 1);
    m_modules = std::make_unique<TAppModules>();
    m_modules->RegisterModule(classOf<TModuleA>("TModuleA"));
    m_modules->RegisterModule(classOf<TModuleB>("TModuleB"));
    m_modules->RegisterModule(classOf<TModuleC>("TModuleC"));
    m_modules->SetWorkArea(m_workArea);
    // 72 is the height each module button gets; a press shows the module whose index the button
    // carries.
    m_modules->BuildButtons(m_panel, 72, [this](int index) { m_modules->ShowModule(index); });
    m_window->show();
  }
  void cleanup() {
    // The registry is dropped before the window that holds its buttons and work area.
    m_modules.reset();
    m_window.reset();
  }

  // The main privilege is the list up to its first comma; a list with no comma is kept whole, and
  // so is one whose comma stands first, rather than giving an empty name.
  void mainPrivilegeIsTheFirstName_data() {
    QTest::addColumn<QString>("privileges");
    QTest::addColumn<QString>("main");
    QTest::newRow("module and actions") << "用户管理.,用户管理.新建用户"
                                        << "用户管理.";
    QTest::newRow("module without actions") << "工艺参数"
                                            << "工艺参数";
    QTest::newRow("no privileges") << ""
                                   << "";
    QTest::newRow("comma first") << ",用户管理."
                                 << ",用户管理.";
  }
  void mainPrivilegeIsTheFirstName() {
    QFETCH(QString, privileges);
    QFETCH(QString, main);
    TModuleClass moduleClass;
    moduleClass.privileges = privileges;
    QCOMPARE(moduleClass.MainPrivilege(), main);
  }

  // A class whose meta-object is not a module frame's is refused with a message naming it, and the
  // three registered classes stay.
  void refusesAClassThatIsNotAModule() {
    TModuleClass notAModule{QStringLiteral("QLabel"),
                            &QLabel::staticMetaObject,
                            QStringLiteral("x"),
                            QString(),
                            QString(),
                            [](QWidget *parent) { return new TfrmModuleBase({}, parent); }};
    m_modules->RegisterModule(notAModule);
    QCOMPARE(m_messages, QStringList{QStringLiteral("<QLabel>不是合法的模块类型")});
    QCOMPARE(m_modules->ModuleClasses().size(), 3);
  }

  // Layout slot 0 holds the top button, 1 to 3 the module buttons in registration order, and 4 the
  // stretch, so module buttons go in above the stretch.
  void buildsOneDisabledButtonPerModuleBelowTheTopButtons() {
    auto *layout = qobject_cast<QBoxLayout *>(m_panel->layout());
    QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("sbtLogOff"));
    for (int i = 0; i < 3; ++i) {
      QAbstractButton *moduleButton = button(i);
      QVERIFY(moduleButton);
      QCOMPARE(layout->itemAt(1 + i)->widget(), moduleButton);
      QCOMPARE(moduleButton->text(), QStringLiteral("模块%1").arg(i));
      QCOMPARE(moduleButton->property("tag").toInt(), i);
      QCOMPARE(moduleButton->height(), 72);
      QVERIFY(!moduleButton->isEnabled());
    }
    QVERIFY(layout->itemAt(4)->spacerItem());
  }

  // The check is asked about each module's main privilege: "模块1." is refused, "模块2." allowed, and
  // module 0, with none, is enabled though the check would refuse its empty name.
  void enablesButtonsByPrivilegeWithAHintOnTheRefusedOnes() {
    m_modules->UpdateButtons(
        [](const QString &privilege) { return privilege == QStringLiteral("模块2."); });
    QVERIFY(button(0)->isEnabled());  // needs no privilege
    QVERIFY(button(0)->toolTip().isEmpty());
    QVERIFY(!button(1)->isEnabled());
    QCOMPARE(button(1)->toolTip(), QStringLiteral("您未被授权使用"));
    QVERIFY(button(2)->isEnabled());
    QVERIFY(button(2)->toolTip().isEmpty());
    // A later user with more rights: the hint goes away.
    m_modules->UpdateButtons([](const QString &) { return true; });
    QVERIFY(button(1)->isEnabled());
    QVERIFY(button(1)->toolTip().isEmpty());
    m_modules->DisableButtons();
    for (int i = 0; i < 3; ++i) QVERIFY(!button(i)->isEnabled());
  }

  // Module 0's empty list still takes a place, hence the leading comma: "" + "," + module 1's list
  // + "," + module 2's list.
  void allPrivilegesJoinsEveryListInIndexOrder() {
    QCOMPARE(m_modules->AllPrivileges(), QStringLiteral(",模块1.,模块1.动作,模块2.,模块2.动作"));
  }

  void secondPressShowsTheSameFrameWithoutASecondLoad() {
    m_modules->UpdateButtons([](const QString &) { return true; });
    QTest::mouseClick(button(0), Qt::LeftButton);
    TfrmModuleBase *a = m_modules->ActiveModule();
    QVERIFY(a);
    QCOMPARE(a->Caption(), QStringLiteral("模块0"));
    QCOMPARE(a->parentWidget(), m_workArea);
    QCOMPARE(a->geometry(), m_workArea->rect());
    QVERIFY(a->Loaded());
    QVERIFY(button(0)->isChecked());

    QTest::mouseClick(button(1), Qt::LeftButton);
    TfrmModuleBase *b = m_modules->ActiveModule();
    QVERIFY(b != a);
    QVERIFY(!a->isVisible());
    QVERIFY(b->isVisible());
    QVERIFY(button(1)->isChecked());
    QVERIFY(!button(0)->isChecked());

    QTest::mouseClick(button(0), Qt::LeftButton);
    QCOMPARE(m_modules->ActiveModule(), a);
    QVERIFY(a->isVisible());
    QVERIFY(!b->isVisible());
    QCOMPARE(TModuleA::log.loads, 1);
    QCOMPARE(TModuleB::log.loads, 1);
    // Frames are listed in the order they were first opened.
    QCOMPARE(m_modules->OpenModules(), (QList<TfrmModuleBase *>{a, b}));
  }

  void closingTheActiveModuleLeavesNoActiveModule() {
    TfrmModuleBase *a = m_modules->ShowModule(0);
    m_modules->PassCardToActiveModule(QStringLiteral("111"));
    QCOMPARE(TModuleA::log.cards, QStringList{QStringLiteral("111")});
    QPointer<TfrmModuleBase> guard(a);
    QTest::mouseClick(a->findChild<QToolButton *>(QStringLiteral("sbtCloseModule")),
                      Qt::LeftButton);
    // Freed only after the click handler has returned.
    QVERIFY(guard);
    QVERIFY(!m_modules->ActiveModule());
    QVERIFY(!button(0)->isChecked());
    QVERIFY(m_modules->OpenModules().isEmpty());
    // With no active module the card goes nowhere, so the log keeps one entry.
    m_modules->PassCardToActiveModule(QStringLiteral("222"));
    QCOMPARE(TModuleA::log.cards.size(), 1);
    // Runs the pending deferred delete of the closed frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
    // The next press makes and loads a new frame.
    m_modules->ShowModule(0);
    QCOMPARE(TModuleA::log.loads, 2);
  }

  // Unlike the close button, CloseAll frees the frames at once: the guards are null without any
  // event processing.
  void closeAllFreesEveryFrameAndTheNextPressLoadsAgain() {
    QPointer<TfrmModuleBase> a = m_modules->ShowModule(0);
    QPointer<TfrmModuleBase> b = m_modules->ShowModule(1);
    QPointer<TfrmModuleBase> c = m_modules->ShowModule(2);
    QCOMPARE(m_modules->ActiveModule(), c.data());
    m_modules->CloseAll();
    QVERIFY(!a && !b && !c);
    QVERIFY(!m_modules->ActiveModule());
    QVERIFY(m_modules->OpenModules().isEmpty());
    for (int i = 0; i < 3; ++i) QVERIFY(!button(i)->isChecked());
    m_modules->ShowModule(1);
    // B was loaded once before CloseAll; the first press after it loads a new frame and the second
    // reuses it, so 2.
    m_modules->ShowModule(1);
    QCOMPARE(TModuleB::log.loads, 2);
  }

  // The exception leaves ShowModule, yet the frame stays open, visible and active, Loaded() stays
  // false and the busy state is not active afterwards.
  void aFailingLoadLeavesTheFrameUnloadedAndLoadsAgainAtTheNextPress() {
    TModuleB::log.failNextLoad = true;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_modules->ShowModule(1));
    TfrmModuleBase *b = m_modules->OpenModules().value(0);
    QVERIFY(b);
    QVERIFY(!b->Loaded());
    QVERIFY(b->isVisible());
    QVERIFY(!AppBusyActive());
    QCOMPARE(m_modules->ActiveModule(), b);
    // The frame is still on screen: pressing its button again loads it.
    QCOMPARE(m_modules->ShowModule(1), b);
    QVERIFY(b->Loaded());
    QCOMPARE(TModuleB::log.loads, 2);
  }

  // Lookup uses the className set in classOf, not a meta-object name; an unknown name gives null.
  void showModuleClassFindsTheClassByName() {
    QCOMPARE(m_modules->ShowModuleClass(QStringLiteral("TModuleC"))->Caption(),
             QStringLiteral("模块2"));
    QVERIFY(!m_modules->ShowModuleClass(QStringLiteral("TNoSuchModule")));
  }

  // No events are processed between ReportProgress and the check, so the message must reach the
  // host window before ReportProgress returns.
  void reportProgressReachesTheWindowBeforeItReturns() {
    TProgressWindow window;
    auto *frame = new TfrmModuleBase(QStringLiteral("络筒计划"));
    frame->ShowIn(&window);
    frame->ReportProgress(3, 7);
    QCOMPARE(window.progress, (QList<QPair<qint64, qint64>>{{3, 7}}));
  }

  // A frame with no content of its own shows the placeholder label; ShowIn makes it fill the host
  // and follow later resizes.
  void aPlainFrameShowsNotImplementedAndFollowsItsHostsSize() {
    QWidget host;
    host.resize(300, 200);
    auto *frame = new TfrmModuleBase(QStringLiteral("铝管标识"));
    frame->ShowIn(&host);
    host.show();
    QCOMPARE(frame->findChild<QLabel *>(QStringLiteral("lbTitle"))->text(),
             QStringLiteral("铝管标识"));
    QLabel *placeholder = frame->findChild<QLabel *>(QStringLiteral("lbNotImplemented"));
    QCOMPARE(placeholder->text(), QStringLiteral("待实现"));
    QVERIFY(placeholder->isVisible());
    QCOMPARE(frame->findChild<QToolButton *>(QStringLiteral("sbtCloseModule"))->toolTip(),
             QStringLiteral("关闭模块"));
    host.resize(500, 400);
    QCOMPARE(frame->geometry(), QRect(0, 0, 500, 400));
  }

  // The title bar in the active-caption colour; the work-area font on the
  // controls a module puts there, unless they set their own.
  void titleColourAndWorkAreaFont() {
    QWidget host;
    host.resize(400, 300);
    auto *frame = new TFrameWithContent;
    frame->ShowIn(&host);
    host.show();
    QWidget *title = frame->findChild<QWidget *>(QStringLiteral("pnTitle"));
    // Sampled at mid-width two pixels down, inside the title bar.
    const QImage titleImage = title->grab().toImage();
    QCOMPARE(titleImage.pixelColor(title->width() / 2, 2),
             QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    // The edit has no font of its own, so it takes the work-area font of 16 pixels.
    QCOMPARE(frame->edit->font().pixelSize(), 16);
    QCOMPARE(frame->edit->font().family(), QStringLiteral("微软雅黑 Light"));
    QCOMPARE(frame->ownFont->font().pixelSize(), 30);
  }
};

QTEST_MAIN(TestAppModules)
#include "tst_appmodules.moc"
