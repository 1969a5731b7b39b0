#include "cards/cardbuilder.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>

#include "cards/erpconfig.h"
#include "cards/textinterner.h"
#include "core/runlog.h"

namespace {

const QString kNoSYarn = QStringLiteral("工艺单的S捻未定义，工艺单号：%s 包纱批号：%s");
const QString kNoZYarn = QStringLiteral("工艺单的Z捻未定义，工艺单号：%s 包纱批号：%s");
const QString kBadJson =
    QStringLiteral("工艺单的参数JSON无效（%s），只读取了列参数，工艺单号：%s 包纱批号：%s");
const QString kBadTwistCode =
    QStringLiteral("工艺单的捻向代码无效：%s=%s，捻向为空，工艺单号：%s 包纱批号：%s");

constexpr std::string_view kParametersPrefix = "parameters";

// The keys of parameters_json that make the card's fields and its yarns.
enum TKey : int {
  // yarn 0
  kP294,
  kP27,
  kP28,
  kP29,
  kP13,
  kP14,
  kP15,
  kP213,
  kP303,
  kP304,
  kP16,
  // yarn 1, in the same order
  kP300,
  kP296,
  kP292,
  kP299,
  kP130,
  kP131,
  kP132,
  kP214,
  kP305,
  kP306,
  kP133,
  // card
  kP302,
  kP32,
  kPName,
  kPUpdatedAt,
  kPOutdated,
  kKeyCount
};
constexpr int kYarnKeyCount = kP300 - kP294;
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "p294", "p27",  "p28",  "p29",  "p13",  "p14",  "p15",    "p213",         "p303",
    "p304", "p16",  "p300", "p296", "p292", "p299", "p130",   "p131",         "p132",
    "p214", "p305", "p306", "p133", "p302", "p32",  "p_name", "p_updated_at", "p_outdated"};
// Offsets of a yarn's keys from its first key (kP294 or kP300).
enum TYarnKey {
  ykTwist,
  yk27,
  yk28,
  yk29,
  yk13,
  yk14,
  ykNylonBatch,
  ykNylonTwist,
  ykRawType,
  ykRawProperty,
  ykFlag
};

// The columns the card's header comes from.
enum TColumn {
  kColId,
  kColNumber,
  kColSpec,
  kColBatchNum,
  kColAuthor,
  kColUpdatedAt,
  kColJson,
  kColumnCount
};
constexpr std::array<std::string_view, kColumnCount> kColumnNames = {
    "id", "number", "spec", "batch_num", "author", "updated_at", "parameters_json"};

// A member's JSON type as far as the typed reads care.
enum class TJsonKind : quint8 { Absent, String, Number, Other };

struct TMember {
  TJsonKind kind = TJsonKind::Absent;
  quint32 slot = 0;  // the parameter it is
  TTextRef ref = TCardArena::kEmpty;
};

// A parameter of the card being built: its definition and its value.
struct TSlot {
  quint32 def;
  TTextRef value;
};

// The interner's channels besides one per definition (kDefChannels + index).
enum TChannel : quint32 { kNormalisedFlags, kDefChannels };

bool parseInt(std::string_view text, qint64 &value) {
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

qint64 toIntOrZero(std::string_view text) {
  qint64 value = 0;
  return parseInt(text, value) ? value : 0;
}

QString toQ(std::string_view text) { return TTechCard::ToQString(text); }

}  // namespace

struct TTechCardBuilder::Impl {
  TTechCardParamDefs &defs;
  const TErpConfig *rawTypes;
  const TErpConfig *rawProperties;
  std::shared_ptr<TCardArena> arena;
  TTextInterner interner;
  // Names of the raw-material codes met so far, stored in the arena once.
  std::vector<std::pair<std::string, TTextRef>> rawTypeNames, rawPropertyNames;
  // The definition lists of the cards built so far, by a hash of the list:
  // cards from one template share one.
  std::unordered_map<quint64, std::vector<const quint32 *>> defLists;

  std::vector<std::string> columns;
  // Per column: its definition (null for parameters*), resolved at the
  // first row so that an empty result stores nothing in db_dict.
  std::vector<const TTechCardParamDef *> columnDefs;
  bool columnDefsResolved = false;
  std::array<int, kColumnCount> columnIndex{};

