#pragma once
// TCardReaderBackend: the platform's part of the card reader listener. It
// finds the reader among the keyboards by the device identifier prefix,
// keeps the reader's keystrokes away from the focused field, and feeds each
// released key, mapped to its character, to the listener's buffer. It stops
// feeding when destroyed. Windows: raw keyboard input (cardreaderrawinput.cpp
// over cardreader_win.cpp); Linux: evdev (cardreaderevdev.cpp).
#include <QString>
#include <memory>

class QObject;
class TCardReaderBuffer;

class TCardReaderBackend {
 public:
  virtual ~TCardReaderBackend() = default;
  // False when the system refused the device input.
  virtual bool Active() const = 0;
};

// The platform's backend; nullptr where the platform has none.
std::unique_ptr<TCardReaderBackend> CreateCardReaderBackend(const QString &devicePathPrefix,
                                                            QObject *targetWindow,
                                                            TCardReaderBuffer &buffer);
// The platform's default for "CARD_READER_DEV_ID".
QString PlatformCardReaderDefaultPrefix();
