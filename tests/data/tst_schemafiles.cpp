// What the schema engine reads before it talks to a server: the statement
// splitter (the mariadb client's rules), the objects a file's statements
// make (what recognises a database made before the record), the decision on
// a server's VERSION(), and the db/app files the build carries.
#include <QCryptographicHash>
#include <QtTest>

#include "data/schemafiles.h"
#include "data/schemaobjects.h"
#include "data/schemaversion.h"
#include "data/serverversion.h"
#include "data/sqlsplitter.h"
#include "support/testdatabase.h"

class TestSchemaFiles : public QObject {
  Q_OBJECT
 private slots:
  // Each row gives a script, the statements the splitter should return with delimiters and
  // comments removed and outer blanks trimmed, and the line on which each statement's first
  // character sits.
  void splitter_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("two statements") << "SELECT 1;\nSELECT 2;" << QStringList{"SELECT 1", "SELECT 2"}
                                    << QList<int>{1, 2};
    QTest::newRow("the delimiter inside quotes and names")
        << "INSERT INTO t VALUES ('a;b', \"c;d\", `e;f`);\nSELECT 2;"
        << QStringList{"INSERT INTO t VALUES ('a;b', \"c;d\", `e;f`)", "SELECT 2"} << QList<int>{1, 2};
    QTest::newRow("backslash and doubled-quote escapes")
        << "SELECT 'it\\'s; x', 'a''b;c', \"q\\\";\", `a``;b`; SELECT 2"
        << QStringList{"SELECT 'it\\'s; x', 'a''b;c', \"q\\\";\", `a``;b`", "SELECT 2"}
        << QList<int>{1, 1};
    QTest::newRow("comments are not sent")
        << "-- a; b\nSELECT 1; # c; d\n/* e;\n f */ SELECT 2;\nSELECT/**/3;"
        << QStringList{"SELECT 1", "SELECT 2", "SELECT 3"} << QList<int>{2, 4, 5};
    // "--" only opens a comment when a blank follows it, so "1--2" stays in the text.
    QTest::newRow("-- without a blank is no comment")
        << "SELECT 1--2;" << QStringList{"SELECT 1--2"} << QList<int>{1};
    QTest::newRow("executable comments are statement text")
        << "/*!40101 SET @x = 1; */;\nSELECT /*M!100100 1 + */ 1;"
        << QStringList{"/*!40101 SET @x = 1; */", "SELECT /*M!100100 1 + */ 1"} << QList<int>{1, 2};
    QTest::newRow("a body under DELIMITER //")
        << "DELIMITER //\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END//\nDELIMITER ;\nSELECT 3;"
        << QStringList{"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", "SELECT 3"}
        << QList<int>{2, 4};
    // The delimiter is found even when glued to the word before it, the command matches in any
    // case, and a closing "delimiter ;" with nothing after it adds no statement.
    QTest::newRow("$$ straight after a word, lower-case command")
        << "delimiter $$\nCREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; "
           "END$$\ndelimiter ;"
        << QStringList{"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; END"}
        << QList<int>{2};
    // A "--" comment is cut out up to its newline but the newline stays, leaving a line of two
    // blanks inside the body.
    QTest::newRow("a comment inside a body")
        << "DELIMITER //\nCREATE PROCEDURE p()\nBEGIN\n  -- note; here\n  SELECT 1;\nEND//"
        << QStringList{"CREATE PROCEDURE p()\nBEGIN\n  \n  SELECT 1;\nEND"} << QList<int>{2};
    QTest::newRow("the last statement needs no delimiter")
        << "SELECT 1;\n\nSELECT 2" << QStringList{"SELECT 1", "SELECT 2"} << QList<int>{1, 3};
    // Delimiters with only comments or nothing between them yield no statement at all.
    QTest::newRow("empty statements") << ";;\n-- x\n;\n" << QStringList{} << QList<int>{};
    QTest::newRow("DELIMITER only as a statement's first word")
        << "SELECT delimiter FROM t;" << QStringList{"SELECT delimiter FROM t"} << QList<int>{1};
  }
  // Collects the text and the line of each statement in order and compares both lists, so a wrong
  // line number fails even when the texts match.
  void splitter() {
    QFETCH(QString, sql);
    QFETCH(QStringList, statements);
    QFETCH(QList<int>, lines);
    QStringList texts;
    QList<int> starts;
    for (const TSqlStatement &statement : TSqlSplitter(sql).Statements()) {
      texts.append(statement.text);
      starts.append(statement.line);
    }
    QCOMPARE(texts, statements);
    QCOMPARE(starts, lines);
  }

  void splitterRefusesUnclosedText_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    // Each expected message carries the line where the unclosed quote, name or comment opens (2, 1
    // and 3), not the script's last line.
    QTest::newRow("quote") << "SELECT 1;\nSELECT 'abc;\n" << "第2行的引号没有结束";
    QTest::newRow("name") << "SELECT `abc;" << "第1行的引号没有结束";
    QTest::newRow("comment") << "SELECT 1;\n\n/* x;" << "第3行的注释没有结束";
  }
  void splitterRefusesUnclosedText() {
    QFETCH(QString, sql);
    QFETCH(QString, message);
    try {
      // Statements() alone must throw ESqlSplitError; returning normally reaches QFAIL.
      TSqlSplitter(sql).Statements();
      QFAIL("no error");
    } catch (const ESqlSplitError &e) {
      QCOMPARE(e.Message(), message);
    }
  }

  void objects_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("runAgain");
    // Keys are lower-cased (`T` becomes t) and listed in order of appearance. PRIMARY KEY is keyed
    // as "primary", the unnamed UNIQUE KEY (b) takes its first column's name, the comma inside
    // 'x,y' splits nothing, and the FOREIGN KEY yields only its constraint.
    QTest::newRow("a table with keys and a constraint")
        << "CREATE TABLE IF NOT EXISTS `T` (a INT NOT NULL, `b` VARCHAR(9) DEFAULT 'x,y',"
           " PRIMARY KEY (a), KEY ix (b, a), UNIQUE KEY (b), INDEX IF NOT EXISTS iy (a),"
           " CONSTRAINT fk FOREIGN KEY (b) REFERENCES u (c)) ENGINE=InnoDB"
        << QStringList{"table:t", "column:t.a", "column:t.b", "index:t.primary", "index:t.ix",
                       "index:t.b", "index:t.iy", "constraint:t.fk"}
        << false;
    // Inline PRIMARY KEY and UNIQUE give index keys right after their column, and DECIMAL(10, 2)
    // stays one column despite its comma.
    QTest::newRow("keys inside column definitions")
        << "CREATE TABLE t2 (id INT PRIMARY KEY, u INT UNIQUE, n DECIMAL(10, 2))"
        << QStringList{"table:t2", "column:t2.id", "index:t2.primary", "column:t2.u", "index:t2.u",
                       "column:t2.n"}
        << false;
    // ALTER TABLE adds no table key. ADD COLUMN, bare ADD and ADD (d, e) give columns, ADD KEY and
    // CREATE INDEX give indexes, MODIFY gives nothing, and the objects of both statements come in
    // one list.
    QTest::newRow("columns and keys added")
        << "ALTER TABLE t ADD COLUMN IF NOT EXISTS c TEXT NULL, ADD KEY IF NOT EXISTS iz (c),"
           " ADD (d INT, e INT), ADD f INT, MODIFY g INT; CREATE INDEX iw ON t (a)"
        << QStringList{"column:t.c", "index:t.iz", "column:t.d", "column:t.e", "column:t.f",
                       "index:t.iw"}
        << false;
    // CREATE OR REPLACE routines and triggers, with or without DEFINER, are keyed by name alone
    // and mark the file as one to run again.
    QTest::newRow("routines and triggers run again")
        << "DELIMITER //\nCREATE OR REPLACE FUNCTION f() RETURNS INT RETURN 1//\n"
           "CREATE OR REPLACE DEFINER=`root`@`localhost` PROCEDURE p() SELECT 1//\n"
           "CREATE OR REPLACE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 1//"
        << QStringList{"function:f", "procedure:p", "trigger:tr"} << true;
    // INSERT IGNORE makes no object but still sets runAgain; the next row shows that SET NAMES
    // alone does not.
    QTest::newRow("rows run again") << "SET NAMES utf8mb4; INSERT IGNORE INTO t VALUES (1);"
                                    << QStringList{} << true;
    // The temporary table is created and dropped in the same script, so neither it nor the setting
    // leaves a key or sets runAgain.
    QTest::newRow("temporary tables and settings leave nothing")
        << "SET NAMES utf8mb4; CREATE TEMPORARY TABLE x (a INT); DROP TEMPORARY TABLE x;"
        << QStringList{} << false;
  }
  void objects() {
    QFETCH(QString, sql);
    QFETCH(QStringList, keys);
    QFETCH(bool, runAgain);
    // runAgain is a single flag for the whole list of statements, not one per statement.
    const TFileObjects found = ObjectsOfStatements(TSqlSplitter(sql).Statements());
    QStringList foundKeys;
    for (const TSchemaObject &object : found.objects) foundKeys.append(object.Key());
    QCOMPARE(foundKeys, keys);
    QCOMPARE(found.runAgain, runAgain);
  }

  // "" when the server will do, else the start of its refusal.
  void serverVersion_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("Debian 12") << "10.11.6-MariaDB-0+deb12u1" << "";
    QTest::newRow("10.3") << "10.3.39-MariaDB" << "";
    QTest::newRow("the oldest") << "10.2.7-MariaDB-log" << "";
    QTest::newRow("11.4") << "11.4.2-MariaDB" << "";
    // 10.2.6 sits one patch below the oldest accepted version; the refusal ends with the whole
    // VERSION() string as sent.
    QTest::newRow("one before the oldest") << "10.2.6-MariaDB"
                                           << "应用数据库需要MariaDB 10.2.7或更新的版本，该服务器是MariaDB 10.2.6-MariaDB";
    // A "5.5.5-" prefix in front of an older MariaDB version is refused; only the start of the
    // message is compared.
    QTest::newRow("an old client's prefix") << "5.5.5-10.1.48-MariaDB" << "应用数据库需要MariaDB 10.2.7";
    QTest::newRow("MySQL 8") << "8.0.36" << "应用数据库需要MariaDB 10.2.7或更新的版本，该服务器是8.0.36（不是MariaDB）";
    QTest::newRow("MySQL 5.6") << "5.6.51-log" << "应用数据库需要MariaDB 10.2.7";
    // An empty VERSION() is refused rather than accepted.
    QTest::newRow("nothing readable") << "" << "应用数据库需要MariaDB 10.2.7";
  }
  void serverVersion() {
    QFETCH(QString, version);
    QFETCH(QString, refusal);
    // An empty answer means the server is accepted; a non-empty answer is printed when the check
    // fails.
    const QString answer = ServerRefusal(version);
    if (refusal.isEmpty())
      QVERIFY2(answer.isEmpty(), qPrintable(answer));
    else
      QVERIFY2(answer.startsWith(refusal), qPrintable(answer));
  }

  // The resources are the files of the source tree, numbered without gaps,
  // the last one's number the build's version.
  void programCarriesTheSourceFiles() {
    // Reads the .sql files of db/app in the source tree, sorted by name, to compare them with the
    // files built into the program.
    const QDir dir(TestDatabase::SourceDir() + QStringLiteral("/db/app"));
    const QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    const QList<TSchemaFile> &files = ProgramSchemaFiles();
    QCOMPARE(files.size(), names.size());
    // The program's schema version is the count of its files, which, with the numbering checked
    // below, equals the last file's number.
    QCOMPARE(ProgramSchemaVersion(), int(files.size()));
    for (int i = 0; i < files.size(); ++i) {
      QCOMPARE(files[i].number, i + 1);
      QCOMPARE(files[i].name, names[i]);
      QFile source(dir.filePath(names[i]));
      QVERIFY(source.open(QIODevice::ReadOnly));
      // The checksum is the lower-case hex SHA-256 of the file's bytes on disk, so the built-in
      // text must match the source byte for byte.
      QCOMPARE(files[i].Checksum(),
               QString::fromLatin1(
                   QCryptographicHash::hash(source.readAll(), QCryptographicHash::Sha256).toHex()));
    }
    // Site init files are only required to exist here; they are not compared with the source tree.
    QVERIFY(!SiteInitFiles().isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestSchemaFiles)
#include "tst_schemafiles.moc"
