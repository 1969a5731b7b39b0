// The program's five modules as buttons for a logged-in user: registration
// order, enabling by privilege with its hint, a privilege change at the next
// check, and the user manager opened without its action privileges.
#include <QAbstractButton>
#include <QtTest>
#include <memory>

#include "modules/appmodules.h"
#include "support/userstest.h"
#include "app/userbuttons.h"
#include "ui/users/usermanager.h"
#include "users/privilegenames.h"
#include "users/usersession.h"

// All tests share one database and one module host. The users are inserted once, each test logs on
// again, and cleanup closes any open module.
class TestModuleButtons : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TestDatabase> m_db;
  std::unique_ptr<TModuleHost> m_host;

  // The buttons are named sbtModule0 to sbtModule4 in registration order, inside the host's panel.
  QAbstractButton *button(int index) const {
    return m_host->Panel()->findChild<QAbstractButton *>(QStringLiteral("sbtModule%1").arg(index));
  }
  // "1" for an enabled button, "0" for a disabled one, in index order.
  QString enabledButtons() const {
    // For example, "10011" means buttons 0, 3 and 4 are enabled.
    QString flags;
    for (int i = 0; i < 5; ++i)
      flags += button(i)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
  }

 private slots:
  void initTestCase() {
    InitUsersTest();
    RegisterModulesOnce();
    KORVANE_REQUIRE_DATABASE();
    m_db = std::make_unique<TestDatabase>();
    // The fifth field is 1 only for the forbidden user. The admin lists no privileges, yet gets
    // every button in the rows below.
    InsertUser(
        *m_db,
        {QStringLiteral("admin"), QStringLiteral("adminpw"), QStringLiteral("管理员"), {}, 0, {}});
    InsertUser(*m_db, {QStringLiteral("none"), {}, QStringLiteral("无权限"), {}, 0, {}});
    InsertUser(
        *m_db,
        {QStringLiteral("viewer"), {}, QStringLiteral("只看"), {}, 0, QStringLiteral("用户管理.")});
    InsertUser(
        *m_db,
        {QStringLiteral("banned"), {}, QStringLiteral("禁用"), {}, 1, QStringLiteral("用户管理.")});

    m_host = std::make_unique<TModuleHost>(QSize(900, 600));
  }
  void cleanupTestCase() {
    m_host.reset();
    m_db.reset();
  }
  // Closes any module a test opened, such as the user manager, so it does not remain active for
  // the next test.
  void cleanup() { AppModules().CloseAll(); }

  void theFiveModulesInTheirOrder() {
    const QList<TModuleClass> &classes = AppModules().ModuleClasses();
    // Each entry is class|caption|icon|privileges. Module-level privileges end in a dot and are
    // followed by each action. My account has none and is enabled for every logged-in user.
    const QStringList expected = {
        "TfrmMyAccount|我的帐户|MY_ACCOUNT_ICON|",
        "TfrmUserManager|用户管理|USER_MANAGER_ICON|用户管理.,用户管理.新建用户,用户管理.修改用户,"
        "用户管理.删除用户",
        "TfrmNylonTubeFlagManager|铝管标识|BASIC_PARAMS_ICON|铝管标识.,铝管标识.创建铝管标识,"
        "铝管标识.修改铝管标识,铝管标识.修改停产状态",
        "TfrmLTPlanManager|络筒计划|PLAN_MANAGER_ICON|络筒计划.,络筒计划.新建计划,络筒计划."
        "修改计划,络筒计划.删除计划",
        "TfrmTechCardsViewer|工艺参数|TECHCARDS_VIEWER_ICON|工艺参数"};
    QStringList actual;
    for (const TModuleClass &c : classes)
      actual.append(QStringList{c.className, c.caption, c.iconName, c.privileges}.join('|'));
    QCOMPARE(actual, expected);
    // korvane-cli db-init gives a new site's administrator this list, which
    // the user manager's tree is built from ("我的帐户" adds an empty one).
    QCOMPARE(AppModules().AllPrivileges(), QLatin1Char(',') + AllModulePrivileges());
  }

  // A failed login disables every button. "Admin" in capitals still logs in as the administrator,
  // and "用户管理." alone enables only button 1.
  void buttonsFollowTheUsersPrivileges_data() {
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("no privileges") << "none" << true << "10000";
    QTest::newRow("administrator") << "admin" << true << "11111";
    QTest::newRow("administrator in capitals") << "Admin" << true << "11111";
    QTest::newRow("user manager only") << "viewer" << true << "11000";
    QTest::newRow("forbidden user") << "banned" << false << "00000";
    QTest::newRow("unknown user") << "nobody" << false << "00000";
  }
  void buttonsFollowTheUsersPrivileges() {
    QFETCH(QString, loginId);
    QFETCH(bool, loggedIn);
    QFETCH(QString, enabled);
    QCOMPARE(m_host->LogIn(loginId), loggedIn);
    QCOMPARE(enabledButtons(), enabled);
    if (!loggedIn) return;
    // A disabled button carries the hint "您未被授权使用", and an enabled one has no tooltip.
    for (int i = 0; i < 5; ++i) {
      const QString hint =
          enabled[i] == QLatin1Char('1') ? QString() : QStringLiteral("您未被授权使用");
      QCOMPARE(button(i)->toolTip(), hint);
    }
  }

  void aPrivilegeChangeCountsAtTheNextCheckWithoutANewLogin() {
    InsertUser(*m_db, {QStringLiteral("grow"), {}, QStringLiteral("成长"), {}, 0, {}});
    QVERIFY(m_host->LogIn(QStringLiteral("grow")));
    QCOMPARE(enabledButtons(), QStringLiteral("10000"));
    // The privileges change directly in the database. HasPrivilege sees the change at once, and
    // UpdateModuleButtons shows it without a new login, enabling buttons 3 and 4.
    m_db->ExecApp(QStringLiteral(
        "update desktop_app_users set privileges='工艺参数,络筒计划.' where login_id='grow';"));
    QVERIFY(HasPrivilege(QStringLiteral("工艺参数")));
    UpdateModuleButtons();
    QCOMPARE(enabledButtons(), QStringLiteral("10011"));
    QVERIFY(button(4)->toolTip().isEmpty());
  }

  // viewer holds only "用户管理.", so the module opens and loads in the host's work area. Each action
  // button stays disabled with the hint "功能未授权".
  void theUserManagerOpensWithoutActionPrivileges() {
    QVERIFY(m_host->LogIn(QStringLiteral("viewer")));
    QTest::mouseClick(button(1), Qt::LeftButton);
    auto *frame = qobject_cast<TfrmUserManager *>(AppModules().ActiveModule());
    QVERIFY(frame);
    QVERIFY(frame->Loaded());
    QCOMPARE(frame->parentWidget(), m_host->WorkArea());
    for (const char *name : {"sbtNewUser", "sbtEditUser", "sbtDelUser"}) {
      auto *action = frame->findChild<QAbstractButton *>(QString::fromLatin1(name));
      QVERIFY2(!action->isEnabled(), name);
      QCOMPARE(action->toolTip(), QStringLiteral("功能未授权"));
    }
  }

};

QTEST_MAIN(TestModuleButtons)
#include "tst_modulebuttons.moc"
