#include "cards/techcards.h"

#include <algorithm>

#include "cards/cardblock.h"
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
// The newest change of a card, and the ERP server's clock.
const QString kNewestUpdate =
    QStringLiteral("select max(updated_at), unix_timestamp() from ct_technology");
// The ERP's integer times are 8 hours behind Unix seconds (UnixToLocalDateTime).
constexpr qint64 kErpTimeBehindUnix = 28800;
// A writer takes its time before it commits, and the ERP's writers may not
// share one clock to the second: a change committed after a load began may
// carry a time a little older than the newest one that load could see.
constexpr qint64 kWriterMarginSeconds = 300;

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

TTechCards::TTechCards()
    : m_defs(std::make_unique<TTechCardParamDefs>()), m_arena(std::make_shared<TCardArena>()) {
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
    : m_defs(std::move(defs)),
      m_columns(columns),
      m_columnList(joinColumns(columns)),
      m_arena(std::make_shared<TCardArena>()) {}

TTechCards::~TTechCards() = default;

std::unique_ptr<TTechCardBuilder> TTechCards::NewBuilder(std::shared_ptr<TCardArena> arena) {
  auto builder = std::make_unique<TTechCardBuilder>(*m_defs, &RawMaterialTypes(),
                                                    &RawMaterialProperties(), std::move(arena));
  builder->SetColumns(m_columns);
  return builder;
}

void TTechCards::Adopt(TTechCard &card, qint64 orderKey) {
  card.m_owner = this;
  card.m_orderKey = orderKey;
  if (m_index.Built()) m_index.AddCard(card);
}

// Pages of 100 rows, each continuing after the last batch number read, so no
// statement transfers the whole table; the list ends in descending batch
// number order. The pages are read on a thread of their own while the cards
// of the previous page are built here, each page's cards in one block, their
// texts in one new arena. The cards go into a new list, so a read that fails
// half-way leaves the old one (and every pointer into it) as it was.
void TTechCards::LoadAll() {
  std::vector<TTechCard *> fresh;
  std::vector<std::unique_ptr<TCardBlock>> blocks;
  std::shared_ptr<TCardArena> arena = std::make_shared<TCardArena>();
  std::optional<qint64> staleFrom;
  if (!m_stop.IsSignalled()) {
    staleFrom = StaleFromNow();
    auto builder = NewBuilder(arena);
    builder->SetReadableAfterValues(TCardPage::kReadableAfter);
    TCardPageReader reader(QStringLiteral("select ") + m_columnList + kPageTail, m_columns.size(),
                           m_stop);
    while (std::unique_ptr<TCardPage> page = reader.Next()) {
      if (page->Rows() > 0) blocks.push_back(std::make_unique<TCardBlock>(size_t(page->Rows())));
      int rows = 0;
      for (; rows < page->Rows() && !m_stop.IsSignalled(); ++rows) {
        TTechCard &card = blocks.back()->New();
        builder->BuildInto(card, page->Row(rows));
        card.m_owner = this;
        card.m_orderKey = -qint64(fresh.size() + 1);
        fresh.push_back(&card);
        if (OnCardLoaded) OnCardLoaded(card);
      }
      if (OnPageLoaded) OnPageLoaded(rows);
      if (page->Rows() == 0 || m_stop.IsSignalled()) break;
    }
  }
  std::reverse(fresh.begin(), fresh.end());
  if (m_stop.IsSignalled()) staleFrom.reset();  // the list may lack cards
  // The index is rebuilt from the new list at the next flag question.
  m_index.Clear();
  m_staleFrom = staleFrom;
  m_cards.swap(fresh);
  m_blocks.swap(blocks);
  m_added.clear();
  m_arena.swap(arena);
  ++m_reloadCount;
  blocks.clear();
  for (const auto &[id, listener] : std::vector(m_reloadListeners)) listener();
}

// Read before the first page on purpose: the newest time among the cards
// read could come from a card changed during the load, later than the change
// of a card whose page had been read before it. A time ahead of the ERP
// server's clock (a writer whose clock runs fast) counts as now: taken as it
// is, it would hide the changes made after it until that time.
qint64 TTechCards::StaleFromNow() {
  auto query = fmDM().NewErpQuery();
  query->SetSQL(kNewestUpdate);
  query->Open();
  const qint64 erpNow = query->AsInt(1) - kErpTimeBehindUnix;
  const qint64 newest = query->IsNull(0) ? erpNow : std::min(query->AsInt(0), erpNow);
  query->Close();
  return newest - kWriterMarginSeconds;
}

int TTechCards::AddReloadListener(std::function<void()> listener) {
  m_reloadListeners.emplace_back(++m_nextListenerId, std::move(listener));
  return m_nextListenerId;
}

void TTechCards::RemoveReloadListener(int id) {
  std::erase_if(m_reloadListeners, [id](const auto &entry) { return entry.first == id; });
}

int TTechCards::AddReloadGuard(std::function<bool()> mayDropChanges) {
  m_reloadGuards.emplace_back(++m_nextListenerId, std::move(mayDropChanges));
  return m_nextListenerId;
}

void TTechCards::RemoveReloadGuard(int id) {
  std::erase_if(m_reloadGuards, [id](const auto &entry) { return entry.first == id; });
}

bool TTechCards::MayReload() const {
  // A guard's question runs an event loop: a copy, so a guard added or
  // removed meanwhile cannot upset the walk (frames are freed only later).
  const auto guards = m_reloadGuards;
  for (const auto &guard : guards)
    if (!guard.second()) return false;
  return true;
}

TTechCard *TTechCards::AddCard(std::unique_ptr<TTechCard> card) {
  Adopt(*card, ++m_appendKey);
  m_cards.push_back(card.get());
  m_added.push_back(std::move(card));
  return m_cards.back();
}

std::vector<std::unique_ptr<TTechCard>> TTechCards::ReadCards(
    const QString &tail, const std::function<void(TTransactionQuery &)> &bind) {
  return ReadCardsInto(nullptr, tail, bind);
}

std::vector<std::unique_ptr<TTechCard>> TTechCards::ReadCardsInto(
    std::shared_ptr<TCardArena> arena, const QString &tail,
    const std::function<void(TTransactionQuery &)> &bind) {
  auto query = fmDM().NewErpQuery();
  query->SetSQL(QStringLiteral("select ") + m_columnList + tail);
  bind(*query);
  query->Open();
  std::vector<std::unique_ptr<TTechCard>> cards;
  if (query->Eof()) return cards;
  const std::unique_ptr<TTechCardBuilder> builder = NewBuilder(std::move(arena));
  TCardRowReader row(m_columns.size());
  for (; !query->Eof(); query->Next()) cards.push_back(builder->Build(row.Read(*query)));
  query->Close();
  return cards;
}

TTechCard *TTechCards::ReadOne(const QString &where,
                               const std::function<void(TTransactionQuery &)> &bind) {
  // A card that joins the list keeps its texts in the list's arena.
  std::vector<std::unique_ptr<TTechCard>> cards = ReadCardsInto(m_arena, where, bind);
  return cards.empty() ? nullptr : AddCard(std::move(cards.front()));
}

TTechCard *TTechCards::FindByBatchNum(const QString &batchNum) {
  const std::string wanted = toUtf8(batchNum);
  for (TTechCard *card : m_cards)
    if (card->BatchNumUtf8() == wanted) return card;
  return ReadOne(kByBatchNumTail, [&](TTransactionQuery &q) { q.SetText("CyNo", batchNum); });
}

TTechCard *TTechCards::FindById(qint32 id) {
  for (TTechCard *card : m_cards)
    if (card->Id() == id) return card;
  return ReadOne(kByIdTail, [&](TTransactionQuery &q) { q.SetInt("tid", id); });
}

void TTechCards::ListBatchNums(TStrings<TTechCard *> &strings, const QString &filter) const {
  const std::string wanted = toUtf8(filter);
  TStringsUpdate update(strings);
  for (TTechCard *card : m_cards)
    if (wanted.empty() || card->BatchNumUtf8().find(wanted) != std::string_view::npos)
      strings.Add(card->BatchNum(), card);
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
