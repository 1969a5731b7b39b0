#pragma once
// TNylonTubeStatsPage: the content of the winding plan module's page
// "铝管需求汇总" (tsNylonTubeStats): the title panel with "前一月"/"后一月",
// "只看合计数", "导出Excel" and the label about what is counted; the hint
// line; the statistics grid; the chart, half the page high.
//
// The page fills the first time it is shown (the current month) and on
// "前一月"/"后一月" only; a new plan date or department elsewhere does not
// refresh it. The department filter in force at a fill comes from the
// module through SetFilterSource.
#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/ltplan/statschart.h"

class QCheckBox;
class QLabel;
class QTableWidget;
class QToolButton;
class TNylonTubeStats;

class TNylonTubeStatsPage : public QWidget {
  Q_OBJECT
 public:
  explicit TNylonTubeStatsPage(QWidget *parent = nullptr);
  ~TNylonTubeStatsPage() override;

  // The department filter text of the module (TDeptFilter), asked at each fill.
  void SetFilterSource(std::function<QString()> source) { m_filterSource = std::move(source); }

  // The first day of the shown month; null before the first showing.
  QDate StatsMonth() const { return m_month; }
  // Shows the month of day (its first day) and fills. A database error is
  // thrown after the grid shows the new layout with the rows counted so
  // far; the chart then keeps the previous month.
  void ShowMonth(const QDate &day);
  // Writes the shown month as .xlsx; returns an empty text or the message
  // shown to the user.
  QString ExportTo(const QString &fileName);
  const TNylonTubeStats *Stats() const { return m_stats.get(); }

 protected:
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  QWidget *MakeTitlePanel();
  void Fill();
  void ExportExcel();

  std::function<QString()> m_filterSource;
  std::unique_ptr<TNylonTubeStats> m_stats;
  QDate m_month;
  QLabel *m_title = nullptr;
  QCheckBox *m_sumOnly = nullptr;
  QLabel *m_hint = nullptr;
  QTableWidget *m_grid = nullptr;
  TStatsChart *m_chart = nullptr;
};
