// korvane-cli's database commands as an administrator runs them: db-init
// on a new site's empty database (the password from standard input, never
// from the command line), its refusal on a database in use, and db-status
// and db-upgrade on a database made before the record existed.
#include <QtTest>

#include "data/schemafiles.h"
#include "data/schemaversion.h"
#include "support/apptest.h"
#include "support/testdatabase.h"
#include "users/password.h"
#include "users/privilegenames.h"

namespace {

struct TRun {
  int code = -1;
  QString out;
  QString err;
};

// Runs the CLI binary with the given arguments, feeds `input` to its standard input, waits up to
// 120 s and returns the exit code with both output streams decoded as UTF-8.
TRun Cli(const QStringList &args, const QByteArray &input = {}) {
  QProcess process;
  process.start(QStringLiteral(KORVANE_CLI_PATH), args);
  process.write(input);
  process.closeWriteChannel();
  process.waitForFinished(120000);
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

// Counts every table in the connection's current database; it is used to show that a refused or
// failed run created nothing.
const QString kTables =
    QStringLiteral("select count(*) from information_schema.TABLES where TABLE_SCHEMA = database()");

}  // namespace

class TestSchemaCli : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
  }

  void initOnAnEmptyDatabase() {
    TestDatabase db(TAppSchema::Empty);
    // The password arrives only on standard input, ending in a newline, as an administrator would
    // type it.
    const TRun run = Cli({"db-init", "--login", "chief", "--name", "张主管"}, "Secret-密码1\n");
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("管理员chief（张主管）")), qPrintable(run.out));
    // After db-init, `schema_files` must hold as many rows as the program's schema version.
    QCOMPARE(db.QueryApp("select count(*) from schema_files"), QString::number(ProgramSchemaVersion()));
    const QStringList admin = db.QueryAppRows(
        "select login_passwd, user_name, privileges, ifnull(login_forbidden, 'null') "
        "from desktop_app_users");
    QCOMPARE(admin.size(), 1);
    // Each row comes back as tab-separated fields, in the order of the select list above.
    const QStringList fields = admin[0].split(QLatin1Char('\t'));
    QVERIFY(IsPasswordHash(fields[0]));
    QVERIFY(VerifyPassword(QStringLiteral("Secret-密码1"), fields[0]));
    QVERIFY(!VerifyPassword(QStringLiteral("Secret-密码2"), fields[0]));
    QCOMPARE(fields[1], QStringLiteral("张主管"));
    QCOMPARE(fields[2], AllModulePrivileges());
    // The `ifnull` turns NULL into the text 'null', so "0" proves a stored zero rather than a
    // missing value.
    QCOMPARE(fields[3], QStringLiteral("0"));
    const QStringList shifts = db.QueryAppRows(
        "select param_ord, param_name, param_tag from sys_params "
        "where param_class = '出勤班次' order by param_ord");
    QCOMPARE(shifts.size(), 5);
    // The C++ literal has four backslashes, which stand for two backslash characters in the stored
    // name.
    QCOMPARE(shifts[0], QStringLiteral("1\t络筒车间\\\\早班\t0"));
    QCOMPARE(shifts[4], QStringLiteral("5\t夜班\t4"));
    QCOMPARE(Cli({"db-status"}).code, 0);

    // A database in use is refused, its administrator untouched.
    const TRun again = Cli({"db-init", "--login", "other", "--name", "x"}, "pw\n");
    // Exit code 4 is the refusal; the message must state the user count and point to db-upgrade.
    QCOMPARE(again.code, 4);
    QVERIFY2(again.err.contains(QStringLiteral("已有1个用户")) && again.err.contains("db-upgrade"),
             qPrintable(again.err));
    QCOMPARE(db.QueryApp("select group_concat(login_id) from desktop_app_users"),
             QStringLiteral("chief"));

    // The demo generator on top adds no second set of shifts.
    db.LoadDemo(100, QDate(2026, 3, 10));
    QCOMPARE(db.QueryApp("select count(*) from sys_params where param_class = '出勤班次'"),
             QStringLiteral("5"));
  }

  void initRefusesForeignTablesAndPasswordsOnTheCommandLine() {
    TestDatabase db(TAppSchema::Empty);
    // Each form is a usage error with exit code 2: a password option, a password as a positional
    // argument, and a missing --name.
    for (const QStringList &args :
         {QStringList{"db-init", "--login", "a", "--name", "b", "--password", "pw"},
          QStringList{"db-init", "--login", "a", "--name", "b", "pw"},
          QStringList{"db-init", "--login", "a"}}) {
      QCOMPARE(Cli(args, "pw\n").code, 2);
    }
    QCOMPARE(Cli({"db-init", "--login", "a", "--name", "b"}, "").code, 1);  // no password given
    // None of the rejected runs may create a table.
    QCOMPARE(db.QueryApp(kTables), QStringLiteral("0"));

    db.ExecApp("create table customer_notes (a int)");
    const TRun run = Cli({"db-init", "--login", "a", "--name", "b"}, "pw\n");
    QCOMPARE(run.code, 4);
    QVERIFY2(run.err.contains("customer_notes"), qPrintable(run.err));
    // Only the foreign table exists, so the refused db-init created nothing.
    QCOMPARE(db.QueryApp(kTables), QStringLiteral("1"));
  }

  // Files 1 … 5 by the mariadb client, as sites made their databases before.
  void statusAndUpgradeOfAnOlderDatabase() {
    TestDatabase db(TAppSchema::Empty);
    QString sql;
    // Takes the first five schema files; the appended `DELIMITER ;` keeps a delimiter change in
    // one file from carrying into the next.
    for (const TSchemaFile &file : ProgramSchemaFiles().mid(0, 5))
      sql += QString::fromUtf8(file.text) + QStringLiteral("\nDELIMITER ;\n");
    db.ExecApp(sql);

    const QString tables = db.QueryApp(kTables);
    const TRun status = Cli({"db-status"});
    QCOMPARE(status.code, 3);
    QVERIFY2(status.out.contains(QStringLiteral("识别出文件1至5")), qPrintable(status.out));
    // Index 5 is the sixth file, the first that was not applied, so the status output must name
    // it.
    QVERIFY2(status.out.contains(ProgramSchemaFiles()[5].name), qPrintable(status.out));
    QCOMPARE(db.QueryApp(kTables), tables);  // db-status wrote nothing

    const TRun upgrade = Cli({"db-upgrade"});
    QVERIFY2(upgrade.code == 0, qPrintable(upgrade.err));
    QVERIFY2(upgrade.out.contains(QStringLiteral("已应用 ") + ProgramSchemaFiles()[5].name),
             qPrintable(upgrade.out));
    // File index 1 is applied again during the upgrade, and its name must appear in the upgrade
    // output.
    QVERIFY(upgrade.out.contains(QStringLiteral("已再次应用 ") + ProgramSchemaFiles()[1].name));

    const TRun after = Cli({"db-status"});
    QCOMPARE(after.code, 0);
    QVERIFY2(after.out.contains(QStringLiteral("数据库已是最新")), qPrintable(after.out));
    QVERIFY(after.out.contains(QStringLiteral("从已有对象识别")));
  }
};

QTEST_GUILESS_MAIN(TestSchemaCli)
#include "tst_schemacli.moc"
