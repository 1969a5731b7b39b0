// Linux: the card reader through evdev (see cardreaderevdev.h).
#ifdef __linux__

#include "users/cardreaderevdev.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "users/cardreaderbackend.h"
#include "users/cardreaderbuffer.h"
#include "core/runlog.h"

namespace {

// Device nodes are looked for here. Only entries whose names start with EventNodePrefix are
// examined.
const QString InputDirectory = QStringLiteral("/dev/input");
const QString ByIdDirectory = QStringLiteral("/dev/input/by-id");
const QString EventNodePrefix = QStringLiteral("event");

const QString DeviceNameLog = QStringLiteral("HID Keyboard device name: %s");
const QString GrabbedLog = QStringLiteral("Card reader %s in use: %s");
const QString GrabFailedLog = QStringLiteral("Card reader %s cannot be used alone, left alone: %s");
const QString OpenFailedLog = QStringLiteral("Card reader: cannot open %s: %s");
const QString RemovedLog = QStringLiteral("Card reader %s removed");
const QString NoWatchLog = QStringLiteral("Card reader: cannot watch %s: %s");
const QString PollFailedLog = QStringLiteral("Card reader: waiting for input failed: %s");

// EV_KEY values.
constexpr int KeyReleased = 0;

// One row of the key-code table: an evdev key code and the single character it yields.
struct TKeyCharacter {
  unsigned short code;
  char character;
};

// What MapVirtualKey(MAPVK_VK_TO_CHAR) gives for the same keys on Windows.
constexpr TKeyCharacter KeyCharacters[] = {
    {KEY_ESC, '\x1b'},     {KEY_1, '1'},          {KEY_2, '2'},           {KEY_3, '3'},
    {KEY_4, '4'},          {KEY_5, '5'},          {KEY_6, '6'},           {KEY_7, '7'},
    {KEY_8, '8'},          {KEY_9, '9'},          {KEY_0, '0'},           {KEY_MINUS, '-'},
    {KEY_EQUAL, '='},      {KEY_BACKSPACE, '\b'}, {KEY_TAB, '\t'},        {KEY_Q, 'Q'},
    {KEY_W, 'W'},          {KEY_E, 'E'},          {KEY_R, 'R'},           {KEY_T, 'T'},
    {KEY_Y, 'Y'},          {KEY_U, 'U'},          {KEY_I, 'I'},           {KEY_O, 'O'},
    {KEY_P, 'P'},          {KEY_LEFTBRACE, '['},  {KEY_RIGHTBRACE, ']'},  {KEY_ENTER, '\r'},
    {KEY_A, 'A'},          {KEY_S, 'S'},          {KEY_D, 'D'},           {KEY_F, 'F'},
    {KEY_G, 'G'},          {KEY_H, 'H'},          {KEY_J, 'J'},           {KEY_K, 'K'},
    {KEY_L, 'L'},          {KEY_SEMICOLON, ';'},  {KEY_APOSTROPHE, '\''}, {KEY_GRAVE, '`'},
    {KEY_BACKSLASH, '\\'}, {KEY_Z, 'Z'},          {KEY_X, 'X'},           {KEY_C, 'C'},
    {KEY_V, 'V'},          {KEY_B, 'B'},          {KEY_N, 'N'},           {KEY_M, 'M'},
    {KEY_COMMA, ','},      {KEY_DOT, '.'},        {KEY_SLASH, '/'},       {KEY_KPASTERISK, '*'},
    {KEY_SPACE, ' '},      {KEY_KP7, '7'},        {KEY_KP8, '8'},         {KEY_KP9, '9'},
    {KEY_KPMINUS, '-'},    {KEY_KP4, '4'},        {KEY_KP5, '5'},         {KEY_KP6, '6'},
    {KEY_KPPLUS, '+'},     {KEY_KP1, '1'},        {KEY_KP2, '2'},         {KEY_KP3, '3'},
    {KEY_KP0, '0'},        {KEY_KPDOT, '.'},      {KEY_102ND, '\\'},      {KEY_KPENTER, '\r'},
    {KEY_KPSLASH, '/'},
};

// Reads errno, so it must be called right after the failing call and before anything else can
// change errno.
QString ErrorText() { return qt_error_string(errno); }

// The kernel fills the key bitmap one bit per code, least significant bit first. For example, code
// 11 (KEY_0) is byte 1, bit 3.
bool HasKey(const unsigned char *keyBits, int code) {
  return (keyBits[code / 8] & (1u << (code % 8))) != 0;
}

// A keyboard that can type a card number: digit keys.
bool IsKeyboard(int fd) {
  // The buffer holds one bit for every code from 0 to KEY_MAX. A device that rejects the query is
  // treated as no keyboard.
  unsigned char keyBits[KEY_MAX / 8 + 1] = {};
  if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keyBits), keyBits) < 0) return false;
  return HasKey(keyBits, KEY_0) && HasKey(keyBits, KEY_1);
}

