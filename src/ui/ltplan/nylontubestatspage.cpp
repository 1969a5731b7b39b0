/*
 * The page widget that stacks a title panel, a hint label, the statistics grid and the chart in
 * one vertical layout. ShowMonth() moves m_month to the first day of a month. Fill() then builds a
 * new TNylonTubeStats, runs its query with the module's filter text and stores it in m_stats
 * before passing it to the grid and the chart. The page fills only on its first show and on the
 * month buttons; the sum-only box only hides or shows columns. Export reads m_stats and the
 * sum-only box, so it does nothing before the first fill.
 */
#include "ui/ltplan/nylontubestatspage.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/appclock.h"
#include "core/messagebox.h"
#include "production/nylontubestats.h"
#include "production/nylontubestatsworkbook.h"
#include "ui/ltplan/nylontubestatsgrid.h"

namespace {

const QString kCounted = QStringLiteral(" 统计包覆的开机计划+提前备料计划 ");
const QString kExportExcel = QStringLiteral("导出Excel");

QFont KaiFont(int pixels, bool bold) {
  QFont font(QStringLiteral("楷体"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

void Colour(QWidget &widget, QPalette::ColorRole role, const QColor &colour) {
  QPalette palette = widget.palette();
  palette.setColor(role, colour);
  widget.setPalette(palette);
}

QToolButton *Button(const char *name, const QString &text, QWidget *parent) {
  auto *button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

TNylonTubeStatsPage::TNylonTubeStatsPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("NylonTubeStatsPage"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // No margins or spacing, so the panels sit edge to edge.
  layout->setSpacing(0);
  layout->addWidget(MakeTitlePanel());

  m_hint = new QLabel(this);
  m_hint->setObjectName(QStringLiteral("lbNylonTubeStatHint"));
  m_hint->setAlignment(Qt::AlignCenter);
  m_hint->setAutoFillBackground(true);
  Colour(*m_hint, QPalette::Window, QColor(104, 123, 255));
  Colour(*m_hint, QPalette::WindowText, QColor(250, 255, 179));
  layout->addWidget(m_hint);

  m_grid = new QTableWidget(this);
  m_grid->setObjectName(QStringLiteral("sgNylonTubeStats"));
  TNylonTubeStatsGrid::Setup(*m_grid);
  // A stretch of 1 gives the grid all height the fixed-height chart leaves.
  layout->addWidget(m_grid, 1);

  m_chart = new TStatsChart(this);
  layout->addWidget(m_chart);
}

TNylonTubeStatsPage::~TNylonTubeStatsPage() = default;

QWidget *TNylonTubeStatsPage::MakeTitlePanel() {
  // The caption is the panel's own centred text; the controls sit on it.
  m_title = new QLabel(this);
  m_title->setObjectName(QStringLiteral("pnNylonTubeStatsTitle"));
  m_title->setAlignment(Qt::AlignCenter);
  m_title->setAutoFillBackground(true);
  m_title->setFont(KaiFont(21, true));
  m_title->setMinimumHeight(40);
  Colour(*m_title, QPalette::Window, QColor(0, 255, 0));

  // The layout lives on the title label itself, so the buttons sit over its centred caption.
  auto *row = new QHBoxLayout(m_title);
  row->setContentsMargins(4, 2, 4, 2);
  QToolButton *prev = Button("sbtPrevMonth", QStringLiteral("前一月"), m_title);
  QToolButton *next = Button("sbtNextMonth", QStringLiteral("后一月"), m_title);
  m_sumOnly = new QCheckBox(QStringLiteral("只看合计数"), m_title);
  m_sumOnly->setObjectName(QStringLiteral("chbNylonTubeStatsSumOnly"));
  QToolButton *excel = Button("sbtExportExcel", kExportExcel, m_title);
  auto *counted = new QLabel(kCounted, m_title);
  counted->setObjectName(QStringLiteral("Label2"));
  counted->setFont(KaiFont(14, false));
  counted->setAutoFillBackground(true);
  // The label takes the page palette's tooltip colour as its background.
  Colour(*counted, QPalette::Window, palette().color(QPalette::ToolTipBase));
  for (QWidget *w : {static_cast<QWidget *>(prev), static_cast<QWidget *>(next),
                     static_cast<QWidget *>(m_sumOnly)})
    row->addWidget(w);
  // The stretch pushes the export button and the counted label to the right end.
  row->addStretch(1);
  row->addWidget(excel);
  row->addWidget(counted);

  connect(prev, &QToolButton::clicked, this,
          [this] { ShowMonth(TNylonTubeStats::PrevMonth(m_month)); });
  connect(next, &QToolButton::clicked, this,
          [this] { ShowMonth(TNylonTubeStats::NextMonth(m_month)); });
  connect(m_sumOnly, &QCheckBox::toggled, this,
          [this](bool on) { TNylonTubeStatsGrid::SetSumOnly(*m_grid, on); });
  connect(excel, &QToolButton::clicked, this, &TNylonTubeStatsPage::ExportExcel);
  return m_title;
}

void TNylonTubeStatsPage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Only the first show fills; later shows keep whatever month was chosen.
  if (m_month.isNull()) ShowMonth(Now().date());
}

void TNylonTubeStatsPage::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The chart is held at half the page height on every resize.
  m_chart->setFixedHeight(height() / 2);
}

void TNylonTubeStatsPage::ShowMonth(const QDate &day) {
  // Any day becomes day 1 of its month, e.g. the 17th becomes the 1st of the same month.
  m_month = QDate(day.year(), day.month(), 1);
  Fill();
}

void TNylonTubeStatsPage::Fill() {
  // The new stats are built apart from m_stats, so a failure in their constructor leaves the shown
  // data in place.
  auto stats = std::make_unique<TNylonTubeStats>(m_month);
  m_title->setText(stats->Title());
  m_hint->setText(stats->HintLine());
  const bool sumOnly = m_sumOnly->isChecked();
  try {
    // With no filter source set, an empty filter text is passed.
    stats->Fill(m_filterSource ? m_filterSource() : QString());
  } catch (...) {
    // What was counted before the error is shown; the chart stays.
    m_stats = std::move(stats);
    TNylonTubeStatsGrid::Fill(*m_grid, *m_stats, sumOnly);
    throw;
  }
  m_stats = std::move(stats);
  TNylonTubeStatsGrid::Fill(*m_grid, *m_stats, sumOnly);
  m_chart->Show(*m_stats);
}

QString TNylonTubeStatsPage::ExportTo(const QString &fileName) {
  // Before the first fill this returns an empty text, the same as a success, and shows no message.
  if (!m_stats) return {};
  const QString error = TNylonTubeStatsWorkbook::Save(*m_stats, m_sumOnly->isChecked(), fileName);
  // The error is shown here as well as returned.
  if (!error.isEmpty()) ShowMessage(error, MsgIcon::Error);
  return error;
}

void TNylonTubeStatsPage::ExportExcel() {
  if (!m_stats) return;
  const QString fileName = QFileDialog::getSaveFileName(
      this, kExportExcel, TNylonTubeStatsWorkbook::DefaultFileName(m_month),
      QStringLiteral("Excel (*.xlsx)"));
  // A cancelled dialog gives an empty name and nothing is written.
  if (!fileName.isEmpty()) ExportTo(fileName);
}
