#pragma once
// A cell editor the operator is typing in holds its text until Enter or a
// change of focus. A tool button takes no focus, so an action started from
// one (print, another date or page) would read or replace the grid with the
// typed text still in the editor: such actions commit it first.
class QAbstractItemView;

// Writes the text of view's open editor into its cell and closes the
// editor; nothing when no editor is open.
void CommitOpenEditor(QAbstractItemView &view);
