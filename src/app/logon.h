#pragma once
// TLogOnSequence: what the main window does once both databases are open.
// It loads the production data on the connecting thread, shows the login
// dialog, waits for the data, enables the module buttons by privilege,
// opens modules, routes card swipes, and logs the user off by button or
// after five idle minutes. Owned by the main window.
//
// Module buttons are enabled, and modules opened, only after the
// production data has been loaded (the lists have no lock while the loader
// fills them); a failed load still ends the wait, with a message, and is
// made again when a module that needs the data is opened.
#include "core/manualevent.h"
#include "users/userlogin.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <mutex>

class QTimer;
class TdlgUserLogin;
class TfmMain;

class TLogOnSequence : public QObject {
  Q_OBJECT
 public:
  explicit TLogOnSequence(TfmMain &mainWindow);
  ~TLogOnSequence() override;

  // Buttons built into the main window's column, idle watch installed.
  void FormCreate();
  // On the connecting thread: machines, then tech cards; DataLoaded is
  // signalled however the load ends.
  void DataLoadCallback();
  // The start-up continuation (UM_DB_CONNECTED).
  void OnDbConnected();
  bool ShowLogin(bool cancelAllowed, const QString &prompt);
  void OnLogOff(bool idle);  // UM_LOG_OFF
  void OnLogOn(bool idle);   // UM_LOG_ON
  void OnCardRead();         // UM_CARD_READ: RouteCard(the reader's number)
  // To the login dialog while it is shown, else to the active module.
  void RouteCard(const QString &cardNumber);
  // Program end: tells the loader to stop and waits for it.
  void StopLoading();

  bool DataLoaded() const { return m_dataLoaded.IsSet(); }
  TdlgUserLogin *LoginDialog() const { return m_loginDialog; }
  // The idle log-off's minutes in its log line (the configured interval,
  // whatever a test sets the timer to).
  static int IdleMinutes();

 private:
  bool EndOnOldDatabase();
  void WaitForProductionData();
  void LoadMissingProductionData();
  // The status line and, for a failure, the message box of a load.
  void ShowLoadOutcome(const QString &failure);
  void EnableModules();
  void IdleTimerTimeout();
  void sbtLogOffClick();
  void ModuleButtonClick(int index);
  void SetIdleWatch(bool on);

  TfmMain &m_main;
  bool m_firstLogin = true;
  TManualEvent m_dataLoaded;
  // Set before each looks at the other, so a stop never misses a load.
  std::atomic<bool> m_loadRunning{false};
  std::atomic<bool> m_stopRequested{false};
  // Which parts of the production data a load has read (the start-up
  // loader sets them before DataLoaded, the GUI thread after a retry).
  std::atomic<bool> m_machinesLoaded{false};
  std::atomic<bool> m_cardsLoaded{false};
  std::mutex m_errorLock;
  QString m_loadError;  // why the production-data load failed; empty when it did not
  QPointer<TdlgUserLogin> m_loginDialog;
  QObject *m_idleWatcher = nullptr;
};
