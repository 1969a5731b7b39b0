// "用户管理" against the private MariaDB: the list, the privilege tree and its
// saved text, creating, editing and deleting users, the self-forbid
// question, card swipes, and write-back that refuses to overwrite a row
// another terminal changed meanwhile.
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/userbuttons.h"
#include "data/sqlerror.h"
#include "modules/appmodules.h"
#include "support/userstest.h"
#include "ui/users/privilegetree.h"
#include "ui/users/usermanager.h"
#include "users/password.h"
#include "users/usertable.h"

namespace {
// Every privilege of the user-manager module: the module itself, written with a trailing dot,
// followed by its three actions, in tree order.
const QString kAllActions =
    QStringLiteral("用户管理.,用户管理.新建用户,用户管理.修改用户,用户管理.删除用户");
}

// Fixture: before each test `init` replaces the whole user table with five known rows and opens
// the manager as mgr, so tests may create, edit or delete freely.
class TestUserManager : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TestDatabase> m_db;
  std::unique_ptr<TModuleHost> m_host;
  // A QPointer, so it becomes null if the frame is destroyed.
  QPointer<TfrmUserManager> m_frame;

  template <class T = QLineEdit>
  T *child(const char *name) const {
    return m_frame->findChild<T *>(QString::fromLatin1(name));
  }
  QTableWidget *grid() const { return child<QTableWidget>("dgUsers"); }
  TPrivilegeTree *tree() const { return child<TPrivilegeTree>("tvPrivileges"); }
  void click(const char *button) { QTest::mouseClick(child<QToolButton>(button), Qt::LeftButton); }
  // The column argument is an SQL expression over the user's row, for example `card_id is null` or
  // several columns joined with `concat_ws`.
  QString stored(const QString &column, const QString &loginId) const {
    return StoredUserColumn(*m_db, column, loginId);
  }
  // Reads one column's cell text for every grid row, top to bottom; each cell is expected to hold
  // an item.
  QStringList gridColumn(int column) const {
    QStringList texts;
    for (int row = 0; row < grid()->rowCount(); ++row)
      texts.append(grid()->item(row, column)->text());
    return texts;
  }
  // Column 1 holds the login name; a login not in the grid gives -1 and fails the check. Moving
  // the current cell is what loads that row into the detail fields.
  void select(const QString &loginId) {
    const int row = int(gridColumn(1).indexOf(loginId));
    QVERIFY(row >= 0);
    grid()->setCurrentCell(row, 0);
  }
  // Clicks at the centre of the node's image rectangle in viewport coordinates; the path names a
  // module ("工艺参数") or a module and an action ("用户管理.修改用户").
  void clickImage(const QString &path) {
    QTreeWidgetItem *node = tree()->FindNode(path);
    QVERIFY2(node, qPrintable(path));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->ImageRect(node).center());
  }
  // The images of all nodes in tree order, as digits.
  QString images() const {
    QString digits;
    for (QTreeWidgetItem *node : tree()->AllNodes())
      digits += QString::number(TPrivilegeTree::NodeImage(node));
    return digits;
  }

 private slots:
  void initTestCase() {
    InitUsersTest();
    RegisterModulesOnce();
    KORVANE_REQUIRE_DATABASE();
    m_db = std::make_unique<TestDatabase>();
    // No rows are inserted here because `init` deletes and rewrites every user before each test.
    m_host = std::make_unique<TModuleHost>(QSize(1200, 800));
  }
  void cleanupTestCase() {
    m_host.reset();
    m_db.reset();
  }
  // The acting user mgr holds every user-manager privilege.
  void init() {
    // One call runs the delete and all five inserts. The administrator row exists so the grid can
    // be shown to leave it out; ann, bob and carl cover a partial module, a forbidden user and a
    // module held without actions.
    m_db->ExecApp(
        QStringLiteral("delete from desktop_app_users;") +
        InsertUserSql({QStringLiteral("admin"), {}, QStringLiteral("管理员"), {}, 0, {}}) +
        InsertUserSql({QStringLiteral("mgr"),
                       {},
                       QStringLiteral("经理"),
                       QStringLiteral("M1"),
                       0,
                       kAllActions}) +
        InsertUserSql({QStringLiteral("ann"),
                       QStringLiteral("annpw"),
                       QStringLiteral("安娜"),
                       {},
                       0,
                       QStringLiteral("络筒计划.,络筒计划.新建计划")}) +
        InsertUserSql({QStringLiteral("bob"),
                       {},
                       QStringLiteral("鲍勃"),
                       QStringLiteral("B1"),
                       1,
                       QStringLiteral("工艺参数")}) +
        InsertUserSql({QStringLiteral("carl"),
                       {},
                       QStringLiteral("卡尔"),
                       {},
                       0,
                       QStringLiteral("用户管理.")}));
    QVERIFY(m_host->LogIn(QStringLiteral("mgr")));
    // Module index 1 is the user manager, opened with mgr logged in.
    m_frame = qobject_cast<TfrmUserManager *>(AppModules().ShowModule(1));
    QVERIFY(m_frame);
  }
  void cleanup() { AppModules().CloseAll(); }

  void listsTheUsersWithoutTheAdministrator() {
    // The administrator row is absent, and the order is not insertion order, since mgr was
    // inserted before ann.
    QCOMPARE(gridColumn(1), (QStringList{"ann", "bob", "carl", "mgr"}));
    QStringList titles;
    for (int column = 0; column < grid()->columnCount(); ++column)
      titles.append(grid()->horizontalHeaderItem(column)->text());
    QCOMPARE(titles,
             (QStringList{"姓名", "登录名", "卡号", "禁用", "最近登录时间", "最近登录计算机"}));
    // Column 3 is "禁用": only bob, the row with the forbidden flag 1, shows X.
    QCOMPARE(gridColumn(3), (QStringList{"", "X", "", ""}));
    // The forbidden user's row is red with yellow text.
    for (int column = 0; column < grid()->columnCount(); ++column) {
      // Row 1 is bob; row 0, ann, has no background brush at all.
      QCOMPARE(grid()->item(1, column)->background().color(), QColor(255, 0, 0));
      QCOMPARE(grid()->item(1, column)->foreground().color(), QColor(255, 255, 0));
      QCOMPARE(grid()->item(0, column)->background().style(), Qt::NoBrush);
    }
    QCOMPARE(m_frame->EditMode(), int(TfrmUserManager::Browsing));
    QVERIFY(child("dbeUserName")->isReadOnly());
    QVERIFY(!child<QToolButton>("sbtSave")->isEnabled());
    QVERIFY(child<QToolButton>("sbtNewUser")->isEnabled());
    QVERIFY(child<QToolButton>("sbtDelUser")->isEnabled());
    QStringList modules;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
      modules.append(tree()->topLevelItem(i)->text(0));
    // Four modules at the top level; 用户管理 carries three actions and 工艺参数 none.
    QCOMPARE(modules, (QStringList{"用户管理", "铝管标识", "络筒计划", "工艺参数"}));
    QCOMPARE(tree()->topLevelItem(0)->childCount(), 3);
    QCOMPARE(tree()->topLevelItem(3)->childCount(), 0);
  }

  // Nodes in tree order: 用户管理 and its 3 actions, 铝管标识 and 3,
  // 络筒计划 and 3, 工艺参数.
  void scrollingShowsTheRowsPrivileges_data() {
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<QString>("nodeImages");
    QTest::addColumn<QString>("card");
    // ann: digit 8 is 络筒计划 at 2, partly ticked, and digit 9, its 新建计划 action, is 1. carl holds
    // "用户管理." with no actions, so only the first digit is 2. mgr holds all of kAllActions, so the
    // first four digits are 1.
    QTest::newRow("one action of a module") << "ann"
                                            << "0000000021000"
                                            << "";
    QTest::newRow("every action") << "mgr"
                                  << "1111000000000"
                                  << "M1";
    QTest::newRow("forbidden user keeps showing his rights") << "bob"
                                                             << "0000000000001"
                                                             << "B1";
    QTest::newRow("module without its actions") << "carl"
                                                << "2000000000000"
                                                << "";
  }
  void scrollingShowsTheRowsPrivileges() {
    QFETCH(QString, loginId);
    QFETCH(QString, nodeImages);
    QFETCH(QString, card);
    select(loginId);
    QCOMPARE(images(), nodeImages);
    QCOMPARE(child("dbeLoginID")->text(), loginId);
    QCOMPARE(child("dbeCardID")->text(), card);
    // After each move the password field is empty, whatever is stored.
    QVERIFY(child("dbePassword")->text().isEmpty());
  }

  // ann holds 络筒计划. and 络筒计划.新建计划 and has no card; the clicks
  // toggle node images while editing her, then she is saved.
  void tickingSavesThePrivilegesText_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("saved");
    // The saved text follows tree order: 用户管理 comes before ann's existing 络筒计划 rights. A module
    // without actions is saved without a trailing dot. Clicking a partly ticked module clears it
    // and all its actions, and a second click ticks all four. Unticking the module's only held
    // action clears the module too, leaving "".
    QTest::newRow("one of four actions")
        << QStringList{"用户管理.修改用户"}
        << "用户管理.,用户管理.修改用户,络筒计划.,络筒计划.新建计划";
    QTest::newRow("module without actions, no dot")
        << QStringList{"工艺参数"} << "络筒计划.,络筒计划.新建计划,工艺参数";
    QTest::newRow("module node ticks all actions")
        << QStringList{"铝管标识"}
        << "铝管标识.,铝管标识.创建铝管标识,铝管标识.修改铝管标识,铝管标识.修改停产状态,络筒计划.,"
           "络筒计划.新建计划";
    QTest::newRow("partly ticked module node clears") << QStringList{"络筒计划"} << "";
    QTest::newRow("cleared, then ticked")
        << QStringList{"络筒计划", "络筒计划"}
        << "络筒计划.,络筒计划.新建计划,络筒计划.修改计划,络筒计划.删除计划";
    QTest::newRow("last action unticked") << QStringList{"络筒计划.新建计划"} << "";
  }
  void tickingSavesThePrivilegesText() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, saved);
    select(QStringLiteral("ann"));
    click("sbtEditUser");
    QCOMPARE(m_frame->EditMode(), int(TfrmUserManager::Editing));
    for (const QString &path : clicks) clickImage(path);
    // Only for the first row is the module checked to show partly ticked before the save.
    if (clicks == QStringList{"用户管理.修改用户"})
      QCOMPARE(TPrivilegeTree::NodeImage(tree()->FindNode(QStringLiteral("用户管理"))),
               int(TPrivilegeTree::PartlyTicked));
    click("sbtSave");
    QCOMPARE(m_frame->EditMode(), int(TfrmUserManager::Browsing));
    QCOMPARE(stored(QStringLiteral("privileges"), QStringLiteral("ann")), saved);
    // Written back although the row has no card.
    QCOMPARE(stored(QStringLiteral("card_id is null"), QStringLiteral("ann")), QStringLiteral("1"));
  }

  void clicksChangeNothingWhileBrowsingOrBesideTheImage() {
    select(QStringLiteral("ann"));
    const QString before = images();
    // While browsing, a click on an image does not toggle it.
    clickImage(QStringLiteral("工艺参数"));
    QCOMPARE(images(), before);
    click("sbtEditUser");
    QTreeWidgetItem *node = tree()->FindNode(QStringLiteral("工艺参数"));
    // In edit mode, a click 20 pixels right of the item's centre, off the image, does not toggle
    // it either.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                      tree()->visualItemRect(node).center() + QPoint(20, 0));
    QCOMPARE(images(), before);
  }

  // A module privilege held without actions survives an edit of the user,
  // and so do the rights of a forbidden user.
  void editingKeepsRightsTheTreeCannotTick_data() {
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<QString>("privileges");
    QTest::newRow("module without actions") << "carl"
                                            << "用户管理.";
    QTest::newRow("forbidden user") << "bob"
                                    << "工艺参数";
  }
  void editingKeepsRightsTheTreeCannotTick() {
    QFETCH(QString, loginId);
    QFETCH(QString, privileges);
    select(loginId);
    click("sbtEditUser");
    child("dbeUserName")->setText(QStringLiteral("改名"));
    click("sbtSave");
    QCOMPARE(stored(QStringLiteral("concat(user_name, '|', privileges)"), loginId),
             QStringLiteral("改名|") + privileges);
  }

  // What another terminal does between reading the list and saving.
  void writeBackRefusesRowsChangedMeanwhile_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("refused");
    QTest::newRow("name changed")
        << "update desktop_app_users set user_name='别处改的' where login_id='ann'" << true;
    QTest::newRow("card given") << "update desktop_app_users set card_id='C9' where login_id='ann'"
                                << true;
    QTest::newRow("privileges changed")
        << "update desktop_app_users set privileges='工艺参数' where login_id='ann'" << true;
    QTest::newRow("password changed")
        << "update desktop_app_users set login_passwd='' where login_id='ann'" << true;
    QTest::newRow("deleted") << "delete from desktop_app_users where login_id='ann'" << true;
    QTest::newRow("only logged in")
        << "update desktop_app_users set last_login_time=now() where login_id='ann'" << false;
  }
  void writeBackRefusesRowsChangedMeanwhile() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, refused);
    select(QStringLiteral("ann"));
    click("sbtEditUser");
    child("dbeUserName")->setText(QStringLiteral("我改的"));
    // The other terminal writes after editing has begun but before the save.
    m_db->ExecApp(meanwhile + QLatin1Char(';'));
    // Read after the other terminal's change, so the comparison below proves the refused save
    // wrote nothing.
    const QString before =
        stored(QStringLiteral("concat_ws('|', user_name, card_id, privileges, login_passwd)"),
               QStringLiteral("ann"));
    if (!refused) {
      m_frame->sbtSaveClick();
      QCOMPARE(stored(QStringLiteral("user_name"), QStringLiteral("ann")),
               QStringLiteral("我改的"));
      return;
    }
    QVERIFY_THROWS_EXCEPTION(EUserRowChanged, m_frame->sbtSaveClick());
    // After the refusal the frame stays in editing mode with the typed name kept; only discarding
    // returns it to browsing.
    QCOMPARE(m_frame->EditMode(), int(TfrmUserManager::Editing));
    QCOMPARE(child("dbeUserName")->text(), QStringLiteral("我改的"));
    QCOMPARE(stored(QStringLiteral("concat_ws('|', user_name, card_id, privileges, login_passwd)"),
                    QStringLiteral("ann")),
             before);
    click("sbtDiscardChange");
    QCOMPARE(m_frame->EditMode(), int(TfrmUserManager::Browsing));
  }

  void createsAUser() {
    click("sbtNewUser");
    // While creating, the login becomes editable, the grid is locked and all thirteen images start
    // at 0.
    QCOMPARE(m_frame->EditMode(), int(TfrmUserManager::Creating));
    QVERIFY(!child("dbeLoginID")->isReadOnly());
    QVERIFY(!grid()->isEnabled());
    QVERIFY(child<QToolButton>("sbtSave")->isEnabled());
    QVERIFY(!child<QToolButton>("sbtNewUser")->isEnabled());
    QCOMPARE(images(), QStringLiteral("0000000000000"));
    QTest::keyClicks(child("dbeLoginID"), QStringLiteral("dan"));
    child("dbeUserName")->setText(QStringLiteral("丹"));
    QTest::keyClicks(child("dbePassword"), QStringLiteral("danpw"));
    // A reader that ends its numbers with Enter: stored as delivered.
    AppModules().PassCardToActiveModule(QStringLiteral("D1\r"));
    clickImage(QStringLiteral("工艺参数"));
    click("sbtSave");
    QCOMPARE(m_frame->EditMode(), int(TfrmUserManager::Browsing));
    const std::optional<TUserRow> row = TUserTable::Read(QStringLiteral("dan"));
    QVERIFY(row);
    QCOMPARE(row->userName, QStringLiteral("丹"));
    QCOMPARE(row->cardId, std::optional<QString>(QStringLiteral("D1\r")));
    // The forbidden flag is written as 0, not left NULL.
    QCOMPARE(row->loginForbidden, std::optional<int>(0));
    QCOMPARE(row->privileges, std::optional<QString>(QStringLiteral("工艺参数")));
    QVERIFY(IsPasswordHash(row->passwd));
    QVERIFY(VerifyPassword(QStringLiteral("danpw"), row->passwd));
    // The new user is added as the last grid row and becomes the current row, and the password
    // field is emptied again.
    QCOMPARE(gridColumn(1).last(), QStringLiteral("dan"));
    QCOMPARE(grid()->currentRow(), grid()->rowCount() - 1);
    QVERIFY(child("dbePassword")->text().isEmpty());
  }

  void aNewUserWithoutPasswordHasNone() {
    click("sbtNewUser");
    child("dbeLoginID")->setText(QStringLiteral("eve"));
    child("dbeUserName")->setText(QStringLiteral("夏娃"));
    click("sbtSave");
    // `concat` with a NULL argument returns NULL, so "[]1" shows the password was stored as empty
    // text while the card is NULL.
    QCOMPARE(stored(QStringLiteral("concat('[', login_passwd, ']', card_id is null)"),
                    QStringLiteral("eve")),
             QStringLiteral("[]1"));
  }

  // A login already taken is refused by the database with ESqlError. The other rows are refused by
  // the module as EDataError before anything is written, including "Admin", which differs from the
  // stored "admin" only in case.
  void refusedNewUsersKeepTheEditOpen_data() {
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<bool>("sqlError");
    QTest::newRow("login name taken") << "ann"
                                      << "又一个" << true;
    QTest::newRow("no login name") << ""
                                   << "某人" << false;
    QTest::newRow("no name") << "zed"
                             << "" << false;
    QTest::newRow("the administrator's name") << "Admin"
                                              << "冒充" << false;
    // The key ignores trailing blanks: this row would be "admin" at login.
    QTest::newRow("the administrator's name with a trailing blank") << "admin "
                                                                    << "冒充" << false;
  }
  void refusedNewUsersKeepTheEditOpen() {
    QFETCH(QString, loginId);
    QFETCH(QString, userName);
    QFETCH(bool, sqlError);
    click("sbtNewUser");
    child("dbeLoginID")->setText(loginId);
    child("dbeUserName")->setText(userName);
    if (sqlError)
      QVERIFY_THROWS_EXCEPTION(ESqlError, m_frame->sbtSaveClick());
    else
      QVERIFY_THROWS_EXCEPTION(EDataError, m_frame->sbtSaveClick());
    QCOMPARE(m_frame->EditMode(), int(TfrmUserManager::Creating));
    QCOMPARE(child("dbeLoginID")->text(), loginId);
    // Still the five rows from `init`: nothing was inserted.
    QCOMPARE(m_db->QueryApp(QStringLiteral("select count(*) from desktop_app_users")),
             QStringLiteral("5"));
  }

  void thePasswordFieldNeverShowsTheStoredValue() {
    select(QStringLiteral("ann"));
    const QString before = stored(QStringLiteral("login_passwd"), QStringLiteral("ann"));
    click("sbtEditUser");
    QVERIFY(child("dbePassword")->text().isEmpty());
    QCOMPARE(child("dbePassword")->echoMode(), QLineEdit::Password);
    // Saving with the field left empty keeps the stored password.
    click("sbtSave");
    QCOMPARE(stored(QStringLiteral("login_passwd"), QStringLiteral("ann")), before);
    click("sbtEditUser");
    child("dbePassword")->setText(QStringLiteral("second"));
    click("sbtSave");
    QVERIFY(VerifyPassword(QStringLiteral("second"),
                           stored(QStringLiteral("login_passwd"), QStringLiteral("ann"))));
    // After a save that changed the password, the field is emptied again.
    QVERIFY(child("dbePassword")->text().isEmpty());
  }

  void deleteAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("no") << int(MsgButton::No) << false;
    QTest::newRow("yes") << int(MsgButton::Yes) << true;
  }
  void deleteAsksFirst() {
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    // The responder answers every message box with the row's button and records each request.
    TMessageResponder responder{MsgButton(answer)};
    select(QStringLiteral("bob"));
    click("sbtDelUser");
    QCOMPARE(responder.Texts(), QStringList{QStringLiteral("确定要删除用户[bob]吗？")});
    QCOMPARE(responder.requests.first().icon, MsgIcon::Warning);
    QCOMPARE(responder.requests.first().defaultButton, MsgButton::No);
    QCOMPARE(responder.requests.first().caption, QStringLiteral("提示"));
    QCOMPARE(gridColumn(1).contains(QStringLiteral("bob")), !deleted);
    QCOMPARE(m_db->QueryApp(
                 QStringLiteral("select count(*) from desktop_app_users where login_id='bob'")),
             deleted ? QStringLiteral("0") : QStringLiteral("1"));
    // After deleting bob, the detail fields show carl, the row that followed him.
    if (deleted) QCOMPARE(child("dbeLoginID")->text(), QStringLiteral("carl"));  // the next row
  }

  void forbiddingOneselfAsks_data() {
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("ticked");
    // Only ticking one's own box asks, with Cancel as the default; Cancel leaves the box unticked,
    // Ok ticks it. For another user the box is ticked without a question, so the Cancel answer is
    // never used.
    QTest::newRow("oneself, cancelled") << "mgr" << int(MsgButton::Cancel) << true << false;
    QTest::newRow("oneself, confirmed") << "mgr" << int(MsgButton::Ok) << true << true;
    QTest::newRow("someone else") << "ann" << int(MsgButton::Cancel) << false << true;
  }
  void forbiddingOneselfAsks() {
    QFETCH(QString, loginId);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, ticked);
    TMessageResponder responder{MsgButton(answer)};
    select(loginId);
    click("sbtEditUser");
    auto *box = child<QCheckBox>("dbchbLoginForbidden");
    // x = 8 lands on the check indicator rather than the label text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));  // on the box itself
    QCOMPARE(responder.Texts(),
             asked ? QStringList{QStringLiteral("确定要禁止自己登录吗？")} : QStringList{});
    if (asked) QCOMPARE(responder.requests.first().defaultButton, MsgButton::Cancel);
    QCOMPARE(child<QCheckBox>("dbchbLoginForbidden")->isChecked(), ticked);
    // The row turns red at once, before any save, and back when discarded.
    auto *grid = child<QTableWidget>("dgUsers");
    // The style is checked first, since a cell without a background has Qt::NoBrush, whose colour
    // would say nothing.
    const auto red = [grid] {
      const QBrush brush = grid->item(grid->currentRow(), 0)->background();
      return brush.style() != Qt::NoBrush && brush.color() == QColor(255, 0, 0);
    };
    QCOMPARE(red(), ticked);
    click("sbtDiscardChange");
    QVERIFY(!red());
  }

  // The tree joins its nodes with dotted lines of its own: down the first
  // column between the module nodes, across to the actions in the second.
  void thePrivilegeTreeDrawsItsLines() {
    TPrivilegeTree *t = tree();
    const QImage image = t->viewport()->grab().toImage();
    // Line pixels are found by exact match with the palette's Mid colour.
    const QRgb line = t->palette().color(QPalette::Mid).rgb();
    // The most line pixels any pixel column of one indentation step holds.
    const auto linePixelsIn = [&](int step) {
      int most = 0;
      for (int x = step * t->indentation(); x < (step + 1) * t->indentation(); ++x) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) count += image.pixel(x, y) == line ? 1 : 0;
        most = qMax(most, count);
      }
      return most;
    };
    QVERIFY2(linePixelsIn(0) > 10, "no line between the module nodes");
    QVERIFY2(linePixelsIn(1) > 10, "no line to the actions");
  }

  void aSwipeFillsTheCardOnlyWhileEditing() {
    select(QStringLiteral("ann"));
    // While browsing, a swipe leaves the card field empty.
    AppModules().PassCardToActiveModule(QStringLiteral("S1"));
    QVERIFY(child("dbeCardID")->text().isEmpty());
    click("sbtEditUser");
    AppModules().PassCardToActiveModule(QStringLiteral("S1"));
    QCOMPARE(child("dbeCardID")->text(), QStringLiteral("S1"));
    click("sbtDiscardChange");
    // Discarding restores the empty card, and the stored card stays NULL.
    QVERIFY(child("dbeCardID")->text().isEmpty());
    QCOMPARE(stored(QStringLiteral("card_id is null"), QStringLiteral("ann")), QStringLiteral("1"));
  }
};

QTEST_MAIN(TestUserManager)
#include "tst_usermanager.moc"
