#include "users/cardreader.h"

#include "core/appconfig.h"
#include "users/cardreaderbackend.h"
#include "users/cardreaderbuffer.h"
#include "core/runlog.h"

namespace {

const QString CardReaderUnavailableLog =
    QStringLiteral("Card reader input unavailable: log in by login name and password.");

// The program's listener: created at the first login, freed with the main
// window. Touched only on the GUI thread.
std::unique_ptr<TRawInputKeyboard> programListener;
bool programListenerStarted = false;

}  // namespace

QString CardReaderDefaultPrefix() { return PlatformCardReaderDefaultPrefix(); }

TRawInputKeyboard::TRawInputKeyboard(const QString &devicePathPrefix, QObject *targetWindow)
    : m_devicePathPrefix(devicePathPrefix),
      m_targetWindow(targetWindow),
      m_buffer(std::make_unique<TCardReaderBuffer>(targetWindow)) {
  m_buffer->Start();
  m_backend = CreateCardReaderBackend(devicePathPrefix, targetWindow, *m_buffer);
}

TRawInputKeyboard::~TRawInputKeyboard() {
  m_backend.reset();  // no more keys...
  m_buffer->Stop();   // ...then the completion thread
}

bool TRawInputKeyboard::Active() const { return m_backend && m_backend->Active(); }

QString TRawInputKeyboard::TakeCardNumber() { return m_buffer->TakeCardNumber(); }

QString CardReaderDevicePrefix(TAppConfig &config) {
  const QString key = QString::fromLatin1(CardReaderConfigKey);
  QString prefix = config.GetValue(key);
  if (prefix.isEmpty()) {
    prefix = CardReaderDefaultPrefix();
    config.SetValue(key, prefix);
  }
  return prefix;
}

bool StartCardReader(QObject *mainWindow) {
  if (programListenerStarted) return programListener && programListener->Active();
  programListenerStarted = true;
  programListener =
      std::make_unique<TRawInputKeyboard>(CardReaderDevicePrefix(AppConfig()), mainWindow);
  if (programListener->Active()) return true;
  // The platform said why; this line says what it means for the user.
  LogWarning(CardReaderUnavailableLog);
  return false;
}

void StopCardReader() { programListener.reset(); }

QString TakeCardNumber() { return programListener ? programListener->TakeCardNumber() : QString(); }

#if !defined(_WIN32) && !defined(__linux__)
// No card reader input on other systems: typed logins only.
QString PlatformCardReaderDefaultPrefix() { return {}; }
std::unique_ptr<TCardReaderBackend> CreateCardReaderBackend(const QString &, QObject *,
                                                            TCardReaderBuffer &) {
  return nullptr;
}
#endif