  simdjson::dom::parser parser;
  std::string json;  // the JSON text with simdjson's padding behind it
  size_t readableAfterValues = 0;
  std::string minified;
  char numberText[32];
  std::vector<TSlot> paramSlots, sortedSlots;
  std::vector<TTextInterner::TRequest> requests;  // by parameter slot
  std::string madeTexts;
  struct TMadeValue {
    quint32 slot;
    size_t start, length;  // in madeTexts
  };
  std::vector<TMadeValue> madeValues;
  std::vector<quint32> defIndexes;
  std::vector<TTextRef> values;
  std::array<TMember, kKeyCount> members{};
  // The key each definition stands for (by definition index; -1 none).
  std::vector<qint8> keyOfDef;
  // Dense rank of each definition's Ord (by definition index), for the
  // counting sort of a card's parameters; redone when definitions are added.
  std::vector<quint32> rankOfDef;
  std::vector<quint32> rankStarts;

  Impl(TTechCardParamDefs &d, const TErpConfig *types, const TErpConfig *properties,
       std::shared_ptr<TCardArena> into)
      : defs(d),
        rawTypes(types),
        rawProperties(properties),
        arena(std::move(into)),
        interner(*arena) {}

  // A parameter whose value is interned with the card's others (addValue),
  // in internValues.
  quint32 addValue(quint32 def, std::string_view text) {
    paramSlots.push_back({def, TCardArena::kEmpty});
    requests.push_back({kDefChannels + def, text, TCardArena::kEmpty});
    return quint32(paramSlots.size() - 1);
  }
  // A value made here (a number's text, an object's JSON), kept in
  // madeTexts until the card's values are interned.
  quint32 addMadeValue(quint32 def, std::string_view text) {
    madeValues.push_back({quint32(paramSlots.size()), madeTexts.size(), text.size()});
    madeTexts.append(text);
    return addValue(def, {});
  }
  void internValues();
  std::string_view textOf(TTextRef ref) const { return arena->Text(ref); }

  void resolveColumns() {
    columnDefs.assign(columns.size(), nullptr);
    for (size_t i = 0; i < columns.size(); ++i)
      if (!std::string_view(columns[i]).starts_with(kParametersPrefix))
        columnDefs[i] = defs.ResolveColumn(columns[i]);
    columnDefsResolved = true;
  }

  int keyOf(int defIndex) {
    const auto index = size_t(defIndex);
    if (index >= keyOfDef.size()) {
      const size_t old = keyOfDef.size();
      keyOfDef.resize(size_t(defs.Count()), -1);
      for (size_t i = old; i < keyOfDef.size(); ++i) {
        const auto *d = defs.At(int(i));
        if (!d->IsJsonMember()) continue;
        const auto it = std::find(kKeyNames.begin(), kKeyNames.end(), d->Key());
        if (it != kKeyNames.end()) keyOfDef[i] = qint8(it - kKeyNames.begin());
      }
    }
    return keyOfDef[index];
  }

  void rankDefinitions();
  void sortByOrd();
  void storeParams(TTechCardParams &params);
  const quint32 *sharedDefList();
  TTextRef rawMaterialName(const TErpConfig *config,
                           std::vector<std::pair<std::string, TTextRef>> &names,
                           std::string_view code);
  TTextRef normalisedFlag(TTextRef raw);

  std::string_view valueText(simdjson::dom::element value, TJsonKind &kind);
  simdjson::error_code readMembers(std::string_view text);
  void readJson(std::string_view text, std::string_view number, std::string_view batch);

  // Typed reads of the interpreted keys (first member of that name).
  std::string_view text(int key, std::string_view fallback = {}) const {
    const TMember &m = members[size_t(key)];
    return m.kind == TJsonKind::String ? textOf(m.ref) : fallback;
  }
  // The member's text when it is a JSON string, else the empty text.
  TTextRef textRef(int key) const {
    const TMember &m = members[size_t(key)];
    return m.kind == TJsonKind::String ? m.ref : TCardArena::kEmpty;
  }
  bool integer(int key, qint64 &value) const {
    const TMember &m = members[size_t(key)];
    return m.kind == TJsonKind::Number && parseInt(textOf(m.ref), value);
  }
  std::string_view anyText(int key) const { return textOf(members[size_t(key)].ref); }

  std::string_view twistOf(int key, std::string_view number, std::string_view batch) const;
  void buildYarn(TTechCard &card, int index);
};

