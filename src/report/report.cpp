#include "report/report.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <exception>

#include "report/bandsplit.h"
#include "report/textbox.h"

namespace {

// Stands for the page count until the last page is known.
const QChar kTotalPagesMark(0xE000);

const QString kPageNumber = QStringLiteral("PAGE#");
const QString kTotalPages = QStringLiteral("TOTALPAGES");

// The height a text of more than one line needs inside the object's
// width, padding included; 0 for a single line, which always keeps the
// designed height (a row's box may be a little lower than the font's line
// spacing, as on the factory's forms).
qreal TextHeight(const TReportObject &object, const QString &text) {
  const QFont font = object.font.ToQFont();
  const qreal width = qMax<qreal>(1, object.rect.width() - 2 * kTextPadding);
  const qreal height = LaidOutHeight(font, TextOption({}, object.wordWrap), width, text);
  if (height < 1.5 * QFontMetricsF(font).lineSpacing()) return 0;
  return height + 2 * kTextPadding;
}

void DrawFrame(QPainter &painter, const QRectF &r, const TFrameSides &frame) {
  if (!frame.Any()) return;
  painter.setPen(QPen(Qt::black, frame.width, Qt::SolidLine, Qt::SquareCap));
  if (frame.left) painter.drawLine(r.topLeft(), r.bottomLeft());
  if (frame.top) painter.drawLine(r.topLeft(), r.topRight());
  if (frame.right) painter.drawLine(r.topRight(), r.bottomRight());
  if (frame.bottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
}

}  // namespace

// One preparation pass: the running position, the page being filled.
class TReport::Builder {
 public:
  explicit Builder(TReport &report) : m_report(report), m_layout(report.m_layout) {
    const QSizeF size = m_layout.page.SizeUnits();
    m_left = m_layout.page.margins.left();
    m_top = m_layout.page.margins.top();
    m_footer = m_layout.Band(TBandType::PageFooter);
    m_limit = size.height() - m_layout.page.margins.bottom() - (m_footer ? m_footer->height : 0);
  }

  void Run() {
    NewPage();
    if (const TReportBand *title = m_layout.Band(TBandType::ReportTitle)) Place(*title, -1);
    if (const TReportBand *master = m_layout.Band(TBandType::MasterData)) {
      const TReportDataSource &source = m_report.m_source;
      if (source.first) source.first();
      for (int row = 0; source.eof && !source.eof(); ++row) {
        Place(*master, row);
        if (source.next) source.next();
      }
    }
    if (const TReportBand *summary = m_layout.Band(TBandType::Summary)) Place(*summary, -1);
    EndPage();
    FillPageCount();
  }

 private:
  void NewPage() {
    m_report.m_pages.emplace_back();
    m_y = m_top;
    if (const TReportBand *header = m_layout.Band(TBandType::PageHeader)) Place(*header, -1);
    m_pageStart = m_y;
  }

  void EndPage() {
    if (!m_footer) return;
    m_y = m_limit;
    Place(*m_footer, -1);
  }

  // Places one instance of band at the running position. A band that does
  // not fit above the footer goes on over the next pages, cut between text
  // lines; when no line fits, it starts the next page whole, unless the
  // page holds nothing but its header (a band that cannot be cut and is
  // taller than a page runs over, rather than moving on forever).
  void Place(const TReportBand &design, int row) {
    TReportBand band = design;
    if (m_report.m_beginBand) m_report.m_beginBand(band, m_y);
    std::vector<QString> texts;
    texts.reserve(band.objects.size());
    for (const TReportObject &object : band.objects) texts.push_back(Resolve(object.text));
    const qreal height = Fit(band, texts);
    std::vector<TPreparedObject> objects;
    objects.reserve(band.objects.size());
    for (size_t i = 0; i < band.objects.size(); ++i)
      objects.push_back(Prepared(band.objects[i], texts[i]));

    TBandSplit rest(std::move(objects), height);
    const bool flowing = band.type != TBandType::PageHeader && band.type != TBandType::PageFooter;
    while (flowing && m_y + rest.Height() > m_limit) {
      const qreal cut = rest.CutWithin(m_limit - m_y);
      if (cut <= 0 && m_y <= m_pageStart) break;
      if (cut > 0) Put(band.type, row, rest.TakeTop(cut), cut);
      EndPage();
      NewPage();
    }
    Put(band.type, row, rest.Objects(), rest.Height());
  }

  // Puts a band (or a piece of one) of height at the running position.
  void Put(TBandType type, int row, std::vector<TPreparedObject> objects, qreal height) {
    TPreparedPage &page = m_report.m_pages.back();
    const QPointF origin(m_left, m_y);
    page.bands.push_back({type, QRectF(origin, QSizeF(BandWidth(), height)), row});
    for (TPreparedObject &object : objects) {
      object.rect.translate(origin);
      page.objects.push_back(std::move(object));
    }
    m_y += height;
  }

