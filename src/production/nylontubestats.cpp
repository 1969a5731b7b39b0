/*
 * Computes one month's tube demand of the covering machines. The constructor fixes the
 * Monday-aligned range and lays out the columns. Fill streams ERP plan details through
 * TFillLookups into Add. Add sums each detail into its label row and the total row, in the day and
 * week columns and, for days of the month, the month column. Rows stay sorted by LabelLess and are
 * reached through a label-to-index hash that RowOf rebuilds on every insert. Series and
 * AxisMaximum read the finished rows for the chart.
 */
#include "production/nylontubestats.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "cards/techcards.h"
#include "core/runlog.h"
#include "core/utilities.h"
#include "data/dm.h"
#include "data/transactionquery.h"
#include "production/bfplanfilter.h"
#include "production/machines.h"

namespace {

// Start plans and advance material preparations (is_need_stock = 2) of the
// plan days in [d0, d1).
const QString kSelectDetails = QStringLiteral(
    "select p.`date_time`, d.plan_action_technology_id, concat('BF', m.number), d.id "
    "from ct_plan p join ct_plan_detail d on ((d.plan_id=p.id) and (d.is_need_stock=2)) "
    "join ct_machine m on m.id = d.machine_id "
    "where (p.`date_time` >= :d0) and (p.`date_time` < :d1)");
const QString kMachineMissing = QStringLiteral("plan_detail_ID=%d, 编号为%s的包覆机没找到！");
const QString kCardMissing =
    QStringLiteral("plan_detail_ID=%d, id=%d的工艺单没找到！计划日期：%s, 机台号：%s");
const QString kTotalLabel = QStringLiteral("合计");

// Chart colours of the data rows, by row number mod 6.
constexpr std::array<TRgb, 6> kSeriesColours = {
    {{128, 128, 0}, {128, 0, 128}, {0, 128, 128}, {64, 64, 128}, {64, 128, 64}, {128, 64, 64}}};
// Markers of data rows 1, 2, 3, … in turn.
const char *const kMarkers[] = {"cross", "diagonalCross", "star", "triangle", "diamond", "circle"};
constexpr qint64 kAxisFixedMaximum = 50000;
constexpr qint64 kAxisStep = 10000;

// Each distinct machine number and card id of one fill is resolved once:
// the card list is indexed by id on the first look-up (FindById walks the
// whole list), and a card the list lacks is read from the ERP at most once.
class TFillLookups {
 public:
  TBFMachine *Machine(const QString &number) {
    auto it = m_machines.constFind(number);
    // A null result is cached too, so an unknown number is searched once per fill; Fill still logs
    // each of its details.
    if (it == m_machines.cend()) it = m_machines.insert(number, BFMachines().FindByNum(number));
    return *it;
  }
  TTechCard *Card(qint32 id) {
    auto it = m_cards.constFind(id);
    // Null is cached as well, so a missing id goes through Find only once.
    if (it == m_cards.cend()) it = m_cards.insert(id, Find(id));
    return *it;
  }
  // The tube kind label of a card, made once per card.
  const QString &Label(const TTechCard &card) {
    auto it = m_labels.constFind(&card);
    if (it == m_labels.cend())
      it = m_labels.insert(&card, TNylonTubeStats::TubeLabel(card.TubeSpec()));
    return *it;
  }

 private:
  using TIdCard = std::pair<qint32, TTechCard *>;

  TTechCard *Find(qint32 id) {
    // The index is built on the first card look-up and never refreshed, so a card appended to the
    // list later is reached only through FindById below.
    if (m_index.empty()) IndexCards();
    const auto it =
        std::lower_bound(m_index.cbegin(), m_index.cend(), TIdCard{id, nullptr},
                         [](const TIdCard &a, const TIdCard &b) { return a.first < b.first; });
    if (it != m_index.cend() && it->first == id) return it->second;
    return TechCards().FindById(id);
  }
  // A sorted array: one pass and one sort over tens of thousands of cards.
  void IndexCards() {
    const TTechCards &cards = TechCards();
    m_index.reserve(size_t(cards.Count()));
    for (int i = 0; i < cards.Count(); ++i) m_index.emplace_back(cards.At(i)->Id(), cards.At(i));
    // Stable: the first card of an id in list order wins, as in FindById.
    std::stable_sort(m_index.begin(), m_index.end(),
                     [](const TIdCard &a, const TIdCard &b) { return a.first < b.first; });
  }

  QHash<QString, TBFMachine *> m_machines;
  QHash<qint32, TTechCard *> m_cards;
  QHash<const TTechCard *, QString> m_labels;
  std::vector<TIdCard> m_index;
};

bool WholeNumber(const QString &text, qint64 &value) {
  bool ok = false;
  // On failure value is 0 and ok false, so a label such as "8管" is never taken as a number.
  value = text.toLongLong(&ok);
  return ok;
}

}  // namespace

QString TStatsRow::Text(int column) const {
  // A touched cell whose sum is 0 shows "0"; only untouched cells are blank.
  return Touched[size_t(column)] ? FormatThousands(Values[size_t(column)]) : QString();
}

