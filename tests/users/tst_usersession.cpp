// The user session against the private MariaDB: look-ups by name and card,
// the privilege test that reads the row afresh, the account writes, and the
// comma text of the privileges column.
#include <QtTest>
#include <memory>

#include "core/commatext.h"
#include "data/dm.h"
#include "support/userstest.h"
#include "users/password.h"
#include "users/usersession.h"

// Each look-up test loads a fresh TUserSession. Privilege and admin checks without a login name go
// through the shared session returned by UserSession(), so they depend on which user was last
// loaded there.
class TestUserSession : public QObject {
  Q_OBJECT
 private:
  // Made in initTestCase and dropped in cleanupTestCase; every case reads the rows inserted there,
  // so a case that writes must insert its own user.
  std::unique_ptr<TestDatabase> m_db;

 private slots:
  // One database for the whole class (making one takes seconds); a case
  // that changes a row uses a user of its own.
  void initTestCase() {
    InitUsersTest();
    KORVANE_REQUIRE_DATABASE();
    m_db = std::make_unique<TestDatabase>();
    // The fields are login name, password, display name, card, forbidden flag and the privileges
    // column; admin has no card and no privileges listed.
    InsertUser(
        *m_db,
        {QStringLiteral("admin"), QStringLiteral("adminpw"), QStringLiteral("管理员"), {}, 0, {}});
    InsertUser(*m_db, {QStringLiteral("ann"), QStringLiteral("annpw"), QStringLiteral("安娜"),
                       QStringLiteral("A-CARD"), 0,
                       QStringLiteral("用户管理.,用户管理.新建用户,Report.Print")});
    // bob and abe share one card; abe sorts before bob, which lookUpByCard relies on, and bob is
    // the only forbidden user.
    InsertUser(*m_db, {QStringLiteral("bob"), QStringLiteral("bobpw"), QStringLiteral("鲍勃"),
                       QStringLiteral("SHARED"), 1, QStringLiteral("用户管理.")});
    InsertUser(
        *m_db,
        {QStringLiteral("abe"), {}, QStringLiteral("亚伯"), QStringLiteral("SHARED"), 0, {}});
    // Inserted by plain SQL so that card_id holds an empty string rather than NULL, for the empty
    // card look-up at the end of lookUpByCard.
    m_db->ExecApp(
        QStringLiteral("insert into desktop_app_users (login_id, user_name, card_id) values "
                       "('eve', '夏娃', '');"));
  }
  void cleanupTestCase() { m_db.reset(); }

