/*
 * Shows a list of "name=value" strings as a two-column, read-only table. SetLines replaces the
 * whole list inside one model reset. data cuts a row's string into name and value only when a cell
 * is asked for, so no line is split ahead of time.
 */
#include "ui/techcards/paramlinesmodel.h"

namespace {

const QChar kNameValueSeparator = QLatin1Char('=');
const QString kNameTitle = QStringLiteral("参数名称");
const QString kValueTitle = QStringLiteral("参数值");

// A line without "=" is all name and an empty value.
QString LinePart(const QString &line, int column) {
  // Only the first "=" splits: "a=b=c" gives name "a" and value "b=c". With no "=", separator is
  // -1, left(-1) returns the whole line, and the value branch returns an empty string.
  const qsizetype separator = line.indexOf(kNameValueSeparator);
  if (column == TParamLinesModel::ColName) return line.left(separator);
  return separator < 0 ? QString() : line.mid(separator + 1);
}

}  // namespace

void TParamLinesModel::SetLines(QStringList lines) {
  beginResetModel();
  m_lines = std::move(lines);
  endResetModel();
}

int TParamLinesModel::rowCount(const QModelIndex &parent) const {
  // A flat table: any valid parent has zero rows and, below, zero columns.
  return parent.isValid() ? 0 : int(m_lines.size());
}

int TParamLinesModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TParamLinesModel::data(const QModelIndex &index, int role) const {
  if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
    return QVariant();
  return LinePart(m_lines[index.row()], index.column());
}

QVariant TParamLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  if (section == ColName) return kNameTitle;
  if (section == ColValue) return kValueTitle;
  return QVariant();
}

// Read only: the lines are shown and searched, never edited.
Qt::ItemFlags TParamLinesModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