// The 256-byte buffer matches the sizes passed with EVIOCGNAME and EVIOCGPHYS. The last byte is
// forced to zero so the text is always terminated. A failed ioctl gives an empty string.
QString IoctlText(int fd, unsigned long request) {
  char text[256] = {};
  if (ioctl(fd, request, text) < 0) return {};
  text[sizeof text - 1] = '\0';
  return QString::fromUtf8(text);
}

// A link belongs to the node when both canonical paths resolve to the same file. A missing by-id
// directory yields no links.
QStringList ByIdLinks(const QString &node) {
  QStringList links;
  const QString target = QFileInfo(node).canonicalFilePath();
  const QDir directory(ByIdDirectory);
  for (const QFileInfo &link :
       directory.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
    if (link.canonicalFilePath() == target) links << link.absoluteFilePath();
  return links;
}

// The texts the prefix is looked for in.
QStringList DeviceIdentifiers(int fd, const QString &node) {
  // The identifiers are collected in this order: name, kernel id text, physical path, by-id links.
  // Empty entries from failed queries are removed before matching.
  QStringList identifiers;
  identifiers << IoctlText(fd, EVIOCGNAME(256));
  input_id id{};
  if (ioctl(fd, EVIOCGID, &id) == 0)
    identifiers << InputIdText(id.bustype, id.vendor, id.product, id.version);
  identifiers << IoctlText(fd, EVIOCGPHYS(256));
  identifiers << ByIdLinks(node);
  identifiers.removeAll(QString());
  return identifiers;
}

bool Matches(const QStringList &identifiers, const QString &prefix) {
  // An empty prefix is contained in every text, so it is refused outright.
  if (prefix.isEmpty()) return false;  // would take every keyboard
  for (const QString &identifier : identifiers)
    if (identifier.contains(prefix, Qt::CaseSensitive)) return true;
  return false;
}

// Grabs every matching keyboard and reads them on one thread. The thread blocks in poll on a stop
// eventfd, an inotify watch on /dev/input and the grabbed devices. Released keys feed the buffer.
class TEvdevCardReader final : public TCardReaderBackend {
 public:
  TEvdevCardReader(const QString &prefix, TCardReaderBuffer &buffer);
  ~TEvdevCardReader() override;

  // True only when the constructor got both descriptors and the watch and then started the thread.
  bool Active() const override { return m_thread.joinable(); }

 private:
  struct TDevice {
    int fd;
    QString node;
  };

  void ScanDevices();
  void Examine(const QString &node);
  void HandleWatchEvents();
  bool ReadDevice(const TDevice &device);  // false: the device is gone
  void Release(const TDevice &device);
  void Run();

  const QString m_prefix;
  TCardReaderBuffer &m_buffer;
  // Touched by the constructor, then only by the device thread.
  std::vector<TDevice> m_devices;
  QSet<QString> m_unopenable;  // reported once each
  // Both are -1 until created. The destructor closes only those that were opened.
  int m_stopFd = -1;
  int m_watchFd = -1;
  std::thread m_thread;
};

TEvdevCardReader::TEvdevCardReader(const QString &prefix, TCardReaderBuffer &buffer)
    : m_prefix(prefix), m_buffer(buffer) {
  m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_watchFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // If any setup step fails, no thread starts and Active() stays false. Any descriptor already
  // opened is still closed by the destructor.
  if (m_stopFd < 0 || m_watchFd < 0 ||
      inotify_add_watch(m_watchFd, InputDirectory.toLocal8Bit().constData(),
                        IN_CREATE | IN_ATTRIB) < 0) {
    LogWarning(NoWatchLog, {InputDirectory, ErrorText()});
    return;
  }
  // Devices present now are grabbed before the first login's dialog shows.
  ScanDevices();
  // The thread starts only after the scan, so m_devices is never touched by two threads at once.
  m_thread = std::thread([this] { Run(); });
}

// Writing the 8-byte counter makes the stop descriptor readable, which ends Run(). The devices are
// released only after the join, because the thread reads m_devices until then.
TEvdevCardReader::~TEvdevCardReader() {
  if (m_thread.joinable()) {
    const std::uint64_t one = 1;
    if (write(m_stopFd, &one, sizeof one) != sizeof one) LogError(PollFailedLog, {ErrorText()});
    m_thread.join();
  }
  for (const TDevice &device : m_devices) Release(device);
  if (m_watchFd >= 0) close(m_watchFd);
  if (m_stopFd >= 0) close(m_stopFd);
}

// Nodes are examined in name order, which is alphabetical: event0, event1, event10, event2.
void TEvdevCardReader::ScanDevices() {
  const QStringList nodes =
      QDir(InputDirectory)
          .entryList({EventNodePrefix + QLatin1Char('*')}, QDir::System, QDir::Name);
  for (const QString &node : nodes) Examine(InputDirectory + QLatin1Char('/') + node);
}

void TEvdevCardReader::Examine(const QString &node) {
  // Inotify reports an attribute change on a node already in use as well, so a grabbed node is
  // never opened twice.
  for (const TDevice &device : m_devices)
    if (device.node == node) return;
  const int fd = open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A vanished node (ENOENT) is silent. Any other failure is logged once per node, until the node
  // opens.
  if (fd < 0) {
    // A node just created may get its permissions a moment later (udev);
    // the attribute change brings it back here.
    if (errno != ENOENT && !m_unopenable.contains(node)) {
      m_unopenable.insert(node);
      LogWarning(OpenFailedLog, {node, ErrorText()});
    }
    return;
  }
  // Forgetting the node here lets a later failure to open it be logged again.
  m_unopenable.remove(node);
  if (!IsKeyboard(fd)) {
    close(fd);
    return;
  }
  const QStringList identifiers = DeviceIdentifiers(fd, node);
  const QString identity = identifiers.join(QStringLiteral(" | "));
  LogDebug(DeviceNameLog, {identity});
  if (!Matches(identifiers, m_prefix)) {
    close(fd);
    return;
  }
  // Without the exclusive grab the reader's keys would also reach the
  // focused field; such a device is not used at all.
  if (ioctl(fd, EVIOCGRAB, 1) < 0) {
    // The fd is closed, so the device keeps reaching the focused field as an ordinary keyboard.
    LogWarning(GrabFailedLog, {node, ErrorText()});
    close(fd);
    return;
  }
  LogInfo(GrabbedLog, {node, identity});
  // The fd stays open and grabbed until Release().
  m_devices.push_back({fd, node});
}

void TEvdevCardReader::HandleWatchEvents() {
  // Each record is an inotify_event header followed by event->len bytes of zero-padded name. The
  // buffer is aligned for that header.
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t length = read(m_watchFd, events, sizeof events);
    if (length <= 0) return;  // drained (non-blocking)
    for (ssize_t offset = 0; offset < length;) {
      const auto *event = reinterpret_cast<const inotify_event *>(events + offset);
      // The offset moves on before the skip, so a record without a name still advances the loop.
      offset += ssize_t(sizeof(inotify_event) + event->len);
      if (event->len == 0) continue;
      const QString name = QString::fromLocal8Bit(event->name);
      // Only event nodes are examined; other entries in /dev/input are ignored.
      if (name.startsWith(EventNodePrefix)) Examine(InputDirectory + QLatin1Char('/') + name);
    }
  }
}