  // Grows stretching objects to their text and the band to its objects;
  // then every stretching object reaches the band's bottom. Returns the
  // band's height.
  static qreal Fit(TReportBand &band, const std::vector<QString> &texts) {
    qreal height = band.height;
    for (size_t i = 0; i < band.objects.size(); ++i) {
      TReportObject &object = band.objects[i];
      if (object.kind == TObjectKind::Text && object.stretch && !texts[i].isEmpty())
        object.rect.setHeight(qMax(object.rect.height(), TextHeight(object, texts[i])));
      if (object.kind != TObjectKind::Line) height = qMax(height, object.rect.bottom());
    }
    for (TReportObject &object : band.objects)
      if (object.stretch) object.rect.setBottom(qMax(object.rect.bottom(), height));
    return height;
  }

  // object with its text, placed at the band's top left corner.
  static TPreparedObject Prepared(const TReportObject &object, const QString &text) {
    TPreparedObject placed;
    placed.kind = object.kind;
    placed.name = object.name;
    placed.rect = object.rect;
    placed.text = text;
    placed.font = object.font;
    placed.align = object.align;
    placed.wordWrap = object.wordWrap;
    placed.stretch = object.stretch;
    placed.frame = object.frame;
    placed.lineWidth = object.lineWidth;
    placed.picture = object.picture;
    if (object.kind == TObjectKind::QrCode)
      placed.qr = std::make_shared<const TQrCode>(TQrCode::Encode(text));
    return placed;
  }

  // Replaces every [name] of text by its value.
  QString Resolve(const QString &text) {
    if (!text.contains(QLatin1Char('['))) return text;
    static const QRegularExpression placeholder(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_#]*)\\]"));
    QString result;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      result += text.mid(from, match.capturedStart() - from);
      result += Value(match.captured(1));
      from = match.capturedEnd();
    }
    return result + text.mid(from);
  }

  QString Value(const QString &name) {
    if (m_report.m_getValue)
      if (std::optional<QString> value = m_report.m_getValue(name)) return *value;
    if (name == kPageNumber) return QString::number(m_report.m_pages.size());
    if (name == kTotalPages) return QString(kTotalPagesMark);
    return QString();
  }

  void FillPageCount() {
    const QString count = QString::number(m_report.m_pages.size());
    for (TPreparedPage &page : m_report.m_pages)
      for (TPreparedObject &object : page.objects)
        if (object.text.contains(kTotalPagesMark)) object.text.replace(kTotalPagesMark, count);
  }

  qreal BandWidth() const {
    return m_layout.page.SizeUnits().width() - m_layout.page.margins.left() -
           m_layout.page.margins.right();
  }

  TReport &m_report;
  const TReportLayout &m_layout;
  const TReportBand *m_footer = nullptr;
  qreal m_left = 0;
  qreal m_top = 0;
  qreal m_limit = 0;      // where the footer starts
  qreal m_y = 0;          // the running position
  qreal m_pageStart = 0;  // below the page header of the current page
};

bool TReport::PrepareReport() {
  m_pages.clear();
  m_lastError.clear();
  try {
    Builder(*this).Run();
    return true;
  } catch (const EKorvaneError &e) {
    m_lastError = e.Message();
  } catch (const std::exception &e) {
    m_lastError = QString::fromLocal8Bit(e.what());
  }
  m_pages.clear();
  return false;
}

QPageLayout TReport::DevicePageLayout() const {
  QPageLayout layout = m_layout.page.PageLayout();
  layout.setMinimumMargins(QMarginsF());
  layout.setMargins(QMarginsF());
  return layout;
}

void TReport::RenderPage(int index, QPainter &painter, const QRectF &target) const {
  const TPreparedPage &page = m_pages.at(size_t(index));
  const QSizeF size = PageSizeUnits();
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(target.width() / size.width(), target.height() / size.height());
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const TPreparedObject &object : page.objects) {
    switch (object.kind) {
      case TObjectKind::Line:
        painter.setPen(QPen(Qt::black, object.lineWidth));
        painter.drawLine(object.rect.topLeft(), object.rect.bottomRight());
        break;
      case TObjectKind::Picture:
        painter.drawImage(object.rect, object.picture);
        DrawFrame(painter, object.rect, object.frame);
        break;
      case TObjectKind::QrCode:
        if (object.qr) object.qr->Paint(painter, object.rect);
        break;
      case TObjectKind::Text:
        if (!object.text.isEmpty()) {
          painter.setFont(object.font.ToQFont());
          painter.setPen(Qt::black);
          painter.drawText(
              object.rect.adjusted(kTextPadding, kTextPadding, -kTextPadding, -kTextPadding),
              object.text, TextOption(object.align, object.wordWrap));
        }
        DrawFrame(painter, object.rect, object.frame);
        break;
    }
  }
  painter.restore();
}

bool TReport::RenderAll(QPagedPaintDevice &device, int copies) const {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const QRectF sheet(0, 0, device.width(), device.height());
  bool first = true;
  for (int copy = 0; copy < copies; ++copy) {
    for (int i = 0; i < PageCount(); ++i) {
      if (!first) device.newPage();
      first = false;
      RenderPage(i, painter, sheet);
    }
  }
  return painter.end();
}

bool TReport::WritePdf(const QString &fileName) const {
  QPdfWriter writer(fileName);
  writer.setCreator(QStringLiteral("Korvane"));
  writer.setResolution(600);
  writer.setPageLayout(DevicePageLayout());
  return RenderAll(writer);
}
