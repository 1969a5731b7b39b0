#include "modules/openeditor.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>

namespace {

// The editor is a direct child of the viewport holding the focus (or a
// widget inside it).
QWidget *OpenEditor(const QAbstractItemView &view) {
  QWidget *focus = view.window()->focusWidget();
  while (focus && focus->parentWidget() != view.viewport()) focus = focus->parentWidget();
  return focus;
}

}  // namespace

void CommitOpenEditor(QAbstractItemView &view) {
  QWidget *editor = OpenEditor(view);
  if (!editor) return;
  // Both are the view's own protected slots, the ones its delegate calls.
  QMetaObject::invokeMethod(&view, "commitData", Q_ARG(QWidget *, editor));
  QMetaObject::invokeMethod(
      &view, "closeEditor", Q_ARG(QWidget *, editor),
      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}