TNylonTubeStats::TNylonTubeStats(const QDate &month) : m_month(month.year(), month.month(), 1) {
  // dayOfWeek runs from 1 (Monday) to 7. When the first is a Wednesday (3), d0 lies 2 days
  // earlier, on the Monday.
  m_d0 = m_month.addDays(1 - m_month.dayOfWeek());
  const QDate next = m_month.addMonths(1);
  // (8 - dayOfWeek) % 7 is the distance to the next Monday: 0 when the next month's first is a
  // Monday, 1 for a Sunday (7), 6 for a Tuesday (2).
  m_d1 = next.addDays((8 - next.dayOfWeek()) % 7);
  Layout();
  // Created after Layout, so NewRow sizes its vectors to the final column count.
  m_total = NewRow(kTotalLabel);
}

void TNylonTubeStats::Layout() {
  m_columns.push_back({TStatsColumnKind::Label, QStringLiteral("铝管\r\n规格"), {}, false});
  int week = 0;
  for (QDate day = m_d0; day < m_d1; day = day.addDays(1)) {
    const bool inMonth = day.month() == m_month.month();
    m_columns.push_back(
        {TStatsColumnKind::Day,
         day.toString(QStringLiteral("dd日")) + QStringLiteral("\r\n") + WeekdayName(day), day,
         inMonth});
    // d1 is a Monday, so the last day laid out is a Sunday and every day column is followed by its
    // week column.
    if (day.dayOfWeek() == Qt::Sunday)
      m_columns.push_back(
          {TStatsColumnKind::Week, QStringLiteral("第%1周\r\n合计").arg(++week), {}, false});
  }
  m_columns.push_back({TStatsColumnKind::Month, QStringLiteral("全月合计"), {}, false});
}

TStatsRow TNylonTubeStats::NewRow(const QString &label) const {
  TStatsRow row;
  row.Label = label;
  row.Values.assign(m_columns.size(), 0);
  row.Touched.assign(m_columns.size(), false);
  return row;
}

QString TNylonTubeStats::Title() const {
  return m_month.toString(QStringLiteral("yyyy年MM月铝管需求汇总"));
}

QString TNylonTubeStats::AxisTitle() const {
  return m_month.toString(QStringLiteral("yyyy年MM月"));
}

QString TNylonTubeStats::HintLine() const {
  QString hint = QStringLiteral("提示：");
  if (const qint64 before = m_d0.daysTo(m_month); before > 0)
    hint += QStringLiteral("第一周的合计数包含了上月末%1天的数据；").arg(before);
  if (const qint64 after = m_month.addMonths(1).daysTo(m_d1); after > 0)
    hint += QStringLiteral("最后一周的合计数包含了下月首%1天的数据；").arg(after);
  return hint + QStringLiteral("全月合计数只包含1日到%1日的数据").arg(DaysInMonth());
}

int TNylonTubeStats::DayColumn(const QDate &day) const {
  const int k = int(m_d0.daysTo(day));
  // Each full week before the day adds one week column, and 1 more is for the label column. For k
  // = 8, the second Tuesday, this gives 8 + 1 + 1 = 10: days at 1 to 7, the week at 8, then 9 and
  // 10.
  return k + k / 7 + 1;
}

int TNylonTubeStats::WeekColumn(const QDate &day) const {
  // Steps forward to that week's Sunday (7 - dayOfWeek) and then one more. For the Tuesday at
  // column 10 this gives 10 + 6 = 16, after Sunday at 15.
  return DayColumn(day) + 8 - day.dayOfWeek();
}

void TNylonTubeStats::Fill(const QString &deptFilter) {
  m_incomplete = true;  // until the last row has been counted
  TDeptFilter filter;
  filter.Set(deptFilter);
  TFillLookups lookups;
  auto query = fmDM().NewErpQuery();
  query->SetSQL(kSelectDetails);
  query->SetDateTime("d0", m_d0.startOfDay());
  query->SetDateTime("d1", m_d1.startOfDay());
  query->Open();
  for (; !query->Eof(); query->Next()) {
    const qint32 detailId = qint32(query->AsInt(3));
    const QString machineNum = query->AsString(2);
    // Machine and card are both resolved before the department filter, so missing ones are logged
    // even for details the filter would hide.
    const TBFMachine *machine = lookups.Machine(machineNum);
    if (!machine) {
      LogError(kMachineMissing, {detailId, machineNum});
      continue;
    }
    const qint32 cardId = qint32(query->AsInt(1));
    const QDate day = query->AsDate(0);
    const TTechCard *card = lookups.Card(cardId);
    if (!card) {
      LogError(kCardMissing,
               {detailId, cardId, day.toString(QStringLiteral("yyyy-MM-dd")), machineNum});
      continue;
    }
    if (!filter.Visible(machine)) continue;
    Add(lookups.Label(*card), day, machine->Spindles);
  }
  m_incomplete = false;
}

