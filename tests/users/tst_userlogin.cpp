// The login dialog against the private MariaDB: typed and card logins with
// every refusal, pre-fill from the configuration, the remembered login, the
// rewrite of older plain passwords, and cancel as shutdown.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "core/appconfig.h"
#include "support/userstest.h"
#include "users/password.h"
#include "users/userlogin.h"
#include "users/usersession.h"

namespace {
// Configuration key for the remembered login; init clears it, and the pre-fill tests set it to
// choose which row the dialog fills in on opening.
const QString kLastLoginKey = QStringLiteral("LOGIN.LAST_LOGIN_ID");
}

class TestUserLogin : public QObject {
  Q_OBJECT
 private:
  // Made in initTestCase only after the database requirement check passes, and dropped in
  // cleanupTestCase.
  std::unique_ptr<TestDatabase> m_db;

  // Finds a child edit by its object name; the helpers below rely on the dialog's fixed object
  // names.
  static QLineEdit *edit(const TdlgUserLogin &dialog, const char *name) {
    return dialog.findChild<QLineEdit *>(QString::fromLatin1(name));
  }
  static QLabel *prompt(const TdlgUserLogin &dialog) {
    return dialog.findChild<QLabel *>(QStringLiteral("lbPrompt"));
  }
  // Joins the four edits in the order login, name, card, password with '|', so a pre-filled ann
  // with an empty password reads "ann|安娜|A-CARD|".
  static QString fields(const TdlgUserLogin &dialog) {
    return QStringList{edit(dialog, "leLoginID")->text(), edit(dialog, "leUserName")->text(),
                       edit(dialog, "leCardID")->text(), edit(dialog, "lePasswd")->text()}
        .join(QLatin1Char('|'));
  }
  // The column argument may be an expression, as in login(), where "last_login_time is not null"
  // is expected to give "1".
  QString stored(const QString &column, const QString &loginId) const {
    return StoredUserColumn(*m_db, column, loginId);
  }

 private slots:
  // Fixture rows: admin, ann with card A-CARD, bob with card B-CARD and 1 in the fifth field (the
  // row the forbidden cases expect refused), old with the seventh field true (the plain-password
  // case) and nopw with no password.
  void initTestCase() {
    InitUsersTest();
    KORVANE_REQUIRE_DATABASE();
    m_db = std::make_unique<TestDatabase>();
    InsertUser(
        *m_db,
        {QStringLiteral("admin"), QStringLiteral("adminpw"), QStringLiteral("管理员"), {}, 0, {}});
    InsertUser(*m_db, {QStringLiteral("ann"),
                       QStringLiteral("annpw"),
                       QStringLiteral("安娜"),
                       QStringLiteral("A-CARD"),
                       0,
                       {}});
    InsertUser(*m_db, {QStringLiteral("bob"),
                       QStringLiteral("bobpw"),
                       QStringLiteral("鲍勃"),
                       QStringLiteral("B-CARD"),
                       1,
                       {}});
    InsertUser(*m_db, {QStringLiteral("old"),
                       QStringLiteral("oldpw"),
                       QStringLiteral("老用户"),
                       {},
                       0,
                       {},
                       true});
    InsertUser(*m_db, {QStringLiteral("nopw"), {}, QStringLiteral("无密码"), {}, 0, {}});
  }
  void cleanupTestCase() { m_db.reset(); }
  // Clears the remembered login so that a login accepted in an earlier test does not pre-fill the
  // next dialog.
  void init() { AppConfig().SetValue(kLastLoginKey, QString()); }

