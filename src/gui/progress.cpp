#include "gui/progress.h"

#include <QApplication>
#include <QScreen>

#include "ui_progress.h"

namespace {
constexpr int PromptFontPixels = 21;
TfmProgress *instance = nullptr;
}  // namespace

TfmProgress::TfmProgress(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TfmProgress>()) {
  ui->setupUi(this);
  setObjectName(QStringLiteral("fmProgress"));
  QFont font = ui->lbPrompt->font();
  font.setPixelSize(PromptFontPixels);  // Designer stores point sizes only
  ui->lbPrompt->setFont(font);
  // The system's tooltip colour as background.
  setBackgroundRole(QPalette::ToolTipBase);
  setAutoFillBackground(true);
}

TfmProgress::~TfmProgress() { m_disabler.EnableAll(); }

void TfmProgress::ShowProgress(const QString &text, bool withBar) {
  ui->lbPrompt->setText(text);
  // A range of 0..0 is Qt's moving "busy" bar.
  ui->pb->setRange(0, withBar ? 100 : 0);
  ui->pb->setValue(0);
  if (!isVisible()) {
    if (!m_wait) m_wait.emplace();
    m_disabler.DisableAllExcept(this);
    CentreOnDesktop();
    show();
    raise();
  }
  repaint();
}

void TfmProgress::SetProgressPosition(int position) {
  ui->pb->setValue(qBound(0, position, 100));
  repaint();
}

void TfmProgress::HideProgress() {
  hide();
  m_disabler.EnableAll();
  // Ending the wait does what is pending (repaints) and drops the input
  // made while the window showed.
  if (m_wait)
    m_wait.reset();
  else
    QCoreApplication::processEvents();
}

void TfmProgress::CentreOnDesktop() {
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    QRect frame = geometry();
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
  }
}

TfmProgress &fmProgress() {
  if (!instance) instance = new TfmProgress;
  return *instance;
}

void FinalizeProgress() {
  delete instance;
  instance = nullptr;
}
