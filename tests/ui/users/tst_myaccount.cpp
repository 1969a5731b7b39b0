// "我的帐户" against the private MariaDB: when saving is possible, what a save
// writes, cancel, card swipe, and the administrator's read-only name.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/userbuttons.h"
#include "data/sqlerror.h"
#include "modules/appmodules.h"
#include "support/userstest.h"
#include "ui/users/myaccount.h"
#include "users/password.h"
#include "users/usersession.h"
#include "users/usertable.h"

// Fixture shared by every test: one database and module host for the whole run, while `init`
// rebuilds ann's row and reopens the frame, so each test starts from the same stored row and a
// freshly loaded module.
class TestMyAccount : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TestDatabase> m_db;
  std::unique_ptr<TModuleHost> m_host;
  // A QPointer, so it turns null once the frame is destroyed; `closed()` relies on that.
  QPointer<TfrmMyAccount> m_frame;

  // Looks a widget up by object name, as a QLineEdit unless another type is given; `findChild`
  // yields null when the name or the type does not match.
  template <class T = QLineEdit>
  T *child(const char *name) const {
    return m_frame->findChild<T *>(QString::fromLatin1(name));
  }
  // The column argument is an SQL expression read from the user's row, so one call can join
  // several columns with `concat` or `concat_ws`; the login defaults to ann.
  QString stored(const QString &column, const QString &loginId = QStringLiteral("ann")) const {
    return StoredUserColumn(*m_db, column, loginId);
  }
  // Logs the user in and opens "我的帐户" as its button would.
  void open(const QString &loginId) {
    QVERIFY(m_host->LogIn(loginId));
    // Module index 0 is the one this file tests; a failed cast gives null and the check below
    // fails.
    m_frame = qobject_cast<TfrmMyAccount *>(AppModules().ShowModule(0));
    QVERIFY(m_frame);
  }
  bool closed() {
    // A frame removed through deferred deletion is only destroyed once these events are delivered,
    // so flushing them lets the QPointer become null before it is tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing means both that the frame object is gone and that the host has no active module
    // left.
    return !m_frame && !AppModules().ActiveModule();
  }

 private slots:
  void initTestCase() {
    InitUsersTest();
    RegisterModulesOnce();
    // The database requirement is checked before any TestDatabase is made.
    KORVANE_REQUIRE_DATABASE();
    m_db = std::make_unique<TestDatabase>();
    // The administrator row is inserted once for the whole run, with an empty card, forbidden flag
    // 0 and no privileges; `init` only ever replaces ann's row.
    InsertUser(
        *m_db,
        {QStringLiteral("admin"), QStringLiteral("adminpw"), QStringLiteral("管理员"), {}, 0, {}});
    m_host = std::make_unique<TModuleHost>(QSize(900, 600));
  }
  void cleanupTestCase() {
    m_host.reset();
    m_db.reset();
  }
  void init() {
    // Deleting and reinserting ann undoes whatever the previous test saved, for example the name
    // "安娜二" or "NEW-CARD".
    m_db->ExecApp(QStringLiteral("delete from desktop_app_users where login_id='ann';"));
    InsertUser(*m_db, {QStringLiteral("ann"),
                       QStringLiteral("annpw"),
                       QStringLiteral("安娜"),
                       QStringLiteral("A-CARD"),
                       0,
                       {}});
    open(QStringLiteral("ann"));
  }
  // Closing every module here lets the next `init` open a fresh frame instead of finding the old
  // one active.
  void cleanup() { AppModules().CloseAll(); }

  void loadsTheSessionsUser() {
    QCOMPARE(child("leLoginID")->text(), QStringLiteral("ann"));
    QCOMPARE(child("leUserName")->text(), QStringLiteral("安娜"));
    QCOMPARE(child("leCardID")->text(), QStringLiteral("A-CARD"));
    QVERIFY(child("lePasswd")->text().isEmpty());
    QVERIFY(!child("leUserName")->isReadOnly());
    QVERIFY(child("leLoginID")->isReadOnly());
    // Shown on screen in the button-face colour, as read-only fields are.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    QCOMPARE(child("leLoginID")->palette().color(QPalette::Base), buttonFace);
    QCOMPARE(child("leCardID")->palette().color(QPalette::Base), buttonFace);
    // The login name is read-only, so focus starts on the name field.
    QCOMPARE(m_frame->focusWidget(), child("leUserName"));
    // Nothing has been changed yet, so the save button starts disabled.
    QVERIFY(!child<QPushButton>("bbtSave")->isEnabled());
    QVERIFY(!child<QLabel>("lbPasswdNotIdentical")->isVisible());
  }

  // The rows show the rules: a changed name, a matching password pair or a swiped card enables
  // saving. A password pair that differs disables it, even with the name changed, and shows the
  // mismatch label. A repeat typed without the first password neither enables saving nor shows the
  // label.
  void saveState_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<bool>("mismatch");
    QTest::newRow("same name, no password") << "安娜"
                                            << ""
                                            << ""
                                            << "" << false << false;
    QTest::newRow("name changed") << "安娜二"
                                  << ""
                                  << ""
                                  << "" << true << false;
    QTest::newRow("passwords differ") << "安娜"
                                      << "a1"
                                      << "b1"
                                      << "" << false << true;
    QTest::newRow("passwords differ, name changed") << "安娜二"
                                                    << "a1"
                                                    << "b1"
                                                    << "" << false << true;
    QTest::newRow("passwords equal") << "安娜"
                                     << "a1"
                                     << "a1"
                                     << "" << true << false;
    QTest::newRow("only the repeat typed") << "安娜"
                                           << ""
                                           << "b1"
                                           << "" << false << false;
    QTest::newRow("card swiped") << "安娜"
                                 << ""
                                 << ""
                                 << "NEW-CARD" << true << false;
  }
  void saveState() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, card);
    QFETCH(bool, canSave);
    QFETCH(bool, mismatch);
    // `setText` does not emit `editingFinished`, so each field's EditingDone slot is called by
    // hand, in field order, to run the same checks the user's leaving the field would.
    child("leUserName")->setText(name);
    m_frame->leUserNameEditingDone();
    child("lePasswd")->setText(password);
    m_frame->lePasswdEditingDone();
    child("lePasswd2")->setText(repeat);
    m_frame->lePasswd2EditingDone();
    // A swipe is sent only when the row has a card, and it must appear at once in the read-only
    // card field.
    if (!card.isEmpty()) {
      AppModules().PassCardToActiveModule(card);
      QCOMPARE(child("leCardID")->text(), card);
    }
    auto *save = child<QPushButton>("bbtSave");
    QCOMPARE(save->isEnabled(), canSave);
    QCOMPARE(child<QLabel>("lbPasswdNotIdentical")->isVisible(), mismatch);
    // Whenever saving becomes possible, focus moves to the save button.
    if (canSave) QCOMPARE(m_frame->focusWidget(), save);
  }

  // No EditingDone slot is called here; the swipe alone enables the save button, and the click
  // still writes the name and password typed beforehand.
  void saveWritesNamePasswordAndCardThenCloses() {
    child("leUserName")->setText(QStringLiteral("安娜二"));
    child("lePasswd")->setText(QStringLiteral("new-pw"));
    child("lePasswd2")->setText(QStringLiteral("new-pw"));
    AppModules().PassCardToActiveModule(QStringLiteral("NEW-CARD"));
    QTest::mouseClick(child<QPushButton>("bbtSave"), Qt::LeftButton);
    // `concat` returns NULL if either column is NULL, so this one value proves both the name and
    // the card were written.
    QCOMPARE(stored(QStringLiteral("concat(user_name, '|', card_id)")),
             QStringLiteral("安娜二|NEW-CARD"));
    // The stored password is checked through VerifyPassword instead of being compared with the
    // typed text.
    QVERIFY(VerifyPassword(QStringLiteral("new-pw"), stored(QStringLiteral("login_passwd"))));
    // The logged-in session takes the new name as well as the table.
    QCOMPARE(UserSession().UserName, QStringLiteral("安娜二"));
    QVERIFY(closed());
  }

  void anEmptyPasswordFieldKeepsThePassword() {
    const QString before = stored(QStringLiteral("login_passwd"));
    child("leUserName")->setText(QStringLiteral("安娜三"));
    m_frame->leUserNameEditingDone();
    QTest::mouseClick(child<QPushButton>("bbtSave"), Qt::LeftButton);
    // An empty password field leaves the stored value exactly as it was.
    QCOMPARE(stored(QStringLiteral("login_passwd")), before);
    QCOMPARE(stored(QStringLiteral("user_name")), QStringLiteral("安娜三"));
  }

  void cancelSavesNothing() {
    child("leUserName")->setText(QStringLiteral("别存"));
    m_frame->leUserNameEditingDone();
    QTest::mouseClick(child<QPushButton>("bbtCancel"), Qt::LeftButton);
    QCOMPARE(stored(QStringLiteral("user_name")), QStringLiteral("安娜"));
    QVERIFY(closed());
  }

  // The field and its column take 50 characters: a longer number is refused
  // with a message, never cut to another card's number.
  void aTooLongCardIsRefusedAtTheSwipe() {
    TMessageResponder boxes;
    // Sixty characters, ten more than the 50 the field and column take.
    AppModules().PassCardToActiveModule(QString(60, QLatin1Char('9')));
    QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("卡号超过50个字符，不能使用")});
    // The earlier card stays in the field, and the save button stays disabled since nothing
    // changed.
    QCOMPARE(child("leCardID")->text(), QStringLiteral("A-CARD"));
    QVERIFY(!child<QPushButton>("bbtSave")->isEnabled());
  }

  // What the administrator changed after the module read the row is never
  // put back: the save is refused with a clear message, the session and the
  // module stay as they were for another try.
  void aRowChangedMeanwhileIsNotOverwritten_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("message");
    const QString changed =
        QStringLiteral("用户[ann]已被其他终端修改，请放弃本次修改，关闭并重新打开本模块后再修改。");
    QTest::newRow("card cleared")
        << "update desktop_app_users set card_id=null where login_id='ann'" << changed;
    QTest::newRow("password reset")
        << "update desktop_app_users set login_passwd='' where login_id='ann'" << changed;
    QTest::newRow("forbidden")
        << "update desktop_app_users set login_forbidden=1 where login_id='ann'" << changed;
    QTest::newRow("row deleted") << "delete from desktop_app_users where login_id='ann'"
                                 << "用户[ann]已被其他终端删除，无法保存。";
  }
  void aRowChangedMeanwhileIsNotOverwritten() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, message);
    child("leUserName")->setText(QStringLiteral("安娜二"));
    m_frame->leUserNameEditingDone();
    // Read after the name is typed but before the other terminal's change, so it still holds the
    // name "安娜"; `concat_ws` skips NULLs, so clearing the card removes one part rather than making
    // the whole value NULL.
    const QString before =
        stored(QStringLiteral("concat_ws('|', user_name, card_id, login_passwd, login_forbidden)"));
    m_db->ExecApp(meanwhile);
    const QString adminsRow =
        stored(QStringLiteral("concat_ws('|', user_name, card_id, login_passwd, login_forbidden)"));
    // Guards the test itself: each row of data must really alter the stored row.
    QVERIFY(adminsRow != before);
    QString refused;
    try {
      // Called directly rather than by a click, so the exception reaches this `try`; if nothing is
      // thrown, `refused` stays empty and the comparison below fails.
      m_frame->bbtSaveClick();
    } catch (const EUserRowChanged &e) {
      refused = e.Message();
    }
    QCOMPARE(refused, message);
    // The row must read exactly as the other terminal left it, with nothing of this save mixed in.
    QCOMPARE(
        stored(QStringLiteral("concat_ws('|', user_name, card_id, login_passwd, login_forbidden)")),
        adminsRow);
    QCOMPARE(UserSession().UserName, QStringLiteral("安娜"));
    // The typed name is kept in the field, so another try needs no retyping.
    QCOMPARE(child("leUserName")->text(), QStringLiteral("安娜二"));
    QVERIFY(!closed());
    QCOMPARE(AppModules().ActiveModule(), m_frame.data());
  }

  // The row is read when the module loads, not taken from the login.
  void theModuleShowsTheRowAsItIsNow() {
    // The frame opened by `init` is closed, and the card is cleared after login but before the
    // module opens, so the empty card below can only come from reading the row at load time.
    AppModules().CloseAll();
    QVERIFY(m_host->LogIn(QStringLiteral("ann")));
    m_db->ExecApp(QStringLiteral("update desktop_app_users set card_id=null where login_id='ann'"));
    m_frame = qobject_cast<TfrmMyAccount *>(AppModules().ShowModule(0));
    QVERIFY(m_frame);
    QCOMPARE(child("leCardID")->text(), QString());
    child("leUserName")->setText(QStringLiteral("安娜二"));
    m_frame->leUserNameEditingDone();
    QTest::mouseClick(child<QPushButton>("bbtSave"), Qt::LeftButton);
    // `card_id is null` yields 1, so saving a new name writes the NULL card back as NULL rather
    // than as empty text.
    QCOMPARE(stored(QStringLiteral("concat(user_name, '|', card_id is null)")),
             QStringLiteral("安娜二|1"));
  }

  void theAdministratorChangesPasswordButNotName() {
    AppModules().CloseAll();
    open(QStringLiteral("admin"));
    // For the administrator the name field is read-only and focus starts on the password instead.
    QVERIFY(child("leUserName")->isReadOnly());
    QCOMPARE(m_frame->focusWidget(), child("lePasswd"));
    child("lePasswd")->setText(QStringLiteral("admin-new"));
    child("lePasswd2")->setText(QStringLiteral("admin-new"));
    // Only the repeat's EditingDone slot is called, after both fields hold the same text, and that
    // is enough to enable saving.
    m_frame->lePasswd2EditingDone();
    QTest::mouseClick(child<QPushButton>("bbtSave"), Qt::LeftButton);
    QVERIFY(VerifyPassword(QStringLiteral("admin-new"),
                           stored(QStringLiteral("login_passwd"), QStringLiteral("admin"))));
    // The administrator's name is unchanged after the save.
    QCOMPARE(stored(QStringLiteral("user_name"), QStringLiteral("admin")),
             QStringLiteral("管理员"));
  }
};

QTEST_MAIN(TestMyAccount)
#include "tst_myaccount.moc"