  // Typed name and password, then OK; or, with a card, the swipe instead of
  // OK. fields: the four edits afterwards ("login|name|card|password"),
  // not checked when null.
  void login_data() {
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("promptText");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("fields");
    // Refusals show red, the request for a missing password shows blue, and success shows green.
    const QColor red = TdlgUserLogin::PromptRed, green = TdlgUserLogin::PromptGreen,
                 blue = TdlgUserLogin::PromptBlue;
    // An unknown name fills nothing from the table; the typed name and password stay as typed.
    QTest::newRow("unknown name") << "nobody"
                                  << "x"
                                  << "" << false << "登录名不存在" << red << "nobody|||x";
    // A known name fills the row's name and card even when the password is wrong.
    QTest::newRow("wrong password") << "ann"
                                    << "wrong"
                                    << "" << false << "密码错误" << red << "ann|安娜|A-CARD|wrong";
    QTest::newRow("empty password field") << "ann"
                                          << ""
                                          << "" << false << "请输入密码" << blue << QString();
    QTest::newRow("forbidden user, right password")
        << "bob"
        << "bobpw"
        << "" << false << "用户已被禁止登录" << red << QString();
    // A swiped card fills the row's fields and masks the password edit, even though the user is
    // then refused.
    QTest::newRow("forbidden user, card")
        << ""
        << ""
        << "B-CARD" << false << "用户已被禁止登录" << red << "bob|鲍勃|B-CARD|**********";
    // An unknown card clears the typed name and password and leaves only the card number.
    QTest::newRow("unknown card after a typed name")
        << "ann"
        << "annpw"
        << "NO-CARD" << false << "此卡号没有被授权使用本软件" << red << "||NO-CARD|";
    // A card login shows a fixed text in the password edit instead of a password.
    QTest::newRow("card login") << ""
                                << ""
                                << "A-CARD" << true << "登录成功" << green
                                << "ann|安娜|A-CARD|刷卡验证通过";
    QTest::newRow("password login") << "ann"
                                    << "annpw"
                                    << "" << true << "登录成功" << green << QString();
    // old starts with a plain password; the hash check after acceptance proves the login rewrote
    // it.
    QTest::newRow("plain password, then hashed") << "old"
                                                 << "oldpw"
                                                 << "" << true << "登录成功" << green << QString();
    // The name is compared after trimming and lower-casing, so the session must hold "admin".
    QTest::newRow("administrator in capitals") << "ADMIN"
                                               << "adminpw"
                                               << "" << true << "登录成功" << green << QString();
    // The table finds the administrator's row for "admin ": the session
    // must carry the row's name, or it logs in without the row's rights.
    QTest::newRow("administrator with a trailing blank")
        << "admin "
        << "adminpw"
        << "" << true << "登录成功" << green << QString();
    QTest::newRow("no password, empty field") << "nopw"
                                              << ""
                                              << "" << true << "登录成功" << green << QString();
    QTest::newRow("no password, typed text") << "nopw"
                                             << "x"
                                             << "" << false << "密码错误" << red << QString();
  }
  // Types the name and password, then clicks OK, or, for card rows, calls CardSwiped in place of
  // OK; after that it checks the prompt, its colour and the edits, and for accepted rows the
  // session, configuration and table.
  void login() {
    QFETCH(QString, loginId);
    QFETCH(QString, password);
    QFETCH(QString, card);
    QFETCH(bool, accepted);
    QFETCH(QString, promptText);
    QFETCH(QColor, colour);
    QFETCH(QString, fields);
    TdlgUserLogin dialog;
    dialog.show();
    QTest::keyClicks(edit(dialog, "leLoginID"), loginId);
    QTest::keyClicks(edit(dialog, "lePasswd"), password);
    if (card.isEmpty())
      QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("bbtOK")), Qt::LeftButton);
    else
      dialog.CardSwiped(card);

    QCOMPARE(prompt(dialog)->text(), promptText);
    QCOMPARE(prompt(dialog)->palette().color(QPalette::WindowText), colour);
    // Null fields (QString()) skips this check; an empty but non-null text would be compared.
    if (!fields.isNull()) QCOMPARE(this->fields(dialog), fields);
    // Acceptance closes the dialog; every refusal leaves it open for another try.
    QCOMPARE(dialog.isVisible(), !accepted);
    if (!accepted) return;
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QString loggedIn = UserSession().LoginID;
    // The row's own spelling (every fixture row is in lower case).
    if (!loginId.isEmpty()) QCOMPARE(loggedIn, loginId.trimmed().toLower());
    QCOMPARE(IsAdmin(), loggedIn == QStringLiteral("admin"));
    // Each accepted login becomes the remembered one, which the next dialog will pre-fill.
    QCOMPARE(AppConfig().GetValue(kLastLoginKey), loggedIn);
    // The table records the session's client and a login time for the accepted row.
    QCOMPARE(stored(QStringLiteral("last_login_client"), loggedIn), UserSession().Client);
    QCOMPARE(stored(QStringLiteral("last_login_time is not null"), loggedIn), QStringLiteral("1"));
    // After any login the password is stored hashed (or not at all).
    const QString passwd = stored(QStringLiteral("login_passwd"), loggedIn);
    QVERIFY2(passwd.isEmpty() || IsPasswordHash(passwd), qPrintable(passwd));
    // For the old row this proves that the rewritten hash still accepts the same password.
    if (!password.isEmpty()) QVERIFY(VerifyPassword(password, passwd));
  }

  // Return in the login edit only looks the name up: it fills the name and card, asks for the
  // password, moves the focus there and keeps the dialog open.
  void typingTheNameAndEnterAsksForThePassword() {
    TdlgUserLogin dialog;
    dialog.show();
    QTest::keyClicks(edit(dialog, "leLoginID"), QStringLiteral("ann"));
    QTest::keyClick(edit(dialog, "leLoginID"), Qt::Key_Return);
    QCOMPARE(fields(dialog), QStringLiteral("ann|安娜|A-CARD|"));
    QCOMPARE(prompt(dialog)->text(), QStringLiteral("请输入密码"));
    QCOMPARE(dialog.focusWidget(), edit(dialog, "lePasswd"));
    QVERIFY(dialog.isVisible());
  }

  // A remembered login whose row no longer exists, or none at all, leaves every edit empty.
  void prefillsTheLastLogin_data() {
    QTest::addColumn<QString>("lastLogin");
    QTest::addColumn<QString>("fields");
    QTest::newRow("existing user") << "ann"
                                   << "ann|安娜|A-CARD|";
    QTest::newRow("deleted user") << "gone"
                                  << "|||";
    QTest::newRow("none") << ""
                          << "|||";
  }
  void prefillsTheLastLogin() {
    QFETCH(QString, lastLogin);
    QFETCH(QString, fields);
    AppConfig().SetValue(kLastLoginKey, lastLogin);
    TdlgUserLogin dialog;
    dialog.show();
    QCOMPARE(this->fields(dialog), fields);
    // Focus moves to the password only when a row was found and filled in.
    if (lastLogin == QStringLiteral("ann"))
      QCOMPARE(dialog.focusWidget(), edit(dialog, "lePasswd"));
    // The prompt stays hidden until a login is tried.
    QVERIFY(!prompt(dialog)->isVisible());
  }

  // The session still names the pre-filled user when an unknown card is
  // swiped; typing that name again must look the user up afresh.
  void theNameTypedAgainAfterAnUnknownCardLogsIn() {
    AppConfig().SetValue(kLastLoginKey, QStringLiteral("ann"));
    TdlgUserLogin dialog;
    dialog.show();
    dialog.CardSwiped(QStringLiteral("NO-CARD"));
    // The unknown card drops the pre-filled session, so the OK below must find ann's row again.
    QVERIFY(!UserSession().Exists);
    QTest::keyClicks(edit(dialog, "leLoginID"), QStringLiteral("ann"));
    QTest::keyClicks(edit(dialog, "lePasswd"), QStringLiteral("annpw"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("bbtOK")), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // CardID comes from the fresh lookup of ann's row, not from the swiped card.
    QCOMPARE(UserSession().CardID, QStringLiteral("A-CARD"));
  }

  // The dialog pre-fills the last user's row; what the administrator changed
  // after that holds at OK.
  void theCheckReadsTheRowAfresh_data() {
    QTest::addColumn<QString>("changeMeanwhile");
    QTest::addColumn<QString>("promptText");
    QTest::newRow("forbidden meanwhile") << "login_forbidden=1"
                                         << "用户已被禁止登录";
    // The new hash no longer accepts carlpw, so the password is refused.
    QTest::newRow("new password meanwhile")
        << "login_passwd=" + SqlText(HashPassword(QStringLiteral("newpw"))) << "密码错误";
  }
  // Inserts carl, lets the dialog pre-fill his row, changes the row, then clicks OK with the
  // original password; the refusal proves the check reads the row again.
  void theCheckReadsTheRowAfresh() {
    QFETCH(QString, changeMeanwhile);
    QFETCH(QString, promptText);
    InsertUser(
        *m_db,
        {QStringLiteral("carl"), QStringLiteral("carlpw"), QStringLiteral("卡尔"), {}, 0, {}});
    AppConfig().SetValue(kLastLoginKey, QStringLiteral("carl"));
    TdlgUserLogin dialog;
    dialog.show();
    QCOMPARE(edit(dialog, "leUserName")->text(), QStringLiteral("卡尔"));
    m_db->ExecApp(QStringLiteral("update desktop_app_users set %1 where login_id='carl'")
                      .arg(changeMeanwhile));
    QTest::keyClicks(edit(dialog, "lePasswd"), QStringLiteral("carlpw"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("bbtOK")), Qt::LeftButton);
    // The results are kept before carl is deleted, because a failing QCOMPARE returns early and
    // would leave the row for the next data row to insert again.
    const QString shown = prompt(dialog)->text();
    const bool stillOpen = dialog.isVisible();
    m_db->ExecApp(QStringLiteral("delete from desktop_app_users where login_id='carl'"));
    QCOMPARE(shown, promptText);
    QVERIFY(stillOpen);
  }

  // Only a shutdown dialog asks before closing; it closes unless the answer is Cancel.
  void cancel_data() {
    QTest::addColumn<bool>("shutdown");
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::newRow("plain cancel") << false << false << int(MsgButton::Ok) << false << true;
    QTest::newRow("shutdown confirmed") << true << false << int(MsgButton::Ok) << true << true;
    QTest::newRow("shutdown declined") << true << false << int(MsgButton::Cancel) << true << false;
    QTest::newRow("escape asks as well") << true << true << int(MsgButton::Cancel) << true << false;
  }
  void cancel() {
    QFETCH(bool, shutdown);
    QFETCH(bool, byEscape);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    // Collects the message requests made while it lives, given this row's answer to return.
    TMessageResponder responder{MsgButton(answer)};
    TdlgUserLogin dialog;
    // Set before show; it decides the cancel button's text, checked below.
    dialog.SetCancelIsShutdown(shutdown);
    dialog.show();
    auto *cancelButton = dialog.findChild<QPushButton *>(QStringLiteral("bbtCancel"));
    QCOMPARE(cancelButton->text(), shutdown ? QStringLiteral("关机") : QStringLiteral("取消"));
    if (byEscape)
      QTest::keyClick(&dialog, Qt::Key_Escape);
    else
      QTest::mouseClick(cancelButton, Qt::LeftButton);
    // A plain cancel closes without asking; shutdown by button or Escape asks once.
    QCOMPARE(responder.requests.size(), asked ? 1 : 0);
    if (asked) {
      const MessageRequest &request = responder.requests.first();
      QCOMPARE(request.text, QStringLiteral("确定要关机吗？"));
      QCOMPARE(request.icon, MsgIcon::Question);
      QCOMPARE(request.buttons, int(MsgButton::Ok) | int(MsgButton::Cancel));
      // Cancel is the default button, so a careless Enter does not shut down.
      QCOMPARE(request.defaultButton, MsgButton::Cancel);
    }
    QCOMPARE(dialog.isVisible(), !closed);
    // A cancel that closes ends as Rejected, never Accepted.
    if (closed) QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }
};

// Widgets are made here, so the full application object is needed, unlike the GUI-less tests.
QTEST_MAIN(TestUserLogin)
#include "tst_userlogin.moc"