void TNylonTubeStats::Add(const QString &label, const QDate &day, qint64 n) {
  // Fill's query already bounds the days; this guard keeps other callers from indexing outside the
  // columns.
  if (day < m_d0 || day >= m_d1) return;
  TStatsRow &row = RowOf(label);
  for (const int column : {DayColumn(day), WeekColumn(day)}) {
    AddTo(row, column, n);
    AddTo(m_total, column, n);
  }
  if (day.year() == m_month.year() && day.month() == m_month.month()) {
    AddTo(row, MonthColumn(), n);
    AddTo(m_total, MonthColumn(), n);
  }
}

void TNylonTubeStats::AddTo(TStatsRow &row, int column, qint64 n) {
  row.Values[size_t(column)] += n;
  row.Touched[size_t(column)] = true;
}

// A known label is found by hash; a new one is placed by a linear walk (a
// month has a handful of tube kinds), after which the row numbers move.
TStatsRow &TNylonTubeStats::RowOf(const QString &label) {
  if (const auto known = m_rowIndex.constFind(label); known != m_rowIndex.cend())
    return m_rows[*known];
  auto it = m_rows.begin();
  while (it != m_rows.end() && LabelLess(it->Label, label)) ++it;
  // Insertion shifts every later row, so the whole label index is rebuilt. The returned reference
  // stays valid only until the next new label is inserted.
  it = m_rows.insert(it, NewRow(label));
  const size_t placed = size_t(it - m_rows.begin());
  m_rowIndex.clear();
  for (size_t r = 0; r < m_rows.size(); ++r) m_rowIndex.insert(m_rows[r].Label, r);
  return m_rows[placed];
}

bool TNylonTubeStats::LabelLess(const QString &a, const QString &b) {
  qint64 x = 0;
  qint64 y = 0;
  if (WholeNumber(a, x) && WholeNumber(b, y)) return x < y;
  const QByteArray ua = a.toUtf8();
  const QByteArray ub = b.toUtf8();
  // Bytes compare as unsigned, so at the first differing position a non-ASCII UTF-8 byte sorts
  // after any ASCII one.
  return std::lexicographical_compare(ua.cbegin(), ua.cend(), ub.cbegin(), ub.cend(),
                                      [](char l, char r) { return uchar(l) < uchar(r); });
}

std::vector<TStatsSeries> TNylonTubeStats::Series() const {
  std::vector<TStatsSeries> series;
  auto add = [&](const TStatsRow &row, int number, bool total) {
    TStatsSeries line;
    line.Title = row.Label;
    line.Total = total;
    // number is 1-based: row 1 takes colour index 1 and marker "cross", and row 6 takes colour
    // index 0 and "circle". The total passes a number, but black and "square" override it.
    line.Colour = total ? TRgb{0, 0, 0} : SeriesColour(number);
    line.Marker = total ? QStringLiteral("square") : SeriesMarker(number);
    for (size_t c = 0; c < m_columns.size(); ++c)
      if (m_columns[c].InMonth)
        line.Points.append(QPointF(m_columns[c].Day.day(), double(row.Values[c])));
    series.push_back(std::move(line));
  };
  for (size_t r = 0; r < m_rows.size(); ++r) add(m_rows[r], int(r) + 1, false);
  add(m_total, int(m_rows.size()) + 1, true);
  return series;
}

qint64 TNylonTubeStats::AxisMaximum() const {
  // The total row holds the largest day value of every row.
  qint64 largest = 0;
  for (size_t c = 0; c < m_columns.size(); ++c)
    if (m_columns[c].InMonth) largest = std::max(largest, m_total.Values[c]);
  if (largest <= kAxisFixedMaximum) return kAxisFixedMaximum;
  // Rounds up to a multiple of 10000: 52345 gives (52345 + 9999) / 10000 = 6, so 60000; a value of
  // exactly 60000 stays 60000.
  return (largest + kAxisStep - 1) / kAxisStep * kAxisStep;
}

QDate TNylonTubeStats::PrevMonth(const QDate &m) {
  // The day before the first is the last day of the previous month, and that month's first is
  // returned.
  const QDate day = QDate(m.year(), m.month(), 1).addDays(-1);
  return QDate(day.year(), day.month(), 1);
}

QDate TNylonTubeStats::NextMonth(const QDate &m) {
  // 31 days after any first lands in the next month, on its 1st to 4th, and that month's first is
  // returned.
  const QDate day = QDate(m.year(), m.month(), 1).addDays(31);
  return QDate(day.year(), day.month(), 1);
}

QString TNylonTubeStats::PointHint(double day, const QString &title, double tubes) {
  return QStringLiteral("%1日 %2 %3支")
      .arg(FormatThousands(qRound64(day)), 6)
      .arg(title, FormatThousands(qRound64(tubes)));
}

TRgb TNylonTubeStats::SeriesColour(int row) { return kSeriesColours[size_t(row % 6)]; }

QString TNylonTubeStats::SeriesMarker(int row) {
  // Markers cycle from "cross" for row 1, so row must be at least 1.
  return QString::fromLatin1(kMarkers[size_t((row - 1) % 6)]);
}
