// The card reader's completion rule, driven by a fake clock without a device:
// a number is complete CardNumberCompleteMs after its last keystroke, each
// number is announced once with UM_CARD_READ and taken once.
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

#include "core/appclock.h"
#include "core/appconfig.h"
#include "users/cardreader.h"
#include "users/cardreaderbuffer.h"
#include "support/userstest.h"

namespace {

struct TKeystroke {
  QChar character;
  qint64 atMs;  // since the start of the row
};

}  // namespace

Q_DECLARE_METATYPE(QList<TKeystroke>)

class TestCardReader : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void numbersAreSplitByTheQuietGap_data();
  void numbersAreSplitByTheQuietGap();
  void pendingNumberIsNotHandedOut();
  void secondSwipeBeforeTheFirstIsTakenStaysApart();
  void clockSetBackDoesNotHoldTheNumber();
  void completionThreadPostsOnce();
  void devicePrefixFromConfiguration_data();
  void devicePrefixFromConfiguration();

 private:
  void SetTime(qint64 ms) { m_nowMs = Base + ms; }
  // Delivers what the buffer posted to the counter.
  void DeliverPosted() { QCoreApplication::sendPostedEvents(&m_counter); }

  static constexpr qint64 Base = 1'700'000'000'000;
  std::atomic<qint64> m_nowMs{Base};
  TCardReadCounter m_counter;
};

void TestCardReader::init() {
  SetTime(0);
  SetClockForTests([this] { return QDateTime::fromMSecsSinceEpoch(m_nowMs.load()); });
  DeliverPosted();
  m_counter.count = 0;
}

void TestCardReader::cleanup() { SetClockForTests(nullptr); }

namespace {

QList<TKeystroke> Typed(const QString &text, qint64 startMs, qint64 stepMs) {
  QList<TKeystroke> keys;
  for (qsizetype i = 0; i < text.size(); ++i) keys.append({text.at(i), startMs + i * stepMs});
  return keys;
}

}  // namespace

void TestCardReader::numbersAreSplitByTheQuietGap_data() {
  QTest::addColumn<QList<TKeystroke>>("keys");
  QTest::addColumn<QStringList>("numbers");
  const qint64 due = CardNumberCompleteMs;
  QTest::newRow("one swipe") << Typed("0012345678", 0, 10) << QStringList{"0012345678"};
  QTest::newRow("two swipes more than the gap apart")
      << Typed("123", 0, 10) + Typed("456", 20 + due + 50, 10) << QStringList{"123", "456"};
  QTest::newRow("a gap of exactly the completion time splits")
      << QList<TKeystroke>{{'1', 0}, {'2', due}} << QStringList{"1", "2"};
  QTest::newRow("a gap just under it joins")
      << QList<TKeystroke>{{'1', 0}, {'2', due - 1}} << QStringList{"12"};
  QTest::newRow("slow keys never quiet long enough: one long number")
      << Typed("1234567890", 0, due - 50) << QStringList{"1234567890"};
  QTest::newRow("Enter keeps its carriage return")
      << Typed("0012345678\r", 0, 10) << QStringList{"0012345678\r"};
  QTest::newRow("two Enter-terminated swipes")
      << Typed("11\r", 0, 10) + Typed("22\r", 1000, 10) << QStringList{"11\r", "22\r"};
}

// The completion thread checks continuously; checking at every keystroke's
// time and at the end is what it would have seen.
void TestCardReader::numbersAreSplitByTheQuietGap() {
  QFETCH(QList<TKeystroke>, keys);
  QFETCH(QStringList, numbers);
  TCardReaderBuffer buffer(&m_counter);
  for (const TKeystroke &key : keys) {
    SetTime(key.atMs);
    buffer.CheckCompletion();
    buffer.AddKey(key.character);
  }
  SetTime(keys.constLast().atMs + CardNumberCompleteMs);
  buffer.CheckCompletion();
  DeliverPosted();

  QCOMPARE(m_counter.count, numbers.size());
  QStringList taken;
  for (QString number = buffer.TakeCardNumber(); !number.isEmpty();
       number = buffer.TakeCardNumber())
    taken << number;
  QCOMPARE(taken, numbers);
}