// The text of a member as its generic parameter value: a string unescaped,
// an integer in decimal, a floating-point number in its shortest exact
// form, true/false, null empty, an object or array as its compact JSON text.
std::string_view TTechCardBuilder::Impl::valueText(simdjson::dom::element value, TJsonKind &kind) {
  using simdjson::dom::element_type;
  std::string_view text;
  char *number = numberText;
  kind = TJsonKind::Other;
  switch (value.type()) {
    case element_type::STRING:
      kind = TJsonKind::String;
      text = value.get_string().value_unsafe();
      break;
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: {
      kind = TJsonKind::Number;
      char *end =
          value.type() == element_type::INT64
              ? std::to_chars(number, number + sizeof number, value.get_int64().value_unsafe()).ptr
          : value.type() == element_type::UINT64
              ? std::to_chars(number, number + sizeof number, value.get_uint64().value_unsafe()).ptr
              : std::to_chars(number, number + sizeof number, value.get_double().value_unsafe())
                    .ptr;
      text = std::string_view(number, size_t(end - number));
      break;
    }
    case element_type::BOOL:
      text = value.get_bool().value_unsafe() ? "true" : "false";
      break;
    case element_type::NULL_VALUE:
      break;
    case element_type::OBJECT:
    case element_type::ARRAY:
      minified = simdjson::minify(value);
      text = minified;
      break;
  }
  return text;
}

simdjson::error_code TTechCardBuilder::Impl::readMembers(std::string_view text) {
  // The parser reads up to SIMDJSON_PADDING bytes beyond the text (their
  // values do not matter).
  const char *at = text.data();
  if (readableAfterValues < simdjson::SIMDJSON_PADDING) {
    json.assign(text);
    json.resize(text.size() + simdjson::SIMDJSON_PADDING);
    at = json.data();
  }
  simdjson::dom::element doc;
  if (auto error = parser.parse(at, text.size(), false).get(doc)) return error;
  simdjson::dom::object object;
  if (auto error = doc.get_object().get(object)) return error;
  for (const auto field : object) {
    const int def = defs.ResolveJsonKeyIndex(field.key);
    TMember member;
    const std::string_view value = valueText(field.value, member.kind);
    // Strings stay in the parser's buffer until the next card; the others
    // are made in buffers reused for every value.
    member.slot = member.kind == TJsonKind::String ? addValue(quint32(def), value)
                                                   : addMadeValue(quint32(def), value);
    const int k = keyOf(def);
    if (k >= 0 && members[size_t(k)].kind == TJsonKind::Absent) members[size_t(k)] = member;
  }
  return simdjson::SUCCESS;
}

// A card whose parameters_json is empty, not JSON or not an object keeps
// its column parameters and its defaults; the run log names it.
void TTechCardBuilder::Impl::readJson(std::string_view text, std::string_view number,
                                      std::string_view batch) {
  const size_t columnSlots = paramSlots.size();
  const auto error = text.empty() ? simdjson::EMPTY : readMembers(text);
  if (error == simdjson::SUCCESS) return;
  paramSlots.resize(columnSlots);
  requests.resize(columnSlots);
  std::erase_if(madeValues, [&](const TMadeValue &made) { return made.slot >= columnSlots; });
  members.fill(TMember());
  LogWarning(kBadJson,
             {QString::fromUtf8(simdjson::error_message(error)), toQ(number), toQ(batch)});
}

// Twist codes are text reads converted to an integer (0 when not one);
// a code outside the table gives the empty twist and a warning.
std::string_view TTechCardBuilder::Impl::twistOf(int key, std::string_view number,
                                                 std::string_view batch) const {
  const std::string_view code = text(key, "0");
  bool valid = false;
  const std::string_view twist = TTechCard::TwistText(toIntOrZero(code), &valid);
  if (!valid)
    LogWarning(kBadTwistCode, {toQ(kKeyNames[size_t(key)]), toQ(code), toQ(number), toQ(batch)});
  return twist;
}

// All values of the card at once (TTextInterner::InternAll), then the
// interpreted members take their references.
void TTechCardBuilder::Impl::internValues() {
  for (const TMadeValue &made : madeValues)
    requests[made.slot].text = std::string_view(madeTexts).substr(made.start, made.length);
  interner.InternAll(requests);
  for (size_t i = 0; i < paramSlots.size(); ++i) paramSlots[i].value = requests[i].ref;
  for (TMember &member : members)
    if (member.kind != TJsonKind::Absent) member.ref = paramSlots[member.slot].value;
}

// The twist table's code of a twist text (the empty text for an unknown code).
quint8 twistCode(std::string_view twist) {
  for (quint8 code = 0;; ++code) {
    bool valid = false;
    const std::string_view text = TTechCard::TwistText(code, &valid);
    if (!valid || text == twist) return valid ? code : 3;
  }
}

