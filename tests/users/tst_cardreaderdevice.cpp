// The Linux card reader backend: key mapping, the device id text, and a real
// virtual keyboard made through /dev/uinput (skipped where the kernel offers
// no uinput).
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "users/cardreader.h"
#include "users/cardreaderevdev.h"
#include "support/userstest.h"
#include "core/identity.h"
#include "core/runlog.h"

namespace {

const char UinputPath[] = "/dev/uinput";

// A keyboard made through uinput; removed when destroyed.
class TVirtualKeyboard {
 public:
  TVirtualKeyboard(const QByteArray &name, unsigned short vendor, unsigned short product) {
    m_fd = open(UinputPath, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) return;
    ioctl(m_fd, UI_SET_EVBIT, EV_KEY);
    ioctl(m_fd, UI_SET_EVBIT, EV_SYN);
    for (int code = KEY_ESC; code <= KEY_KPDOT; ++code) ioctl(m_fd, UI_SET_KEYBIT, code);
    ioctl(m_fd, UI_SET_KEYBIT, KEY_KPENTER);
    uinput_setup setup{};
    setup.id = {BUS_USB, vendor, product, 0x0110};
    qstrncpy(setup.name, name.constData(), sizeof setup.name);
    if (ioctl(m_fd, UI_DEV_SETUP, &setup) < 0 || ioctl(m_fd, UI_DEV_CREATE) < 0) {
      close(m_fd);
      m_fd = -1;
      return;
    }
    char sysName[64] = {};
    if (ioctl(m_fd, UI_GET_SYSNAME(sizeof sysName), sysName) >= 0) {
      const QDir device(QStringLiteral("/sys/devices/virtual/input/") +
                        QString::fromLatin1(sysName));
      const QStringList events = device.entryList({QStringLiteral("event*")}, QDir::Dirs);
      if (!events.isEmpty()) m_node = QStringLiteral("/dev/input/") + events.first();
    }
  }
  ~TVirtualKeyboard() {
    if (m_fd < 0) return;
    ioctl(m_fd, UI_DEV_DESTROY);
    close(m_fd);
  }

  // Why the keyboard cannot serve as a card reader here; empty when it can.
  // The event node comes from devtmpfs or udev, which a container may lack.
  QString Problem() const {
    if (m_fd < 0) return QStringLiteral("uinput refused to make a keyboard");
    if (m_node.isEmpty()) return QStringLiteral("the virtual keyboard has no event device");
    if (!QTest::qWaitFor([this] { return QFile::exists(m_node); }))
      return m_node + QStringLiteral(" did not appear (no devtmpfs or udev here)");
    if (access(m_node.toLocal8Bit().constData(), R_OK) != 0)
      return m_node + QStringLiteral(" is not readable for this user");
    return {};
  }
  QString Node() const { return m_node; }

  void Type(const QList<int> &keys) {
    for (int key : keys) {
      Emit(EV_KEY, key, 1);
      Emit(EV_SYN, SYN_REPORT, 0);
      Emit(EV_KEY, key, 0);
      Emit(EV_SYN, SYN_REPORT, 0);
    }
  }

  // True when another reader holds the device exclusively.
  bool GrabbedElsewhere() const {
    const int fd = open(m_node.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool busy = ioctl(fd, EVIOCGRAB, 1) < 0 && errno == EBUSY;
    if (!busy) ioctl(fd, EVIOCGRAB, 0);
    close(fd);
    return busy;
  }

 private:
  void Emit(unsigned short type, unsigned short code, int value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    if (write(m_fd, &event, sizeof event) != sizeof event) qWarning("uinput write failed");
  }

  int m_fd = -1;
  QString m_node;
};

const QList<int> CardKeys = {KEY_0, KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_ENTER};
const QString CardNumber = QStringLiteral("001234\r");

QByteArray UniqueName(const char *what) {
  return QByteArray("Korvane test ") + what + ' ' + QByteArray::number(getpid());
}

}  // namespace

class TestCardReaderDevice : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void keysMapAsOnWindows_data();
  void keysMapAsOnWindows();
  void defaultPrefixMatchesTheReadersId();
  void listenerWithoutReaderStopsCleanly();
  void readerPresentAtStartIsGrabbedAndRead();
  void readerPluggedInLaterIsPickedUp();

 private:
  QTemporaryDir m_home;
};

// The run log (in a private data folder) tells when the listener has taken a
// device, without touching the device.
void TestCardReaderDevice::initTestCase() {
  QVERIFY(m_home.isValid());
  qputenv("HOME", m_home.path().toLocal8Bit());
  QStandardPaths::setTestModeEnabled(true);
  InitIdentity();
  StartRunLog();
}

void TestCardReaderDevice::cleanupTestCase() { StopRunLog(); }

namespace {

bool RunLogHas(const QString &text) {
  QFile file(RunLogFileName());
  return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
}

}  // namespace