  // Each row gives a text, the names it parses to, and the text written back from those names.
  // Blanks outside quotes separate items, and quotes protect blanks and commas, with an inner
  // quote doubled. Empty items survive both ways.
  void commaText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("written");
    QTest::newRow("empty") << "" << QStringList{} << "";
    QTest::newRow("plain") << "用户管理.,用户管理.新建用户"
                           << QStringList{"用户管理.", "用户管理.新建用户"}
                           << "用户管理.,用户管理.新建用户";
    QTest::newRow("blank separates") << "a b, c" << QStringList{"a", "b", "c"} << "a,b,c";
    QTest::newRow("quoted with blank") << "\"a b\",c" << QStringList{"a b", "c"} << "\"a b\",c";
    QTest::newRow("inner quote doubled")
        << "\"say \"\"hi\"\"\"" << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"";
    QTest::newRow("quoted comma") << "\"x,y\",z" << QStringList{"x,y", "z"} << "\"x,y\",z";
    QTest::newRow("empty item kept") << "a,,b" << QStringList{"a", "", "b"} << "a,,b";
    QTest::newRow("trailing comma") << "a," << QStringList{"a", ""} << "a,";
  }
  // The text written back comes from the expected names, not from the input text, so "a b, c"
  // comes back as "a,b,c".
  void commaText() {
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QString, written);
    QCOMPARE(ParseCommaText(text), names);
    QCOMPARE(ToCommaText(names), written);
  }

  // A failed look-up clears Exists and takes the new login name, but leaves the other fields of
  // the previous user in place.
  void lookUpByLoginNameKeepsTheOldFieldsWhenNotFound() {
    TUserSession session;
    session.LoadByLoginID(QStringLiteral("ann"));
    QVERIFY(session.Exists);
    QCOMPARE(session.UserName, QStringLiteral("安娜"));
    QCOMPARE(session.CardID, QStringLiteral("A-CARD"));
    // PasswordHash holds the stored form, never "annpw" itself, so the check goes through
    // VerifyPassword.
    QVERIFY(VerifyPassword(QStringLiteral("annpw"), session.PasswordHash));
    QCOMPARE(session.Privileges, (QStringList{"用户管理.", "用户管理.新建用户", "Report.Print"}));
    QVERIFY(!session.LoginForbidden);

    session.LoadByLoginID(QStringLiteral("nobody"));
    QVERIFY(!session.Exists);
    QCOMPARE(session.LoginID, QStringLiteral("nobody"));
    QCOMPARE(session.UserName, QStringLiteral("安娜"));

    // The column's collation ignores case and trailing blanks; the session
    // takes the row's own spelling.
    session.LoadByLoginID(QStringLiteral("BOB "));
    // "BOB " finds bob through the column's collation, and the forbidden flag comes with the row.
    QVERIFY(session.Exists);
    QVERIFY(session.LoginForbidden);
    QCOMPARE(session.LoginID, QStringLiteral("bob"));
  }

  // A card that is not found sets CardID and clears Exists, but keeps the LoginID of the previous
  // hit ("abe").
  void lookUpByCard() {
    TUserSession session;
    session.LoadByCardID(QStringLiteral("A-CARD"));
    QVERIFY(session.Exists);
    QCOMPARE(session.LoginID, QStringLiteral("ann"));
    // Several rows with one card: always the first by login name.
    session.LoadByCardID(QStringLiteral("SHARED"));
    // abe wins over bob on the shared card because rows are taken in login name order.
    QCOMPARE(session.LoginID, QStringLiteral("abe"));
    session.LoadByCardID(QStringLiteral("NO-CARD"));
    QVERIFY(!session.Exists);
    QCOMPARE(session.CardID, QStringLiteral("NO-CARD"));
    QCOMPARE(session.LoginID, QStringLiteral("abe"));
    // A row stored with an empty card text is not found by an empty number.
    session.LoadByCardID(QString());
    QVERIFY(!session.Exists);
  }

  // Here the login name is passed explicitly, so these rows do not depend on the shared session.
  void hasPrivilege_data() {
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<QString>("privilege");
    QTest::addColumn<bool>("granted");
    QTest::newRow("listed") << "ann"
                            << "用户管理.新建用户" << true;
    QTest::newRow("not listed") << "ann"
                                << "用户管理.删除用户" << false;
    QTest::newRow("letter case ignored") << "ann"
                                         << "report.PRINT" << true;
    // "Report" is only the front of the granted "Report.Print", and a front part does not match.
    QTest::newRow("whole names only") << "ann"
                                      << "Report" << false;
    // bob lists this privilege, yet the forbidden flag refuses it.
    QTest::newRow("forbidden user") << "bob"
                                    << "用户管理." << false;
    QTest::newRow("no such user") << "nobody"
                                  << "用户管理." << false;
    // admin lists no privileges, yet is granted any name.
    QTest::newRow("administrator") << "admin"
                                   << "anything" << true;
    QTest::newRow("administrator in capitals") << "ADMIN"
                                               << "anything" << true;
  }
  void hasPrivilege() {
    QFETCH(QString, loginId);
    QFETCH(QString, privilege);
    QFETCH(bool, granted);
    QCOMPARE(HasPrivilege(privilege, loginId), granted);
  }

  // cal is inserted here so that the updates below touch no row that another case reads.
  void aPrivilegeChangeCountsAtTheNextCheck() {
    InsertUser(
        *m_db,
        {QStringLiteral("cal"), {}, QStringLiteral("卡尔"), {}, 0, QStringLiteral("用户管理.")});
    // Makes cal the user of the shared session, which the one-argument HasPrivilege checks
    // afterwards.
    UserSession().LoadByLoginID(QStringLiteral("cal"));
    QVERIFY(!HasPrivilege(QStringLiteral("工艺参数")));
    m_db->ExecApp(
        QStringLiteral("update desktop_app_users set privileges='工艺参数' where login_id='cal';"));
    // Nothing is reloaded between the update and this check, so the new column value must be read
    // at check time.
    QVERIFY(HasPrivilege(QStringLiteral("工艺参数")));
    QVERIFY(!HasPrivilege(QStringLiteral("用户管理.")));
    m_db->ExecApp(
        QStringLiteral("update desktop_app_users set login_forbidden=1 where login_id='cal';"));
    // The forbidden flag is also read afresh, and it overrides a privilege that is still listed.
    QVERIFY(!HasPrivilege(QStringLiteral("工艺参数")));
  }

  // "admin2" shows that the name must match as a whole, with only letter case ignored.
  void isAdminIgnoresLetterCase() {
    QVERIFY(IsAdmin(QStringLiteral("Admin")));
    QVERIFY(!IsAdmin(QStringLiteral("admin2")));
    UserSession().LoadByLoginID(QStringLiteral("ADMIN"));
    QVERIFY(IsAdmin());
  }

  // The session's own fields are edited and then written by SaveAccount; the cleared card must
  // reach the row as SQL NULL.
  void saveAccountStoresAnEmptyCardAsNull() {
    InsertUser(*m_db,
               {QStringLiteral("dan"), {}, QStringLiteral("丹"), QStringLiteral("D-CARD"), 0, {}});
    TUserSession session;
    session.LoadByLoginID(QStringLiteral("dan"));
    session.UserName = QStringLiteral("丹二");
    session.CardID.clear();
    session.SaveAccount();
    // "card_id is null" yields 1 for NULL, so the expected text "丹二|1" checks both columns in one
    // query.
    QCOMPARE(m_db->QueryApp(QStringLiteral("select concat(user_name, '|', card_id is null) from "
                                           "desktop_app_users where login_id='dan'")),
             QStringLiteral("丹二|1"));
  }

  void recordLoginWritesTimeAndClient() {
    TUserSession session;
    session.LoadByLoginID(QStringLiteral("ann"));
    session.RecordLogin();
    // The stored client text must equal the session's Client, which must not be empty.
    QCOMPARE(m_db->QueryApp(QStringLiteral(
                 "select last_login_client from desktop_app_users where login_id='ann'")),
             session.Client);
    QVERIFY(!session.Client.isEmpty());
    // The query yields "1" when the stored login time lies less than 60 seconds before the
    // database's now().
    QCOMPARE(m_db->QueryApp(QStringLiteral("select timestampdiff(second, last_login_time, now()) < "
                                           "60 from desktop_app_users where login_id='ann'")),
             QStringLiteral("1"));
  }

  // The trailing true makes InsertUser store "oldpw" as plain text, which the session then shows
  // unchanged as its PasswordHash.
  void aPlainPasswordIsRewrittenInHashedForm() {
    InsertUser(
        *m_db,
        {QStringLiteral("old"), QStringLiteral("oldpw"), QStringLiteral("老"), {}, 0, {}, true});
    TUserSession session;
    session.LoadByLoginID(QStringLiteral("old"));
    QCOMPARE(session.PasswordHash, QStringLiteral("oldpw"));
    session.UpgradePlainPassword(QStringLiteral("oldpw"));
    const QString stored = m_db->QueryApp(
        QStringLiteral("select login_passwd from desktop_app_users where login_id='old'"));
    QVERIFY(IsPasswordHash(stored));
    QVERIFY(VerifyPassword(QStringLiteral("oldpw"), stored));
    // The upgrade also updates the session's PasswordHash to the hashed text it stored.
    QCOMPARE(session.PasswordHash, stored);
  }
};

QTEST_MAIN(TestUserSession)
#include "tst_usersession.moc"
