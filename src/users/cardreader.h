#pragma once
// The badge-card reader: a USB HID reader that behaves as a keyboard and
// "types" the card number. Its keystrokes are told apart from a real
// keyboard's by the reader's device identifier, kept out of the focused
// field, collected into one number, and handed to the main window, which
// routes it to the login dialog or to the active module.
//
// The main window's use:
//   StartCardReader(this)  at the first login of a run (later calls do nothing);
//   on UM_CARD_READ:       HandleCard(TakeCardNumber());
//   StopCardReader()       when the main window is destroyed.
//
// The configuration key "CARD_READER_DEV_ID" holds a text the reader's device
// identifier must contain (case-sensitive). On Windows the identifier is the
// raw-input device name (\\?\HID#VID_FFFF&PID_0035&MI_00#...). On Linux it is
// any of: the input device name, its id in the kernel's modalias form
// ("input:b0003vFFFFp0035e0110"), its physical path, and the names of its
// links in /dev/input/by-id; the default "vFFFFp0035" picks the reader by
// vendor and product id whatever its name strings are.
#include <QString>
#include <memory>

class QObject;
class TAppConfig;
class TCardReaderBuffer;
class TCardReaderBackend;

inline constexpr char CardReaderConfigKey[] = "CARD_READER_DEV_ID";

// The device identifier text used when the configuration holds none.
QString CardReaderDefaultPrefix();

// The configured prefix; when the key is absent or empty, the default, which
// is written back so the file shows the value in use.
QString CardReaderDevicePrefix(TAppConfig &config);

// Starts the program's one listener with the configured prefix (writing the
// default back when the key is absent or empty); UM_CARD_READ goes to
// mainWindow, which must outlive StopCardReader(). False when the system
// refused the reader's input (the reason is in the run log; typed logins
// still work). Later calls return the first call's result.
bool StartCardReader(QObject *mainWindow);
// Releases the reader and stops the listener's threads. Safe when not started.
void StopCardReader();
// The oldest complete card number not yet taken; empty when there is none or
// the listener is not running. Call on UM_CARD_READ (GUI thread).
QString TakeCardNumber();

// TRawInputKeyboard: one card reader listener, the completion buffer plus the
// platform's device input. StartCardReader() keeps the program's instance;
// tests create their own.
class TRawInputKeyboard {
 public:
  TRawInputKeyboard(const QString &devicePathPrefix, QObject *targetWindow);
  ~TRawInputKeyboard();
  TRawInputKeyboard(const TRawInputKeyboard &) = delete;
  TRawInputKeyboard &operator=(const TRawInputKeyboard &) = delete;

  // False when the platform refused the device input (logged).
  bool Active() const;
  QString TakeCardNumber();

  QString DevicePathPrefix() const { return m_devicePathPrefix; }
  QObject *TargetWindow() const { return m_targetWindow; }

 private:
  const QString m_devicePathPrefix;
  QObject *const m_targetWindow;
  // The backend feeds the buffer, so it is declared after it and goes first.
  std::unique_ptr<TCardReaderBuffer> m_buffer;
  std::unique_ptr<TCardReaderBackend> m_backend;
};
