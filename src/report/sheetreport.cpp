/*
 * Provides the layouts of the two plan sheets and reports fed from a TSheetSource. LoadSheetLayout
 * takes the copy kept in the templates table unless the file beside the program is newer or the
 * stored copy is unusable; a layout read from the file is stored again with the file's time.
 * TSheetReport drives TReport with a row cursor, m_line, that the data-source and get-value
 * callbacks share. ForPlan changes the layout before the report is built. ForTubes adds a
 * begin-band callback that sizes each data row. The callbacks point back into the object, so it is
 * built only on the heap and never copied.
 */
#include "report/sheetreport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "core/format.h"
#include "core/runlog.h"
#include "production/reporttemplate.h"

namespace {

const QString kNoTemplate = QStringLiteral("没有打印模板: %s");
const QString kStoredRefused = QStringLiteral("打印模板[%s]的数据库副本不可用（%s），改用文件%s");

// The remark memo keeps its designed height up to this many lines.
constexpr int kPlanNoteLines = 4;

// Returns no layout and leaves why empty when nothing is stored. Only a stored copy that is
// rejected (wrong extension, or a layout that does not parse) sets why, and only then does the
// caller log a warning.
std::optional<TReportLayout> StoredLayout(TReportTemplate &stored, QString *why) {
  if (!stored.HasData()) return std::nullopt;
  if (stored.FExt != kLayoutExtension) {
    *why = QStringLiteral("扩展名 %1").arg(stored.FExt);
    return std::nullopt;
  }
  try {
    return TReportLayout::Load(stored.GetContent());
  } catch (const EReportFormat &e) {
    *why = e.Message();
    return std::nullopt;
  }
}

// The remark memo becomes lines × (4 + font size) high. What lies under it
// in its band (the signature line) moves down by as much, or the remark
// would be written over it.
void GrowPlanNote(TReportLayout &layout, int lines) {
  // Only the first band that contains mmPlanNote is changed. For example, 6 lines in a 13-unit
  // font give 6 × 17 = 102. From a designed height of 68, growth is 34, so the objects below and
  // the band move down and grow by 34.
  for (TReportBand &band : layout.bands) {
    TReportObject *note = band.FindObject(QStringLiteral("mmPlanNote"));
    if (!note) continue;
    const qreal bottom = note->rect.bottom();
    note->rect.setHeight(lines * (4 + note->font.pixelSize));
    // Clamped at 0, so a memo that gets shorter moves nothing and never shrinks the band.
    const qreal growth = qMax<qreal>(0, note->rect.bottom() - bottom);
    for (TReportObject &object : band.objects)
      if (&object != note && object.rect.normalized().top() >= bottom)
        object.rect.translate(0, growth);
    band.height += growth;
    return;
  }
}

}  // namespace

QString TemplateFile(const QString &baseName) {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/template/") + baseName +
         QLatin1Char('.') + kLayoutExtension;
}

QString PlanSheetFile() { return TemplateFile(QStringLiteral("lt_plan")); }
QString TubeSheetFile() { return TemplateFile(QStringLiteral("nylon_tubes_swap")); }

TReportLayout LoadSheetLayout(const QString &templateName, const QString &fileName) {
  TReportTemplate stored(templateName);
  QString why;
  std::optional<TReportLayout> layout = StoredLayout(stored, &why);
  const QFileInfo file(fileName);
  // With no file on disk, the stored copy is used as it is.
  if (!file.exists()) {
    if (layout) return *layout;
    throw EKorvaneError(Format(kNoTemplate, {templateName}));
  }
  const qint64 fileTime = file.lastModified().toSecsSinceEpoch();
  // An equal time also counts as current. After a reload the stored time is the file's time, so an
  // unchanged file is not read again.
  if (layout && stored.FTime >= fileTime) return *layout;
  if (!why.isEmpty()) LogWarning(Format(kStoredRefused, {templateName, why, fileName}));

  QFile input(fileName);
  if (!input.open(QIODevice::ReadOnly))
    throw EReportFormat(QStringLiteral("%1: %2").arg(fileName, input.errorString()));
  const QByteArray content = input.readAll();
  // Parsed before anything is stored, so a broken file throws and the table is left as it was.
  TReportLayout fresh = TReportLayout::FromJson(content);  // a broken file is not stored
  stored.SetContent(content);
  stored.Save(templateName, kLayoutExtension, fileTime);
  return fresh;
}

TSheetReport::TSheetReport(const TSheetSource &sheet, TReportLayout layout)
    : m_sheet(sheet), m_report(std::move(layout)) {
  // The data source only moves m_line: first sets it to 0, next increments it, and eof is reached
  // at DataLines(). Every placeholder is answered for the current m_line.
  m_report.SetDataSource({[this] { m_line = 0; }, [this] { ++m_line; },
                          [this] { return m_line >= m_sheet.DataLines(); }});
  m_report.SetGetValue([this](const QString &name) { return m_sheet.Value(name, m_line); });
}

std::unique_ptr<TSheetReport> TSheetReport::ForPlan(const TPlanSheet &sheet, TReportLayout layout) {
  const int lines = int(sheet.remarkLines.size());
  // Only remarks longer than kPlanNoteLines change the layout.
  if (lines > kPlanNoteLines) GrowPlanNote(layout, lines);
  return std::unique_ptr<TSheetReport>(new TSheetReport(sheet, std::move(layout)));
}

std::unique_ptr<TSheetReport> TSheetReport::ForTubes(const TTubeSheet &sheet,
                                                     TReportLayout layout) {
  std::unique_ptr<TSheetReport> report(new TSheetReport(sheet, std::move(layout)));
  TSheetReport *self = report.get();
  // Captures the heap object and the sheet, so both must outlive the report.
  report->m_report.SetBeginBand([self, &sheet](TReportBand &band, qreal top) {
    // Bands other than master data, and calls once m_line has passed the last line, keep their
    // designed size.
    if (band.type != TBandType::MasterData || self->m_line >= sheet.DataLines()) return;
    LogDebug(Format(QStringLiteral("band top: %d"), {qRound(top)}));
    const qreal height = sheet.LineHeight(self->m_line);
    const bool last = self->m_line == sheet.DataLines() - 1;
    band.height = height;
    // Every object gets the row's height, so cells and frames match the row.
    for (TReportObject &object : band.objects) {
      object.rect.setHeight(height);
      if (object.name != QStringLiteral("mmGap")) continue;
      object.frame.left = object.frame.right = true;
      // mmGap is closed at the bottom only on the last row, so its bottom line appears once, under
      // the final row.
      object.frame.bottom = last;
    }
  });
  return report;
}
