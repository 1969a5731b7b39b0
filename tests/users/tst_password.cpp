// Stored passwords: the Argon2id form, verification of hashed, older plain
// and empty values.
#include <QtTest>

#include "users/password.h"

class TestPassword : public QObject {
  Q_OBJECT
 private slots:
  // Hashes the same text twice and expects the Argon2id encoded form with memory 19456 KiB, two
  // passes and one lane, no more than 100 characters long.
  void hashIsArgon2idWithItsOwnSaltAndFitsTheColumn() {
    const QString first = HashPassword(QStringLiteral("秘密 pass"));
    const QString second = HashPassword(QStringLiteral("秘密 pass"));
    QVERIFY2(first.startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$")),
             qPrintable(first));
    QVERIFY(first.size() <= 100);
    QVERIFY(first != second);  // a fresh salt each time
    QVERIFY(IsPasswordHash(first));
    // Both differently salted strings accept the same password, so VerifyPassword takes the salt
    // and parameters from the stored text it is given.
    QVERIFY(VerifyPassword(QStringLiteral("秘密 pass"), first));
    QVERIFY(VerifyPassword(QStringLiteral("秘密 pass"), second));
  }

  // "HASH:x" in the table stands for the stored hash of x.
  void verify_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("hash, right") << "HASH:abc123"
                                 << "abc123" << true;
    QTest::newRow("hash, wrong") << "HASH:abc123"
                                 << "abc124" << false;
    QTest::newRow("hash, empty field") << "HASH:abc123"
                                       << "" << false;
    // Hashed comparison is case-sensitive: only the exact typed text matches.
    QTest::newRow("hash, letter case matters") << "HASH:abc123"
                                               << "ABC123" << false;
    // An empty stored value means no password: only an empty field is accepted, and any typed text
    // is refused.
    QTest::newRow("no password, empty field") << ""
                                              << "" << true;
    QTest::newRow("no password, typed text") << ""
                                             << "x" << false;
    // A stored value that is not a hash is compared as plain text, whole and exact; prefixes and
    // an empty field are refused.
    QTest::newRow("plain, right") << "old-pw"
                                  << "old-pw" << true;
    QTest::newRow("plain, wrong") << "old-pw"
                                  << "old-px" << false;
    QTest::newRow("plain, prefix only") << "old-pw"
                                        << "old" << false;
    QTest::newRow("plain, empty field") << "old-pw"
                                        << "" << false;
    // Text with the Argon2id prefix but no valid body is refused even when typed identically, so
    // it is not treated as a plain password.
    QTest::newRow("broken hash text") << "$argon2id$v=19$broken"
                                      << "$argon2id$v=19$broken" << false;
  }
  void verify() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    // mid(5) cuts off the five characters of "HASH:", so "HASH:abc123" becomes a fresh hash of
    // "abc123" for this row.
    if (stored.startsWith(QStringLiteral("HASH:"))) stored = HashPassword(stored.mid(5));
    QCOMPARE(VerifyPassword(typed, stored), accepted);
  }
};

// No widgets are made, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
