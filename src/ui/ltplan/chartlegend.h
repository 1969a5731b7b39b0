#pragma once
// TChartLegend: the legend of the tube statistics chart, painted by us
// because Qt Charts sizes its legend symbols from the font and offers no
// width. One line per series: a symbol kSymbolWidth pixels wide (a stretch
// of the series' line with its marker in the middle) and the series' name.
// A child of the chart view, so a grab of the view includes it.
#include <QImage>
#include <QList>
#include <QPen>
#include <QWidget>

class TChartLegend : public QWidget {
 public:
  struct TEntry {
    QString name;
    QPen pen;
    QImage marker;
  };
  static constexpr int kSymbolWidth = 50;  // pixels

  explicit TChartLegend(QWidget *parent = nullptr);
  void SetEntries(const QList<TEntry> &entries);
  const QList<TEntry> &Entries() const { return m_entries; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  int LineHeight() const;

  QList<TEntry> m_entries;
};
