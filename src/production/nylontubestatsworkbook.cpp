#include "production/nylontubestatsworkbook.h"

#include <xlsxwriter.h>

#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#include "production/nylontubestats.h"

namespace {

const QString kSaveFailed = QStringLiteral("无法保存文件“%1”：%2");
const QString kIncomplete =
    QStringLiteral("铝管需求汇总没有读取完整（读取时出错），不能导出Excel，请重新打开该月后再导出");
constexpr lxw_color_t kGrey = 0xA0A0A0;  // days of the neighbour months, as on screen
// Widths in characters of the default font.
constexpr double kLabelWidth = 9;
constexpr double kDayWidth = 8;
constexpr double kWeekWidth = 10;
constexpr double kMonthWidth = 12;
constexpr double kHeaderHeight = 30;  // points: two lines

// The cell formats of the sheet, owned by the workbook.
struct TFormats {
  lxw_format *header;
  lxw_format *headerBold;
  lxw_format *headerGrey;
  lxw_format *number;
  lxw_format *numberBold;
  lxw_format *numberGrey;
  lxw_format *label;
  lxw_format *labelBold;

  explicit TFormats(lxw_workbook *book) {
    header = Header(book);
    headerBold = Header(book);
    format_set_bold(headerBold);
    headerGrey = Header(book);
    format_set_font_color(headerGrey, kGrey);
    number = Number(book);
    numberBold = Number(book);
    format_set_bold(numberBold);
    numberGrey = Number(book);
    format_set_font_color(numberGrey, kGrey);
    label = workbook_add_format(book);
    format_set_align(label, LXW_ALIGN_CENTER);
    labelBold = workbook_add_format(book);
    format_set_align(labelBold, LXW_ALIGN_CENTER);
    format_set_bold(labelBold);
  }
  static lxw_format *Header(lxw_workbook *book) {
    lxw_format *format = workbook_add_format(book);
    format_set_text_wrap(format);
    format_set_align(format, LXW_ALIGN_CENTER);
    format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    return format;
  }
  static lxw_format *Number(lxw_workbook *book) {
    lxw_format *format = workbook_add_format(book);
    format_set_num_format(format, "#,##0");
    return format;
  }
};

// Excel breaks a wrapped cell at LF; a CR would be written as _x000D_.
QByteArray HeaderText(const QString &header) {
  return QString(header).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8();
}

void WriteHeader(lxw_worksheet *sheet, const TNylonTubeStats &stats, const TFormats &f,
                 bool sumOnly) {
  worksheet_set_row(sheet, 0, kHeaderHeight, nullptr);
  lxw_row_col_options hidden = {1, 0, 0};
  const auto &columns = stats.Columns();
  for (size_t c = 0; c < columns.size(); ++c) {
    const TStatsColumn &column = columns[c];
    const lxw_col_t col = lxw_col_t(c);
    lxw_format *format = column.IsTotal()                                          ? f.headerBold
                         : column.Kind == TStatsColumnKind::Day && !column.InMonth ? f.headerGrey
                                                                                   : f.header;
    worksheet_write_string(sheet, 0, col, HeaderText(column.Header).constData(), format);
    switch (column.Kind) {
      case TStatsColumnKind::Label:
        worksheet_set_column(sheet, col, col, kLabelWidth, nullptr);
        break;
      case TStatsColumnKind::Day:
        worksheet_set_column_opt(sheet, col, col, kDayWidth, nullptr, sumOnly ? &hidden : nullptr);
        break;
      case TStatsColumnKind::Week:
        worksheet_set_column(sheet, col, col, kWeekWidth, nullptr);
        break;
      case TStatsColumnKind::Month:
        worksheet_set_column(sheet, col, col, kMonthWidth, nullptr);
        break;
    }
  }
}

void WriteRow(lxw_worksheet *sheet, lxw_row_t r, const TStatsRow &row, bool total,
              const TNylonTubeStats &stats, const TFormats &f) {
  worksheet_write_string(sheet, r, 0, row.Label.toUtf8().constData(),
                         total ? f.labelBold : f.label);
  const auto &columns = stats.Columns();
  for (size_t c = 1; c < columns.size(); ++c) {
    if (!row.Touched[c]) continue;
    const TStatsColumn &column = columns[c];
    lxw_format *format = total || column.IsTotal() ? f.numberBold
                         : !column.InMonth         ? f.numberGrey
                                                   : f.number;
    worksheet_write_number(sheet, r, lxw_col_t(c), double(row.Values[c]), format);
  }
}

// Writes the workbook into path; empty, or the library's reason.
QString WriteWorkbook(const TNylonTubeStats &stats, bool sumOnly, const QString &path) {
  // The library takes UTF-8 names (on Windows it opens them as wide names).
  lxw_workbook *book = workbook_new(path.toUtf8().constData());
  if (!book) return QStringLiteral("out of memory");
  const TFormats formats(book);
  lxw_worksheet *sheet = workbook_add_worksheet(book, "铝管需求汇总");
  WriteHeader(sheet, stats, formats, sumOnly);
  lxw_row_t r = 1;
  for (const TStatsRow &row : stats.Rows()) WriteRow(sheet, r++, row, false, stats, formats);
  WriteRow(sheet, r, stats.Total(), true, stats, formats);
  worksheet_freeze_panes(sheet, 1, 1);
  const lxw_error error = workbook_close(book);  // writes the file and frees the workbook
  return error == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(error));
}

