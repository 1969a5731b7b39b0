// Format(): the Delphi-like "%s/%d" texts the program writes.
#include <QtTest>

#include "core/format.h"

class TestFormat : public QObject {
  Q_OBJECT
 private slots:
  // Each row gives a format text, the arguments as a variant list, and the exact text expected.
  void format_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ping failure") << "PING %s 第%d次失败" << QVariantList{"db1", 10}
                                  << "PING db1 第10次失败";
    QTest::newRow("percent sign") << "%d%%" << QVariantList{50} << "50%";
    // For integers the precision pads with zeros: 7 with precision 3 gives "007", and width 3 adds
    // nothing more.
    QTest::newRow("zero-padded 3.3d") << "%3.3d" << QVariantList{7} << "007";
    // The minus sign is not counted in the precision: -7 becomes "-007", four characters.
    QTest::newRow("negative zero-padded") << "%.3d" << QVariantList{-7} << "-007";
    QTest::newRow("width pads with blanks") << "[%5d]" << QVariantList{42} << "[   42]";
    QTest::newRow("left aligned") << "[%-5s]" << QVariantList{"ab"} << "[ab   ]";
    QTest::newRow("fixed two decimals") << "%.2f" << QVariantList{3.14159} << "3.14";
    // Without a precision, %f still gives two decimals.
    QTest::newRow("fixed default precision") << "%f" << QVariantList{2.5} << "2.50";
    QTest::newRow("general") << "%g" << QVariantList{0.25} << "0.25";
    QTest::newRow("hex upper case") << "%x" << QVariantList{255} << "FF";
    QTest::newRow("string precision cuts") << "%.2s" << QVariantList{"abcdef"} << "ab";
    // A text argument holding digits is accepted for %d.
    QTest::newRow("text as number") << "%d" << QVariantList{"12"} << "12";
    // A directive with no argument left expands to nothing, so %d here vanishes and "axbc"
    // remains.
    QTest::newRow("missing argument is empty") << "a%sb%dc" << QVariantList{"x"} << "axbc";
    // The star takes the width from the next argument: 4 is the width, 1 the value, giving "[
    // 1]".
    QTest::newRow("star width") << "[%*d]" << QVariantList{4, 1} << "[   1]";
    // An unknown directive is copied as written and uses no argument, so "x" still goes to %s.
    QTest::newRow("unknown directive kept") << "%q %s" << QVariantList{"x"} << "%q x";
    QTest::newRow("trailing percent kept") << "100%" << QVariantList{} << "100%";
    QTest::newRow("unicode text") << "数据库[%s]连接失败：%s" << QVariantList{"AppDB", "超时"}
                                  << "数据库[AppDB]连接失败：超时";
  }
  void format() {
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(Format(format, args), expected);
  }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
