#include "cards/techcards.h"

#include "cards/cardbuilder.h"
#include "cards/cardrows.h"
#include "cards/erpconfig.h"
#include "core/format.h"
#include "data/dm.h"
#include "data/productiondata.h"

namespace {

const QString kSelectNoRows = QStringLiteral("select * from ct_technology where (1=0)");
const QString kPageTail =
    QStringLiteral(" from ct_technology where batch_num > :batch_num order by batch_num limit 100");
const QString kByBatchNumTail = QStringLiteral(" from ct_technology where batch_num = :CyNo");
const QString kByIdTail = QStringLiteral(" from ct_technology where id = :tid");
const QString kDescribeFormat = QStringLiteral("%s %s");
const QString kSkippedColumn = QStringLiteral("parameters");

// A column name as an SQL identifier (back-quoted, inner quotes doubled), so
// that names that are reserved words still select.
QString quoteIdentifier(const QString &name) {
  QString quoted = name;
  quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
  return QLatin1Char('`') + quoted + QLatin1Char('`');
}

QString joinColumns(const std::vector<std::string> &columns) {
  QStringList quoted;
  for (const std::string &column : columns)
    quoted.append(quoteIdentifier(QString::fromStdString(column)));
  return quoted.join(QStringLiteral(", "));
}

std::string toUtf8(const QString &text) { return text.toStdString(); }

}  // namespace

TTechCards::TTechCards() : m_defs(std::make_unique<TTechCardParamDefs>()) {
  m_defs->Load();
  auto query = fmDM().NewErpQuery();
  query->SetSQL(kSelectNoRows);
  query->Open();
  for (int i = 0; i < query->FieldCount(); ++i)
    if (query->FieldName(i) != kSkippedColumn) m_columns.push_back(toUtf8(query->FieldName(i)));
  query->Close();
  m_columnList = joinColumns(m_columns);
}

TTechCards::TTechCards(std::unique_ptr<TTechCardParamDefs> defs,
                       const std::vector<std::string> &columns)
    : m_defs(std::move(defs)), m_columns(columns), m_columnList(joinColumns(columns)) {}

TTechCards::~TTechCards() = default;

std::unique_ptr<TTechCardBuilder> TTechCards::NewBuilder() {
  auto builder =
      std::make_unique<TTechCardBuilder>(*m_defs, &RawMaterialTypes(), &RawMaterialProperties());
  builder->SetColumns(m_columns);
  return builder;
}

void TTechCards::Adopt(TTechCard &card, qint64 orderKey) {
  card.m_owner = this;
  card.m_orderKey = orderKey;
  if (m_index.Built()) m_index.AddCard(card);
}

// Pages of 100 rows, each continuing after the last batch number read, so no
// statement transfers the whole table; each row is inserted at the front, so
// the list ends in descending batch number order. The pages are read on a
// thread of their own while the cards of the previous page are built here.
// The cards go into a new list, so a read that fails half-way leaves the old
// one (and every pointer into it) as it was.
void TTechCards::LoadAll() {
  std::deque<std::unique_ptr<TTechCard>> fresh;
  if (!m_stop.IsSignalled()) {
    auto builder = NewBuilder();
    TCardPageReader reader(QStringLiteral("select ") + m_columnList + kPageTail, m_columns.size(),
                           m_stop);
    qint64 loaded = 0;
    while (std::unique_ptr<TCardPage> page = reader.Next()) {
      int rows = 0;
      for (; rows < page->Rows() && !m_stop.IsSignalled(); ++rows) {
        std::unique_ptr<TTechCard> card = builder->Build(page->Row(rows));
        card->m_owner = this;
        card->m_orderKey = -(++loaded);
        fresh.push_front(std::move(card));
        if (OnCardLoaded) OnCardLoaded(*fresh.front());
      }
      if (OnPageLoaded) OnPageLoaded(rows);
      if (page->Rows() == 0 || m_stop.IsSignalled()) break;
    }
  }
  // The index is rebuilt from the new list at the next flag question.
  m_index.Clear();
  m_cards.swap(fresh);
  ++m_reloadCount;
  fresh.clear();
  for (const auto &[id, listener] : std::vector(m_reloadListeners)) listener();
}

int TTechCards::AddReloadListener(std::function<void()> listener) {
  m_reloadListeners.emplace_back(++m_nextListenerId, std::move(listener));
  return m_nextListenerId;
}

void TTechCards::RemoveReloadListener(int id) {
  std::erase_if(m_reloadListeners, [id](const auto &entry) { return entry.first == id; });
}

TTechCard *TTechCards::AddCard(std::unique_ptr<TTechCard> card) {
  Adopt(*card, ++m_appendKey);
  m_cards.push_back(std::move(card));
  return m_cards.back().get();
}

