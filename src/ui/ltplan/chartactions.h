#pragma once
// What the statistics chart does with the pointer, the same whichever
// widget draws it (the Qt Charts view or the painted chart): the point hint
// with the hand cursor, and "保存图表" (a PNG of the widget as shown).
#include <QDate>
#include <QPoint>
#include <QString>

class QWidget;

// Shows hint at globalPos with the hand cursor; an empty hint hides it.
void ShowChartHint(QWidget &chart, const QString &hint, const QPoint &globalPos);
// The context menu with "保存图表": asks for a file (the month's name
// proposed) and saves, telling the user when it cannot.
void OfferSaveChart(QWidget &chart, const QDate &month, const QPoint &globalPos);
// Saves the chart as a PNG; returns an empty text or the message to show.
QString SaveChartImage(QWidget &chart, const QString &fileName);