// A flag (or p29) as read: normalised (兰 -> 蓝, ...), which mostly leaves
// the stored text as it is and so shares it.
TTextRef TTechCardBuilder::Impl::normalisedFlag(TTextRef raw) {
  const std::string_view text = textOf(raw);
  const std::string normal = TTechCard::NormalizeFlagUtf8(text);
  return normal == text ? raw : interner.Intern(kNormalisedFlags, normal);
}

TTextRef TTechCardBuilder::Impl::rawMaterialName(
    const TErpConfig *config, std::vector<std::pair<std::string, TTextRef>> &names,
    std::string_view code) {
  if (!config) return TCardArena::kEmpty;
  for (const auto &[known, name] : names)
    if (known == code) return name;
  const TTextRef name = arena->Add(config->Value(code).toStdString());
  names.emplace_back(code, name);
  return name;
}

void TTechCardBuilder::Impl::buildYarn(TTechCard &card, int index) {
  const int first = index == 0 ? kP294 : kP300;
  const std::string_view number = card.NumberUtf8(), batch = card.BatchNumUtf8();
  std::string_view twist = twistOf(first + ykTwist, number, batch);
  if (card.m_layered && twist == "无") twist = index == 0 ? "S" : "Z";
  const std::string_view wanted = index == 0 ? "S" : "Z";
  if (!card.m_layered && twist != wanted) {
    LogWarning(index == 0 ? kNoSYarn : kNoZYarn, {toQ(number), toQ(batch)});
    return;
  }
  // The yarn's texts are those of its members: shared, not copied.
  auto ref = [&](int key) { return textRef(first + key); };
  TCoveredYarn &yarn = card.m_yarns[index];
  card.m_hasYarn[index] = true;
  yarn.m_arena = arena.get();
  yarn.m_twist = twistCode(twist);
  yarn.m_tubeSpec = card.m_tubeSpec;
  yarn.m_p27 = ref(yk27);
  yarn.m_p28 = ref(yk28);
  yarn.m_p29 = normalisedFlag(ref(yk29));
  yarn.m_savedP29 = yarn.m_p29;
  yarn.m_p13 = ref(yk13);
  yarn.m_p14 = ref(yk14);
  yarn.m_nylonBatch = ref(ykNylonBatch);
  yarn.m_nylonTwist = twistCode(twistOf(first + ykNylonTwist, number, batch));
  yarn.m_rawMaterialType = rawMaterialName(rawTypes, rawTypeNames, textOf(ref(ykRawType)));
  yarn.m_rawMaterialProperty =
      rawMaterialName(rawProperties, rawPropertyNames, textOf(ref(ykRawProperty)));
  yarn.m_savedFlag = normalisedFlag(ref(ykFlag));
  yarn.m_flag = yarn.m_savedFlag;
  yarn.HashLabels();
}

void TTechCardBuilder::Impl::rankDefinitions() {
  std::vector<int> ords;
  for (int i = 0; i < defs.Count(); ++i) ords.push_back(defs.At(i)->Ord);
  std::sort(ords.begin(), ords.end());
  ords.erase(std::unique(ords.begin(), ords.end()), ords.end());
  rankOfDef.resize(size_t(defs.Count()));
  for (int i = 0; i < defs.Count(); ++i)
    rankOfDef[size_t(i)] =
        quint32(std::lower_bound(ords.begin(), ords.end(), defs.At(i)->Ord) - ords.begin());
  rankStarts.assign(ords.size() + 1, 0);
}

// The parameters in ascending Ord of their definitions, equal Ords in the
// order they were made (columns, then members in document order): a counting
// sort over the ranks, linear in the parameters and the distinct Ords.
void TTechCardBuilder::Impl::sortByOrd() {
  if (rankOfDef.size() != size_t(defs.Count())) rankDefinitions();
  std::fill(rankStarts.begin(), rankStarts.end(), 0);
  for (const auto &slot : paramSlots) ++rankStarts[rankOfDef[slot.def] + 1];
  for (size_t r = 1; r < rankStarts.size(); ++r) rankStarts[r] += rankStarts[r - 1];
  sortedSlots.resize(paramSlots.size());
  for (const auto &slot : paramSlots) sortedSlots[rankStarts[rankOfDef[slot.def]]++] = slot;
}

// The card's definition list as one met before when there is one (cards
// made from one template have the same parameters), else stored anew.
const quint32 *TTechCardBuilder::Impl::sharedDefList() {
  const std::string_view bytes(reinterpret_cast<const char *>(defIndexes.data()),
                               defIndexes.size() * sizeof(quint32));
  std::vector<const quint32 *> &same = defLists[TTextInterner::Hash(bytes)];
  for (const quint32 *list : same)
    if (std::equal(defIndexes.begin(), defIndexes.end(), list)) return list;
  same.push_back(arena->AddWords(defIndexes));
  return same.back();
}