std::vector<std::unique_ptr<TTechCard>> TTechCards::ReadCards(
    const QString &tail, const std::function<void(TTransactionQuery &)> &bind) {
  auto query = fmDM().NewErpQuery();
  query->SetSQL(QStringLiteral("select ") + m_columnList + tail);
  bind(*query);
  query->Open();
  std::vector<std::unique_ptr<TTechCard>> cards;
  if (query->Eof()) return cards;
  const std::unique_ptr<TTechCardBuilder> builder = NewBuilder();
  TCardRowReader row(m_columns.size());
  for (; !query->Eof(); query->Next()) cards.push_back(builder->Build(row.Read(*query)));
  query->Close();
  return cards;
}

TTechCard *TTechCards::ReadOne(const QString &where,
                               const std::function<void(TTransactionQuery &)> &bind) {
  std::vector<std::unique_ptr<TTechCard>> cards = ReadCards(where, bind);
  return cards.empty() ? nullptr : AddCard(std::move(cards.front()));
}

TTechCard *TTechCards::FindByBatchNum(const QString &batchNum) {
  const std::string wanted = toUtf8(batchNum);
  for (const auto &card : m_cards)
    if (card->BatchNumUtf8() == wanted) return card.get();
  return ReadOne(kByBatchNumTail, [&](TTransactionQuery &q) { q.SetText("CyNo", batchNum); });
}

TTechCard *TTechCards::FindById(qint32 id) {
  for (const auto &card : m_cards)
    if (card->Id() == id) return card.get();
  return ReadOne(kByIdTail, [&](TTransactionQuery &q) { q.SetInt("tid", id); });
}

void TTechCards::ListBatchNums(TStrings<TTechCard *> &strings, const QString &filter) const {
  const std::string wanted = toUtf8(filter);
  TStringsUpdate update(strings);
  for (const auto &card : m_cards)
    if (wanted.empty() || card->BatchNumUtf8().find(wanted) != std::string_view::npos)
      strings.Add(card->BatchNum(), card.get());
}

TFlagLabelIndex &TTechCards::Index() {
  if (!m_index.Built()) m_index.Build(m_cards);
  return m_index;
}

void TTechCards::ListYarnsByFlagLabel(const QString &flagLabel, TStrings<TCoveredYarn *> &strings,
                                      const TDescribe &describe) {
  TStringsUpdate update(strings);
  strings.Clear();
  for (TCoveredYarn *yarn : Index().YarnsOfLabel(toUtf8(flagLabel))) {
    const QString text =
        describe ? describe(yarn) : Format(kDescribeFormat, {yarn->Name(), yarn->UpdatedText()});
    strings.Add(text, yarn);
  }
}

TCoveredYarn *TTechCards::FindLatestSameFullLabelWithFlag(const TCoveredYarn *yarn) {
  return yarn ? Index().LatestSameFullLabelWithFlag(*yarn) : nullptr;
}

bool TTechCards::FlagLabelUsed(const QString &flag, const QString &tubeSpec) {
  return Index().Used(toUtf8(TTechCard::FormatFlagLabel(flag, tubeSpec)));
}

bool TTechCards::FlagLabelConflict(const QString &flagLabel) {
  return Index().Conflict(toUtf8(flagLabel));
}

bool TTechCards::FlagLabelUsedWithOtherSpec(const QString &flagLabel, const QString &twistSpec) {
  return Index().UsedWithOtherSpec(toUtf8(flagLabel), toUtf8(twistSpec));
}

void TTechCards::ListConflictingLabels(TStrings<> &strings) {
  TStringsUpdate update(strings);
  strings.Clear();
  for (const std::string &label : Index().ConflictingLabels())
    strings.Add(QString::fromStdString(label));
}

int TTechCards::CountConflictingLabels() { return Index().ConflictingLabelCount(); }

void TTechCards::BeforeYarnChange(TCoveredYarn &yarn) {
  if (m_index.Built()) m_index.RemoveYarn(yarn);
}

void TTechCards::AfterYarnChange(TCoveredYarn &yarn) {
  if (m_index.Built()) m_index.AddYarn(yarn);
}

void TTechCards::BeforeCardChange(TTechCard &card) {
  for (int i = 0; i < 2; ++i)
    if (card.HasYarn(i)) BeforeYarnChange(*card.Yarn(i));
}

void TTechCards::AfterCardChange(TTechCard &card) {
  for (int i = 0; i < 2; ++i)
    if (card.HasYarn(i)) AfterYarnChange(*card.Yarn(i));
}

TTechCards &TechCards() {
  static std::unique_ptr<TTechCards> instance;
  return ProductionInstance(instance, [] { return std::make_unique<TTechCards>(); });
}
