#pragma once
// TReport: a band report. The layout's bands are laid out on pages:
//   page 1: report title, then page header; every further page: page header;
//   one master-data band per data row (First, Next until Eof); the summary
//   after the last row; the page footer at the bottom of every page.
// A band that does not fit above the footer goes on over the next pages
// (each with the page header again), cut between text lines (bandsplit.h);
// one that cannot be cut there starts a new page whole. Text placeholders
// [name] are answered by the get-value callback; [PAGE#] and [TOTALPAGES]
// are the page number and page count.
// The begin-band callback sees each band instance before it is placed and
// may change its height and its objects (height, frame) for that instance
// only. Prepared pages are kept in units (1/96 inch) and render to any
// QPainter: screen, printer or PDF.
#include <QPageLayout>
#include <functional>
#include <memory>
#include <optional>

#include "report/qrcode.h"
#include "report/reportlayout.h"

class QPainter;
class QPagedPaintDevice;

// An object placed on a prepared page: absolute position, texts resolved.
struct TPreparedObject {
  TObjectKind kind = TObjectKind::Text;
  QString name;
  QRectF rect;
  QString text;
  TReportFont font;
  Qt::Alignment align;
  bool wordWrap = false;
  bool stretch = false;
  TFrameSides frame;
  qreal lineWidth = 1;
  QImage picture;
  std::shared_ptr<const TQrCode> qr;
};

// Where one band instance, or one piece of it, went; row is the 0-based
// data row of a master-data band, -1 for the others.
struct TPreparedBand {
  TBandType type = TBandType::MasterData;
  QRectF rect;
  int row = -1;
};

struct TPreparedPage {
  std::vector<TPreparedBand> bands;
  std::vector<TPreparedObject> objects;
};

// The rows of the master-data band.
struct TReportDataSource {
  std::function<void()> first;
  std::function<void()> next;
  std::function<bool()> eof;
};

class TReport {
 public:
  // The value of a placeholder; nullopt leaves it empty.
  using TGetValue = std::function<std::optional<QString>(const QString &name)>;
  // A band instance about to be placed at top (units from the sheet's top).
  using TBeginBand = std::function<void(TReportBand &band, qreal top)>;

  TReport() = default;
  explicit TReport(TReportLayout layout) : m_layout(std::move(layout)) {}

  TReportLayout &Layout() { return m_layout; }
  const TReportLayout &Layout() const { return m_layout; }
  void SetLayout(TReportLayout layout) { m_layout = std::move(layout); }
  void SetDataSource(TReportDataSource source) { m_source = std::move(source); }
  void SetGetValue(TGetValue getValue) { m_getValue = std::move(getValue); }
  void SetBeginBand(TBeginBand beginBand) { m_beginBand = std::move(beginBand); }

  // Lays the report out afresh. False (with LastError) when a callback
  // threw; the pages are then empty.
  bool PrepareReport();
  const QString &LastError() const { return m_lastError; }
  const std::vector<TPreparedPage> &Pages() const { return m_pages; }
  int PageCount() const { return int(m_pages.size()); }

  QSizeF PageSizeUnits() const { return m_layout.page.SizeUnits(); }
  // The sheet as a printer or PDF page: size and orientation of the layout,
  // no margins (the layout's margins are part of the drawing).
  QPageLayout DevicePageLayout() const;

  // Draws prepared page index so that the whole sheet fills target (in the
  // painter's coordinates).
  void RenderPage(int index, QPainter &painter, const QRectF &target) const;
  // Renders all pages copies times (collated) on a paged device whose page
  // layout is DevicePageLayout(); false when the painter could not start.
  bool RenderAll(QPagedPaintDevice &device, int copies = 1) const;
  // The prepared pages as a PDF file; false when the file cannot be written.
  bool WritePdf(const QString &fileName) const;

 private:
  class Builder;
  TReportLayout m_layout;
  TReportDataSource m_source;
  TGetValue m_getValue;
  TBeginBand m_beginBand;
  std::vector<TPreparedPage> m_pages;
  QString m_lastError;
};
