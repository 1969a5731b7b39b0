#include "ui/techcards/techcardlistmodel.h"

#include "cards/techcards.h"

namespace {

// Collects the lines ListBatchNums hands out; the card pointer is read at
// once (id and position) and not kept.
template <class TLine>
class TSnapshotSink : public TStrings<TTechCard *> {
 public:
  explicit TSnapshotSink(std::vector<TLine> &lines) : m_lines(lines) {}
  void Clear() override { m_lines.clear(); }
  void Add(const QString &text, TTechCard *card) override {
    m_lines.push_back({text, card ? card->Id() : 0, int(m_lines.size())});
  }

 private:
  std::vector<TLine> &m_lines;
};

}  // namespace

void TTechCardListModel::Fill(const TTechCards &cards) {
  beginResetModel();
  m_lines.clear();
  m_lines.reserve(size_t(cards.Count()));
  TSnapshotSink<Line> sink(m_lines);
  cards.ListBatchNums(sink, QString());
  m_reloadCount = cards.ReloadCount();
  endResetModel();
}

void TTechCardListModel::Clear() {
  beginResetModel();
  m_lines.clear();
  m_lines.shrink_to_fit();
  endResetModel();
}

int TTechCardListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant TTechCardListModel::data(const QModelIndex &index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const Line &line = m_lines[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return line.batchNum;
    case Qt::UserRole:
      return line.id;
    default:
      return {};
  }
}

QString TTechCardListModel::BatchNum(int row) const {
  return row >= 0 && row < int(m_lines.size()) ? m_lines[size_t(row)].batchNum : QString();
}

int TTechCardListModel::RowOfBatchNum(const QString &batchNum) const {
  for (size_t row = 0; row < m_lines.size(); ++row)
    if (m_lines[row].batchNum == batchNum) return int(row);
  return -1;
}

TTechCard *TTechCardListModel::CardAt(const TTechCards &cards, int row) const {
  if (row < 0 || row >= int(m_lines.size())) return nullptr;
  const Line &line = m_lines[size_t(row)];
  if (cards.ReloadCount() == m_reloadCount && line.position < cards.Count()) {
    TTechCard *card = cards.At(line.position);
    if (card->Id() == line.id) return card;
  }
  // The list was replaced since the snapshot: look the id up (never in the
  // ERP, which would grow the list behind the snapshot's back).
  for (int i = 0; i < cards.Count(); ++i)
    if (cards.At(i)->Id() == line.id) return cards.At(i);
  return nullptr;
}
