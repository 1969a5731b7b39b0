#include "gui/messageboxdialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "core/messagebox.h"
#include "gui/busy.h"

namespace {

// Button texts of the Chinese Windows message boxes the users know.
const QString OkText = QStringLiteral("确定");
const QString CancelText = QStringLiteral("取消");
const QString YesText = QStringLiteral("是");
const QString NoText = QStringLiteral("否");

struct TButtonMapping {
  MsgButton ours;
  QMessageBox::StandardButton qt;
  const QString &text;
};

const TButtonMapping ButtonMappings[] = {
    {MsgButton::Ok, QMessageBox::Ok, OkText},
    {MsgButton::Cancel, QMessageBox::Cancel, CancelText},
    {MsgButton::Yes, QMessageBox::Yes, YesText},
    {MsgButton::No, QMessageBox::No, NoText},
};

QMessageBox::Icon QtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::Warning:
      return QMessageBox::Warning;
    case MsgIcon::Error:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// Owned by the active window so it stays above a stay-on-top main window.
// A disabled owner (the progress window disables the others) would disable
// the box with it, so then it has none.
QWidget *BoxOwner() {
  QWidget *active = QApplication::activeWindow();
  return active && active->isEnabled() ? active : nullptr;
}

MsgButton ShowQtMessageBox(const MessageRequest &request) {
  // Busy work may ask the user: the box must take input, so the animation
  // and its disabled windows step aside while it is up.
  TBusyPause busyPause;
  QWidget *parent = BoxOwner();
  // Without an owner it must be on top by itself.
  const QString caption =
      request.caption.isEmpty() ? QGuiApplication::applicationDisplayName() : request.caption;
  QMessageBox box(QtIcon(request.icon), caption, request.text, QMessageBox::NoButton, parent);
  if (!parent) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  for (const TButtonMapping &mapping : ButtonMappings) {
    if (!(request.buttons & int(mapping.ours))) continue;
    QPushButton *button = box.addButton(mapping.qt);
    button->setText(mapping.text);
    if (mapping.ours == request.defaultButton) box.setDefaultButton(button);
  }
  const auto clicked = QMessageBox::StandardButton(box.exec());
  for (const TButtonMapping &mapping : ButtonMappings)
    if (mapping.qt == clicked) return mapping.ours;
  // Closed without a button (rejected at log-off): the declining answer
  // where the box has one, never a "yes" nobody gave.
  for (MsgButton declining : {MsgButton::Cancel, MsgButton::No})
    if (request.buttons & int(declining)) return declining;
  return request.defaultButton;
}

}  // namespace

void InstallQtMessageBox() { InstallMessageBoxHandler(ShowQtMessageBox); }
