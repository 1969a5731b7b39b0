#pragma once
// TfmMain: the program's main window (fmMain). The left column holds the
// log-off button, one button per work module and, at the bottom, the
// upload, download and shut-down buttons; the work area hosts the open
// module over the background pictures; the status bar shows the version,
// the status text with a progress bar, and a blinking clock. Background
// threads reach it only through the private messages of messages.h.
// Created by main(); one instance, reachable through fmMain().
#include "app/options.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TfmMain;
}

class QAbstractButton;
class QGridLayout;
class QTimer;
class QVBoxLayout;
class TAppUpdater;
class TLogOnSequence;
class TMainStatusBar;
class TUserMessageEvent;

// Idle log-off after this long without user input.
inline constexpr int IdleLogOffMs = 300000;

class TfmMain : public QWidget {
  Q_OBJECT
 public:
  explicit TfmMain(const TAppOptions &options, QWidget *parent = nullptr);
  ~TfmMain() override;

  // Maximised, or full screen in kiosk mode.
  void ShowAsConfigured();

  void SetStatusText(const QString &text);
  // 0 ... 100; anything else counts as 0.
  void SetProgress(int progress);
  // Asks the application to end, then starts the system's power-off.
  void ShutdownComputer();

  bool FullScreen() const { return m_options.FullScreen; }
  const TAppOptions &Options() const { return m_options; }
  TMainStatusBar *StatusBar() const;
  // Module frames are added to the work area's grid at row 0, column 0,
  // where they cover the pictures.
  QWidget *WorkArea() const;
  QGridLayout *WorkAreaLayout() const;
  // The module buttons go here, below sbtLogOff.
  QVBoxLayout *ModuleButtonsLayout() const;
  QTimer *IdleTimer() const { return m_idleTimer; }
  QWidget *ButtonPanel() const;
  QAbstractButton *LogOffButton() const;
  // Module buttons are as high as the shut-down button.
  int ModuleButtonHeight() const;
  TLogOnSequence &LogOn() const { return *m_logOn; }
  TAppUpdater &Updater() const { return *m_updater; }

 protected:
  bool event(QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void FormCreate();
  void LoadPictures();
  bool HandleUserMessage(const TUserMessageEvent &message);
  bool PutOffDuringWait(const TUserMessageEvent &message);
  void OnStart();
  void OnDbConnecting();
  // The database connections are open: the log-on sequence starts here.
  void OnDbConnected();
  void OnDbConnectFailed();
  void OnProgress(qint64 position, qint64 maximum);
  // Runs on the connecting thread once both databases are open: the
  // production-data load. Must not touch widgets.
  void DataLoadCallback();
  void tmFlashPromptTimer();
  void sbtShutdownClick();

  std::unique_ptr<Ui::TfmMain> ui;
  TAppOptions m_options;
  QTimer *m_flashPromptTimer = nullptr;
  QTimer *m_idleTimer = nullptr;
  bool m_startPosted = false;
  TLogOnSequence *m_logOn = nullptr;
  TAppUpdater *m_updater = nullptr;
};

// Status panel 0's normal text: "【版本：<target>；编译时间：<build stamp>】".
QString VersionPanelText();

// The main window while it exists, else nullptr.
TfmMain *fmMain();
