#pragma once
// TfmProgress: a small border-less box in the middle of the desktop with a
// text and a progress bar; while it shows, the program's other windows are
// disabled and input made meanwhile is dropped (a wait). The self-update
// shows it around each of its steps. One instance, fmProgress(), created on
// first use and freed by FinalizeProgress() at the end of the program. GUI
// thread only.
#include <QWidget>
#include <memory>
#include <optional>

#include "gui/waitscope.h"
#include "gui/windowdisabler.h"

namespace Ui {
class TfmProgress;
}

class TfmProgress : public QWidget {
  Q_OBJECT
 public:
  explicit TfmProgress(QWidget *parent = nullptr);
  ~TfmProgress() override;

  // withBar false: a moving (marquee) bar; true: a percentage bar at 0.
  // Shows the window (disabling the others) when it is not shown yet.
  void ShowProgress(const QString &text, bool withBar);
  // 0 ... 100.
  void SetProgressPosition(int position);
  // Hides the window, re-enables the windows it disabled and ends the wait
  // (pending repaints done, input made meanwhile dropped).
  void HideProgress();

 private:
  void CentreOnDesktop();

  std::unique_ptr<Ui::TfmProgress> ui;
  TWindowDisabler m_disabler;
  std::optional<TWaitScope> m_wait;  // while the window shows
};

TfmProgress &fmProgress();
void FinalizeProgress();
