#pragma once
// Input as the window system delivers it: queued behind the events already
// waiting and handed out by the event loop like a real click or key, so it
// meets every filter a real one meets (QTest's clicks and posted events are
// sent straight to the widget and prove nothing about input made during a
// wait).
#include <QPoint>

class QWidget;

// A left click at `at` (widget coordinates; the centre when left out).
void QueueClick(QWidget *widget, QPoint at = QPoint(-1, -1));
// Two clicks close enough in time and place to make a double click.
void QueueDoubleClick(QWidget *widget, QPoint at = QPoint(-1, -1));
// A key press and release for the focus widget of widget's window.
void QueueKey(QWidget *widget, int key);