void TestCardReader::pendingNumberIsNotHandedOut() {
  TCardReaderBuffer buffer(&m_counter);
  buffer.AddKey('7');
  SetTime(CardNumberCompleteMs - 1);
  QVERIFY(!buffer.CheckCompletion());
  QCOMPARE(buffer.TakeCardNumber(), QString());
  SetTime(CardNumberCompleteMs);
  QVERIFY(buffer.CheckCompletion());
  QVERIFY(!buffer.CheckCompletion());  // announced once only
  DeliverPosted();
  QCOMPARE(m_counter.count, 1);
  QCOMPARE(buffer.TakeCardNumber(), QStringLiteral("7"));
  QCOMPARE(buffer.TakeCardNumber(), QString());
}

// The main window may take the first number only after the next swipe has
// begun; the first must come out whole and alone.
void TestCardReader::secondSwipeBeforeTheFirstIsTakenStaysApart() {
  TCardReaderBuffer buffer(&m_counter);
  for (QChar c : QStringLiteral("111")) buffer.AddKey(c);
  SetTime(CardNumberCompleteMs);
  QVERIFY(buffer.CheckCompletion());
  buffer.AddKey('2');
  QCOMPARE(buffer.TakeCardNumber(), QStringLiteral("111"));
  QCOMPARE(buffer.TakeCardNumber(), QString());
  buffer.AddKey('2');
  SetTime(2 * CardNumberCompleteMs);
  QVERIFY(buffer.CheckCompletion());
  QCOMPARE(buffer.TakeCardNumber(), QStringLiteral("22"));
}

void TestCardReader::clockSetBackDoesNotHoldTheNumber() {
  TCardReaderBuffer buffer(&m_counter);
  SetTime(3'600'000);
  buffer.AddKey('5');
  SetTime(0);  // the system clock was corrected by an hour
  QVERIFY(!buffer.CheckCompletion());
  SetTime(CardNumberCompleteMs);
  QVERIFY(buffer.CheckCompletion());
  QCOMPARE(buffer.TakeCardNumber(), QStringLiteral("5"));
}

// With the thread running, the fake clock moved past the deadline: the
// thread notices on its own and posts one message.
void TestCardReader::completionThreadPostsOnce() {
  TCardReaderBuffer buffer(&m_counter);
  buffer.Start();
  for (QChar c : QStringLiteral("4711\r")) buffer.AddKey(c);
  SetTime(CardNumberCompleteMs);
  QTRY_COMPARE(m_counter.count, 1);
  QCOMPARE(buffer.TakeCardNumber(), QStringLiteral("4711\r"));
  buffer.Stop();
  DeliverPosted();
  QCOMPARE(m_counter.count, 1);
}

void TestCardReader::devicePrefixFromConfiguration_data() {
  QTest::addColumn<QString>("fileText");
  QTest::addColumn<QString>("expected");
  const QString defaultPrefix = CardReaderDefaultPrefix();
  QTest::newRow("absent: default written") << QString() << defaultPrefix;
  QTest::newRow("empty: default written")
      << QStringLiteral("CARD_READER_DEV_ID=\r\n") << defaultPrefix;
  QTest::newRow("set: kept") << QStringLiteral("card_reader_dev_id=My Reader\r\n")
                             << QStringLiteral("My Reader");
}

void TestCardReader::devicePrefixFromConfiguration() {
  QFETCH(QString, fileText);
  QFETCH(QString, expected);
  QVERIFY(!CardReaderDefaultPrefix().isEmpty());
  QTemporaryDir folder;
  const QString fileName = folder.filePath(QStringLiteral("korvane.cfg"));
  if (!fileText.isEmpty()) {
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fileText.toUtf8());
  }
  {
    TAppConfig config(true, fileName);
    QCOMPARE(CardReaderDevicePrefix(config), expected);
  }
  TAppConfig reread(false, fileName);
  QCOMPARE(reread.GetValue(QString::fromLatin1(CardReaderConfigKey)), expected);
}

QTEST_GUILESS_MAIN(TestCardReader)
#include "tst_cardreader.moc"
