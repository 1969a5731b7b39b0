#pragma once
// TAppUpdater: the main window's side of the self-update (the work itself
// is TSelfUpdate in src/data). It shows the progress window and the message
// boxes, and holds the main window's hooks: the check at start-up, the
// blinking prompt in status panel 0 and its click, the admin buttons
// "上传程序"/"下载程序", the keep-alive's version check, and the started
// marker once the main window is up. Owned by the main window. GUI thread.
#include <QObject>

#include "data/selfupdate.h"

class TfmMain;

class TAppUpdater : public QObject {
  Q_OBJECT
 public:
  explicit TAppUpdater(TfmMain &mainWindow);
  ~TAppUpdater() override;

  // The main window is up (UM_START): confirms a finished update, or
  // reports one that was rolled back. False when this program is the one
  // being tried out and the database is older than it needs: it has said
  // so and must end without the started marker, so that the installer
  // puts the previous program back.
  bool ConfirmStarted();
  // The start-up continuation's check; true when the installer was started
  // and the program must end. Without a public key it only says so in the
  // status bar; with "--skip-upgrade" it sends no query at all.
  bool StartupCheck();
  // Checks, downloads, verifies and starts the installer; true when the
  // caller must end the program. Refusals and errors are shown, never thrown.
  bool CheckForUpdate();
  // sbtUploadAppClick: signs and stores the running program.
  void UploadProgram();
  // Every prompt-timer tick: alternates panel 0 while a newer version waits.
  void FlashPromptTick();
  // SBClick: a click on panel 0 while a newer version waits offers it.
  void StatusBarClicked(int panel);

  TSelfUpdate &Update() { return m_update; }

 private:
  void ShowFailure(const QString &reason);
  // The status bar says why a newer program waits for the database.
  void ShowHeldBack();

  TfmMain &m_main;
  TSelfUpdate m_update;
  QString m_heldBackShown;
};
