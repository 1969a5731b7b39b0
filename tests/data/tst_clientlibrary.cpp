// The client library's copy in the data folder: written when missing, and
// written again when it is not byte for byte the carried one (cut off by a
// crash or a full disk, or left by an older program); an intact copy is
// left alone.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "data/clientlibrary.h"

class TestClientLibrary : public QObject {
  Q_OBJECT
 private slots:
  void installs_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<bool>("rewritten");
    const QByteArray carried = QByteArray("MZ") + QByteArray(4096, 'x') + "end";
    QTest::newRow("missing") << false << QByteArray() << true;
    QTest::newRow("cut off") << true << carried.left(1000) << true;
    QTest::newRow("same size, other bytes")
        << true << QByteArray(carried).replace(100, 1, "y") << true;
    QTest::newRow("empty") << true << QByteArray() << true;
    QTest::newRow("intact") << true << carried << false;
  }
  void installs() {
    QFETCH(bool, present);
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, rewritten);
    const QByteArray carried = QByteArray("MZ") + QByteArray(4096, 'x') + "end";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("libmysql64.dll"));
    if (present) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(onDisk);
    }
    // A marker beside the content shows whether the file was replaced.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-3600);
    if (present) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.setFileTime(before, QFileDevice::FileModificationTime));
    }
    QVERIFY(InstallLibraryFile(path, carried));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), carried);
    QCOMPARE(QFileInfo(path).lastModified().toUTC() != before, rewritten);
  }

  void anUnwritableFolderIsReported() {
    QVERIFY(!InstallLibraryFile(QStringLiteral("/nonexistent-folder/libmysql64.dll"), "MZ"));
  }
};

QTEST_MAIN(TestClientLibrary)
#include "tst_clientlibrary.moc"