// A new, empty file beside the target, for the library to write; empty
// with the reason in *error when none can be made. QTemporaryFile keeps its
// handle open even after close(), and on Windows that handle keeps every
// other opener out: the name is reserved with it and the handle let go.
QString ReserveTemporaryFile(const QFileInfo &target, QString *error) {
  QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".XXXXXX"));
  if (!reserve.open()) {
    *error = reserve.errorString();
    return {};
  }
  reserve.setAutoRemove(false);
  return reserve.fileName();
}

// Removes the file (if any) when it goes out of scope, unless kept.
struct TRemoveUnlessKept {
  QString fileName;
  bool kept = false;
  ~TRemoveUnlessKept() {
    if (!kept) QFile::remove(fileName);
  }
};

}  // namespace

// The workbook goes into a temporary file beside the target, which replaces
// the target only once the library has closed it without error: a failure
// leaves the target as it was (absent, or the previous export), never empty
// or cut off.
QString TNylonTubeStatsWorkbook::Save(const TNylonTubeStats &stats, bool sumOnly,
                                      const QString &fileName) {
  if (stats.Incomplete()) return kIncomplete;
  QString error;
  TRemoveUnlessKept temporary{ReserveTemporaryFile(QFileInfo(fileName), &error)};
  if (temporary.fileName.isEmpty()) return kSaveFailed.arg(fileName, error);
  const QString written = WriteWorkbook(stats, sumOnly, temporary.fileName);
  if (!written.isEmpty()) return kSaveFailed.arg(fileName, written);
  // A temporary file is its owner's alone; the export is an ordinary file.
  QFile file(temporary.fileName);
  if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ReadGroup | QFileDevice::ReadOther))
    return kSaveFailed.arg(fileName, file.errorString());
  std::error_code renameError;
  // Replaces an existing target in one step; on Windows it fails while the
  // spreadsheet program holds the old file open, and the message says so.
  std::filesystem::rename(std::filesystem::path(temporary.fileName.toStdU16String()),
                          std::filesystem::path(fileName.toStdU16String()), renameError);
  if (renameError) return kSaveFailed.arg(fileName, QString::fromLocal8Bit(renameError.message()));
  temporary.kept = true;
  return {};
}

QString TNylonTubeStatsWorkbook::DefaultFileName(const QDate &month) {
  return month.toString(QStringLiteral("铝管需求汇总_yyyy-MM.xlsx"));
}
