/*
 * Shared pointer handling for the statistics chart. ShowChartHint switches the hand cursor and the
 * tooltip together. OfferSaveChart shows a one-entry menu, proposes a file name built from the
 * month and saves a grab of the widget through SaveChartImage, which returns the message instead
 * of showing it.
 */
#include "ui/ltplan/chartactions.h"

#include <QFileDialog>
#include <QMenu>
#include <QToolTip>
#include <QWidget>

#include "core/messagebox.h"

namespace {
const QString kSaveChart = QStringLiteral("保存图表");
const QString kSaveFailed = QStringLiteral("无法保存文件“%1”");
}  // namespace

void ShowChartHint(QWidget &chart, const QString &hint, const QPoint &globalPos) {
  if (hint.isEmpty()) {
    chart.unsetCursor();
    QToolTip::hideText();
    return;
  }
  chart.setCursor(Qt::PointingHandCursor);
  QToolTip::showText(globalPos, hint, &chart);
}

void OfferSaveChart(QWidget &chart, const QDate &month, const QPoint &globalPos) {
  QMenu menu(&chart);
  QAction *save = menu.addAction(kSaveChart);
  // exec returns null when the menu is dismissed, which also ends here.
  if (menu.exec(globalPos) != save) return;
  // Only yyyy and MM in the pattern are replaced, by the month's year and two-digit month.
  const QString name = month.toString(QStringLiteral("铝管需求汇总_yyyy-MM.png"));
  const QString fileName =
      QFileDialog::getSaveFileName(&chart, kSaveChart, name, QStringLiteral("PNG (*.png)"));
  if (fileName.isEmpty()) return;
  if (const QString error = SaveChartImage(chart, fileName); !error.isEmpty())
    ShowMessage(error, MsgIcon::Error);
}

QString SaveChartImage(QWidget &chart, const QString &fileName) {
  // grab captures the widget as shown, child widgets included.
  if (chart.grab().save(fileName, "PNG")) return {};
  return kSaveFailed.arg(fileName);
}