void TestCardReaderDevice::keysMapAsOnWindows_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("character");
  QTest::newRow("digit 1") << KEY_1 << int('1');
  QTest::newRow("digit 0") << KEY_0 << int('0');
  QTest::newRow("keypad 5") << KEY_KP5 << int('5');
  QTest::newRow("letter: capital") << KEY_A << int('A');
  QTest::newRow("Enter: carriage return") << KEY_ENTER << int('\r');
  QTest::newRow("keypad Enter: carriage return") << KEY_KPENTER << int('\r');
  QTest::newRow("minus") << KEY_MINUS << int('-');
  QTest::newRow("shift: nothing") << KEY_LEFTSHIFT << 0;
  QTest::newRow("F1: nothing") << KEY_F1 << 0;
}

void TestCardReaderDevice::keysMapAsOnWindows() {
  QFETCH(int, key);
  QFETCH(int, character);
  QCOMPARE(int(EvdevKeyCharacter(unsigned(key))), character);
}

void TestCardReaderDevice::defaultPrefixMatchesTheReadersId() {
  const QString id = InputIdText(BUS_USB, 0xffff, 0x0035, 0x0110);
  QCOMPARE(id, QStringLiteral("input:b0003vFFFFp0035e0110"));
  QVERIFY(id.contains(CardReaderDefaultPrefix()));
  QVERIFY(!InputIdText(BUS_USB, 0x046d, 0xc31c, 0x0110).contains(CardReaderDefaultPrefix()));
}

namespace {

// Why no virtual keyboard can be made here; empty when one can.
QString UinputUnavailable() {
  if (access(UinputPath, F_OK) != 0)
    return QStringLiteral(
        "/dev/uinput is missing on this machine (no uinput in the kernel; as root, "
        "\"modprobe uinput\" may add it): the virtual card reader cannot be made");
  if (access(UinputPath, W_OK) != 0)
    return QStringLiteral(
        "/dev/uinput is not writable for this user: the virtual card reader cannot be made");
  if (!QFileInfo::exists(QStringLiteral("/dev/input")))
    return QStringLiteral("/dev/input is missing: no input devices to watch here");
  return {};
}

}  // namespace

#define SKIP_UNLESS(problem)                    \
  do {                                          \
    const QString why = (problem);              \
    if (!why.isEmpty()) QSKIP(qPrintable(why)); \
  } while (false)

// No device matches: the listener runs, reads nothing, and its device thread
// ends when it goes.
void TestCardReaderDevice::listenerWithoutReaderStopsCleanly() {
  if (!QFileInfo::exists(QStringLiteral("/dev/input"))) QSKIP("/dev/input is missing here");
  TCardReadCounter counter;
  TRawInputKeyboard listener(QString::fromLatin1(UniqueName("absent reader")), &counter);
  QVERIFY(listener.Active());
  QCOMPARE(listener.TakeCardNumber(), QString());
}

// The default prefix finds the reader by its vendor and product id; a keyboard
// with another id and name is neither grabbed nor read.
void TestCardReaderDevice::readerPresentAtStartIsGrabbedAndRead() {
  SKIP_UNLESS(UinputUnavailable());
  TVirtualKeyboard reader(UniqueName("reader"), 0xffff, 0x0035);
  TVirtualKeyboard keyboard(UniqueName("keyboard"), 0x1234, 0x5678);
  SKIP_UNLESS(reader.Problem());
  SKIP_UNLESS(keyboard.Problem());

  TCardReadCounter counter;
  TRawInputKeyboard listener(CardReaderDefaultPrefix(), &counter);
  QVERIFY(listener.Active());
  QVERIFY(reader.GrabbedElsewhere());
  QVERIFY(!keyboard.GrabbedElsewhere());

  keyboard.Type({KEY_9, KEY_9});
  reader.Type(CardKeys);
  QTRY_COMPARE(counter.count, 1);
  QCOMPARE(listener.TakeCardNumber(), CardNumber);
  QCOMPARE(listener.TakeCardNumber(), QString());
}

// A reader attached after the start is found by its name and grabbed.
void TestCardReaderDevice::readerPluggedInLaterIsPickedUp() {
  SKIP_UNLESS(UinputUnavailable());
  const QByteArray name = UniqueName("late reader");
  TCardReadCounter counter;
  TRawInputKeyboard listener(QString::fromLatin1(name), &counter);
  QVERIFY(listener.Active());

  TVirtualKeyboard reader(name, 0x1234, 0x0001);
  SKIP_UNLESS(reader.Problem());
  QTRY_VERIFY(RunLogHas(QStringLiteral("Card reader %1 in use").arg(reader.Node())));
  QVERIFY(reader.GrabbedElsewhere());
  reader.Type(CardKeys);
  QTRY_COMPARE(counter.count, 1);
  QCOMPARE(listener.TakeCardNumber(), CardNumber);
}

QTEST_GUILESS_MAIN(TestCardReaderDevice)
#include "tst_cardreaderdevice.moc"