void TTechCardBuilder::Impl::storeParams(TTechCardParams &params) {
  sortByOrd();
  defIndexes.clear();
  values.clear();
  for (const TSlot &slot : sortedSlots) {
    defIndexes.push_back(slot.def);
    values.push_back(slot.value);
  }
  params.m_defs = &defs;
  params.m_count = quint32(values.size());
  params.m_defIndexes = sharedDefList();
  params.m_values = arena->AddWords(values);
}

TTechCardBuilder::TTechCardBuilder(TTechCardParamDefs &defs, const TErpConfig *rawMaterialTypes,
                                   const TErpConfig *rawMaterialProperties,
                                   std::shared_ptr<TCardArena> arena)
    : d(std::make_unique<Impl>(defs, rawMaterialTypes, rawMaterialProperties,
                               arena ? std::move(arena) : std::make_shared<TCardArena>())) {}

TTechCardBuilder::~TTechCardBuilder() = default;

void TTechCardBuilder::SetReadableAfterValues(size_t bytes) { d->readableAfterValues = bytes; }

void TTechCardBuilder::SetColumns(const std::vector<std::string> &names) {
  d->columns = names;
  d->columnDefsResolved = false;
  for (size_t c = 0; c < kColumnCount; ++c) {
    const auto it = std::find(names.begin(), names.end(), kColumnNames[c]);
    d->columnIndex[c] = it == names.end() ? -1 : int(it - names.begin());
  }
}

std::unique_ptr<TTechCard> TTechCardBuilder::Build(const std::vector<std::string_view> &values) {
  auto card = std::unique_ptr<TTechCard>(new TTechCard());
  BuildInto(*card, values);
  return card;
}

void TTechCardBuilder::BuildInto(TTechCard &card, const std::vector<std::string_view> &values) {
  Impl &b = *d;
  if (!b.columnDefsResolved) b.resolveColumns();
  b.paramSlots.clear();
  b.requests.clear();
  b.madeTexts.clear();
  b.madeValues.clear();
  b.members.fill(TMember());
  auto column = [&](int c) {
    const int i = b.columnIndex[size_t(c)];
    return i < 0 ? std::string_view() : values[size_t(i)];
  };

  // Column parameters first; the header texts are their values.
  std::array<int, kColumnCount> headerSlot;
  headerSlot.fill(-1);
  for (size_t i = 0; i < values.size(); ++i) {
    if (!b.columnDefs[i]) continue;
    const quint32 slot = b.addValue(quint32(b.columnDefs[i]->Index()), values[i]);
    for (size_t c = 0; c < kColumnCount; ++c)
      if (b.columnIndex[c] == int(i)) headerSlot[c] = int(slot);
  }
  b.readJson(column(kColJson), column(kColNumber), column(kColBatchNum));
  b.internValues();
  std::array<TTextRef, kColumnCount> headerRef{};
  for (size_t c = 0; c < kColumnCount; ++c)
    if (headerSlot[c] >= 0) headerRef[c] = b.paramSlots[size_t(headerSlot[c])].value;

  card.m_arena = b.arena;
  card.m_id = qint32(toIntOrZero(column(kColId)));
  card.m_number = headerRef[kColNumber];
  card.m_spec = headerRef[kColSpec];
  card.m_batchNum = headerRef[kColBatchNum];
  card.m_layered = b.text(kP302, "0") == "1";
  card.m_tubeSpec = b.textRef(kP32);

  b.buildYarn(card, 0);
  b.buildYarn(card, 1);

  // Author and time: a change made through the web service carries the same
  // time in p_updated_at (string or number) as in the updated_at column.
  const std::string_view updatedAtColumn = column(kColUpdatedAt);
  const TJsonKind stampKind = b.members[kPUpdatedAt].kind;
  const bool viaService = (stampKind == TJsonKind::String || stampKind == TJsonKind::Number) &&
                          b.anyText(kPUpdatedAt) == updatedAtColumn;
  qint64 stamp = 0;
  if (viaService) {
    card.m_author = b.textRef(kPName);
    card.m_updatedAt = b.integer(kPUpdatedAt, stamp) ? stamp : toIntOrZero(updatedAtColumn);
  } else {
    card.m_author = headerRef[kColAuthor];
    card.m_updatedAt = toIntOrZero(updatedAtColumn);
  }
  card.m_outdated = b.text(kPOutdated) == "1";

  b.storeParams(card.m_params);
}
