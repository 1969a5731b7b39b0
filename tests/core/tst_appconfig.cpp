// The configuration store: case-insensitive names, "name=" kept, CR LF
// UTF-8 lines, nothing written before the orderly end.
#include <QFile>
#include <QtTest>

#include "core/appconfig.h"
#include "support/apptest.h"
#include "core/identity.h"

namespace {

// Gives an empty array when the file cannot be opened, so "no file" compares equal to empty
// content.
QByteArray ReadFile(const QString &name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing QVERIFY returns only from this helper; the failure is still recorded for the running
// slot.
void WriteFile(const QString &name, const QByteArray &data) {
  QFile file(name);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(data);
}

}  // namespace

class TestAppConfig : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { UsePrivateDataFolder(); }
  // Runs before every slot, so each one starts with no store on disk.
  void init() { QFile::remove(FileName()); }

  void fileNameInDataFolder() {
    TAppConfig config(false);
    QCOMPARE(config.FileName(), DataFolder() + "Korvane软件.cfg");
    QVERIFY(!config.Modified());
  }

  void missingFileIsAnEmptyStore() {
    TAppConfig config(false);
    QCOMPARE(config.GetValue("LOGIN.LAST_LOGIN_ID"), QString());
  }

  void namesCompareCaseInsensitively() {
    // Raw bytes, so the store is read from exactly these CR LF lines, including a name that is not
    // ASCII.
    WriteFile(FileName(), "Login.Last_Login_ID=zhang\r\n打印机=HP\r\n");
    TAppConfig config(false);
    QCOMPARE(config.GetValue("LOGIN.LAST_LOGIN_ID"), QStringLiteral("zhang"));
    QCOMPARE(config.GetValue("打印机"), QStringLiteral("HP"));
    // A name in other case matches the existing entry. The entry stays in its place but takes the
    // new spelling, as the file content below shows.
    config.SetValue("login.last_login_id", "li");
    config.Save();
    // Replaced in place, not added a second time.
    QCOMPARE(ReadFile(FileName()), QByteArray("login.last_login_id=li\r\n打印机=HP\r\n"));
  }

  void emptyValueStaysAsNameEquals() {
    {
      TAppConfig config(false);
      config.SetValue("打印后关闭预览", "否");
      // An empty value keeps the entry and writes it as "name=". A value containing '=' is split
      // only at the first one, so "KEY" reads back "a=b".
      config.SetValue("打印后关闭预览", "");
      config.SetValue("KEY", "a=b");
    }
    QCOMPARE(ReadFile(FileName()), QByteArray("打印后关闭预览=\r\nKEY=a=b\r\n"));
    TAppConfig again(false);
    QCOMPARE(again.GetValue("key"), QStringLiteral("a=b"));
  }

  void nothingWrittenBeforeOrderlyEnd() {
    WriteFile(FileName(), "A=1\r\n");
    // Allocated on the heap so its destruction can be placed between the two reads of the file.
    auto *config = new TAppConfig(false);
    config->SetValue("LOGIN.LAST_LOGIN_ID", "zhang");
    QVERIFY(config->Modified());
    // A power loss now: the file still holds the previous run's state.
    QCOMPARE(ReadFile(FileName()), QByteArray("A=1\r\n"));
    delete config;  // the orderly end writes it
    QCOMPARE(ReadFile(FileName()), QByteArray("A=1\r\nLOGIN.LAST_LOGIN_ID=zhang\r\n"));
  }

  void unchangedStoreIsNotRewritten() {
    // With no change, destruction writes nothing, so the LF endings and the missing last line end
    // survive.
    WriteFile(FileName(), "A=1\nB=2");  // LF only, no last line end: as edited by hand
    { TAppConfig config(false); }
    QCOMPARE(ReadFile(FileName()), QByteArray("A=1\nB=2"));
  }

  void autoSaveWritesEveryChange() {
    // With true, each SetValue writes the file at once, and Modified stays false afterwards.
    TAppConfig config(true);
    config.SetValue("X", "1");
    QVERIFY(!config.Modified());
    QCOMPARE(ReadFile(FileName()), QByteArray("X=1\r\n"));
  }

  void programInstanceSavedByFinalize() {
    // The program-wide store behaves like one built with false: nothing reaches the disk until
    // FinalizeAppConfig.
    InitAppConfig();
    AppConfig().SetValue("CARD_READER_DEV_ID", R"(\\?\HID#VID_FFFF&PID_0035&MI_00#)");
    QVERIFY(!QFile::exists(FileName()));
    FinalizeAppConfig();
    QCOMPARE(ReadFile(FileName()),
             QByteArray(R"(CARD_READER_DEV_ID=\\?\HID#VID_FFFF&PID_0035&MI_00#)"
                        "\r\n"));
  }

 private:
  // Built from ApplicationName; fileNameInDataFolder checks the literal name this produces.
  static QString FileName() { return DataFolder() + ApplicationName + ".cfg"; }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