bool TEvdevCardReader::ReadDevice(const TDevice &device) {
  input_event events[64];
  for (;;) {
    // Reads whole batches of up to 64 events until the non-blocking read reports EAGAIN.
    const ssize_t length = read(device.fd, events, sizeof events);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && errno == EAGAIN) return true;
    if (length <= 0) return false;  // ENODEV: unplugged
    for (size_t i = 0; i < size_t(length) / sizeof(input_event); ++i) {
      const input_event &event = events[i];
      // Only releases count (value 0); presses (1) and auto-repeats (2) are skipped. The Windows
      // side also takes characters at key release.
      if (event.type != EV_KEY || event.value != KeyReleased) continue;
      const char character = EvdevKeyCharacter(event.code);
      // Keys absent from the table, such as Shift, map to 0 and are dropped.
      if (character != 0) m_buffer.AddKey(QChar::fromLatin1(character));
    }
  }
}

void TEvdevCardReader::Release(const TDevice &device) {
  // The grab is removed before closing, so the device returns to ordinary keyboard input.
  ioctl(device.fd, EVIOCGRAB, 0);
  close(device.fd);
}

void TEvdevCardReader::Run() {
  std::vector<pollfd> waits;
  for (;;) {
    // The poll list is rebuilt every round because m_devices changes. Index 0 is the stop fd,
    // index 1 the watch, and index i the device at i − 2.
    waits.clear();
    waits.push_back({m_stopFd, POLLIN, 0});
    waits.push_back({m_watchFd, POLLIN, 0});
    for (const TDevice &device : m_devices) waits.push_back({device.fd, POLLIN, 0});
    if (poll(waits.data(), waits.size(), -1) < 0) {
      if (errno == EINTR) continue;
      LogError(PollFailedLog, {ErrorText()});
      return;
    }
    // A stop request ends the loop before any pending device input is read.
    if (waits[0].revents != 0) return;
    // Backwards, so that removing a device keeps the earlier indexes; devices
    // added by the watch below come after them and wait for the next round.
    for (size_t i = waits.size(); i-- > 2;) {
      if (waits[i].revents == 0) continue;
      // A copy is taken, because the erase below would invalidate a reference.
      const TDevice device = m_devices[i - 2];
      if (ReadDevice(device)) continue;
      LogInfo(RemovedLog, {device.node});
      Release(device);
      m_devices.erase(m_devices.begin() + std::ptrdiff_t(i - 2));
    }
    // Watch events are handled after the device loop, so newly appended devices do not disturb
    // this round's indexes.
    if (waits[1].revents & POLLIN) HandleWatchEvents();
  }
}

}  // namespace

// A linear search over the table; a code missing from it gives 0.
char EvdevKeyCharacter(unsigned keyCode) {
  for (const TKeyCharacter &key : KeyCharacters)
    if (key.code == keyCode) return key.character;
  return 0;
}

QString InputIdText(unsigned bus, unsigned vendor, unsigned product, unsigned version) {
  // Each field is four uppercase hex digits. For example, bus 3, vendor 0xFFFF, product 0x35 and
  // version 0x110 give "input:b0003vFFFFp0035e0110".
  return QString::asprintf("input:b%04Xv%04Xp%04Xe%04X", bus, vendor, product, version);
}

QString PlatformCardReaderDefaultPrefix() { return QString::fromLatin1(EvdevDefaultDevicePrefix); }

// The target window is not used on Linux; keys go only to the buffer, which must outlive the
// backend.
std::unique_ptr<TCardReaderBackend> CreateCardReaderBackend(const QString &devicePathPrefix,
                                                            QObject *, TCardReaderBuffer &buffer) {
  return std::make_unique<TEvdevCardReader>(devicePathPrefix, buffer);
}

#endif  // __linux__
