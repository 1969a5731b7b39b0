#include "modules/modulebase.h"

#include <QCoreApplication>
#include <QEvent>

#include "data/messages.h"
#include "gui/busy.h"
#include "gui/glyph.h"
#include "gui/waitscope.h"
#include "modules/appmodules.h"
#include "modules/captioncolour.h"
#include "ui_modulebase.h"

namespace {
const QString kCloseGlyph = QStringLiteral("BTN_CLOSE");
const QString kWorkAreaFontFamily = QStringLiteral("微软雅黑 Light");
constexpr int kWorkAreaFontPixels = 16;
}  // namespace

TfrmModuleBase::TfrmModuleBase(const QString &caption, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::frmModuleBase>()) {
  ui->setupUi(this);
  ui->lbTitle->setText(caption);
  ui->pnTitle->setStyleSheet(ui->pnTitle->styleSheet().replace(QStringLiteral("palette(highlight)"),
                                                               ActiveCaptionColour().name()));

  connect(ui->sbtCloseModule, &QToolButton::clicked, this, &TfrmModuleBase::sbtCloseModuleClick);
  TfrmModuleBase::LoadButtonGlyphs();
}

TfrmModuleBase::~TfrmModuleBase() {
  if (parentWidget()) parentWidget()->removeEventFilter(this);
}

QString TfrmModuleBase::Caption() const { return ui->lbTitle->text(); }

void TfrmModuleBase::LoadButtonGlyphs() { LoadGlyph(ui->sbtCloseModule, kCloseGlyph); }

void TfrmModuleBase::LoadData() { m_loaded = true; }

void TfrmModuleBase::CardSwiped(const QString &) {}

void TfrmModuleBase::sbtCloseModuleClick() { CloseModule(); }

void TfrmModuleBase::CloseModule() {
  if (m_registry) m_registry->ModuleClosed(this);
  // The click handler that got us here still runs on this frame. An
  // operation of the module waiting below it would get the deletion from
  // the next event loop it runs: the frame goes after the operation.
  RunAfterWaits(this, [this] { deleteLater(); });
}

void TfrmModuleBase::ShowIn(QWidget *parent) {
  if (parentWidget() != parent) {
    hide();
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    setParent(parent);
  }
  // The work area may hold other pictures (background, logos), so the frame
  // follows its size itself instead of joining a layout there.
  if (parent) parent->installEventFilter(this);
  FillParent();
  raise();
  show();
}

void TfrmModuleBase::FillParent() {
  if (parentWidget()) setGeometry(parentWidget()->rect());
}

bool TfrmModuleBase::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) FillParent();
  return QWidget::eventFilter(watched, event);
}

void TfrmModuleBase::ReportProgress(int position, int max) {
  PostUserMessage(window(), UM_PROGRESS, position, max);
  // The module keeps working: the status bar repaints, clicks and keys made
  // meanwhile are dropped (they would run code under the caller).
  TWaitScope wait;
  QCoreApplication::processEvents();
}

void TfrmModuleBase::SetBusy(bool on) { AppBusy(on); }

QWidget *TfrmModuleBase::OwningForm() const { return window(); }

QFrame *TfrmModuleBase::ModuleWorkArea() const { return ui->pnModuleWorkArea; }

void TfrmModuleBase::SetInitialFocus(QWidget *w) {
  m_initialFocus = w;
  if (w) w->setFocus();
}

void TfrmModuleBase::SetWorkAreaContent(QWidget *content) {
  ui->lbNotImplemented->hide();
  ui->layoutWorkArea->addWidget(content, 0, 0);
  // Every control of the module takes the work area's font unless it sets
  // its own. Set on each: under the frame's style sheets a font set on the
  // area would not reach them.
  QFont workAreaFont(kWorkAreaFontFamily);
  workAreaFont.setPixelSize(kWorkAreaFontPixels);
  QList<QWidget *> controls = content->findChildren<QWidget *>();
  controls.prepend(content);
  for (QWidget *control : controls)
    if (!control->testAttribute(Qt::WA_SetFont)) control->setFont(workAreaFont);
}
