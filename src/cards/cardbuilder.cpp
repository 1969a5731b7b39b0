#include "cards/cardbuilder.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "cards/erpconfig.h"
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
  quint32 offset = 0;
  quint32 length = 0;
};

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

  std::vector<std::string> columns;
  // Per column: its definition (null for parameters*), resolved at the
  // first row so that an empty result stores nothing in db_dict.
  std::vector<const TTechCardParamDef *> columnDefs;
  bool columnDefsResolved = false;
  std::array<int, kColumnCount> columnIndex{};

  simdjson::dom::parser parser;
  std::string json;     // the JSON text with simdjson's padding behind it
  std::string scratch;  // the card's texts while it is built
  std::string minified;
  std::vector<TTechCardParams::Slot> paramSlots;
  std::array<TMember, kKeyCount> members{};
  // The key each definition stands for (by definition index; -1 none).
  std::vector<qint8> keyOfDef;
  // Dense rank of each definition's Ord (by definition index), for the
  // counting sort of a card's parameters; redone when definitions are added.
  std::vector<quint32> rankOfDef;
  std::vector<quint32> rankStarts;

  Impl(TTechCardParamDefs &d, const TErpConfig *types, const TErpConfig *properties)
      : defs(d), rawTypes(types), rawProperties(properties) {}

  quint32 append(std::string_view text) {
    const auto offset = quint32(scratch.size());
    scratch.append(text);
    return offset;
  }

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
  void sortByOrd(std::vector<TTechCardParams::Slot> &sorted);

  void valueText(simdjson::dom::element value, TJsonKind &kind, quint32 &offset, quint32 &length);
  simdjson::error_code readMembers(std::string_view text);
  void readJson(std::string_view text, std::string_view number, std::string_view batch);

  // Typed reads of the interpreted keys (first member of that name).
  std::string_view text(int key, std::string_view fallback = {}) const {
    const TMember &m = members[size_t(key)];
    return m.kind == TJsonKind::String ? std::string_view(scratch).substr(m.offset, m.length)
                                       : fallback;
  }
  bool integer(int key, qint64 &value) const {
    const TMember &m = members[size_t(key)];
    return m.kind == TJsonKind::Number &&
           parseInt(std::string_view(scratch).substr(m.offset, m.length), value);
  }
  std::string_view anyText(int key) const {
    const TMember &m = members[size_t(key)];
    return std::string_view(scratch).substr(m.offset, m.length);
  }

  std::string_view twistOf(int key, std::string_view number, std::string_view batch) const;
  void buildYarn(TTechCard &card, int index) const;
};

// The text of a member as its generic parameter value: a string unescaped,
// an integer in decimal, a floating-point number in its shortest exact
// form, true/false, null empty, an object or array as its compact JSON text.
void TTechCardBuilder::Impl::valueText(simdjson::dom::element value, TJsonKind &kind,
                                       quint32 &offset, quint32 &length) {
  using simdjson::dom::element_type;
  std::string_view text;
  char number[32];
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
  offset = append(text);
  length = quint32(text.size());
}

simdjson::error_code TTechCardBuilder::Impl::readMembers(std::string_view text) {
  // The parser reads up to SIMDJSON_PADDING bytes beyond the text.
  json.assign(text);
  json.resize(text.size() + simdjson::SIMDJSON_PADDING);
  simdjson::dom::element doc;
  if (auto error = parser.parse(json.data(), text.size(), false).get(doc)) return error;
  simdjson::dom::object object;
  if (auto error = doc.get_object().get(object)) return error;
  for (const auto field : object) {
    const int def = defs.ResolveJsonKeyIndex(field.key);
    TMember member;
    valueText(field.value, member.kind, member.offset, member.length);
    paramSlots.push_back({quint32(def), member.offset, member.length});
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
  const size_t columnBytes = scratch.size();
  const auto error = text.empty() ? simdjson::EMPTY : readMembers(text);
  if (error == simdjson::SUCCESS) return;
  paramSlots.resize(columnSlots);
  scratch.resize(columnBytes);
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

void TTechCardBuilder::Impl::buildYarn(TTechCard &card, int index) const {
  const int first = index == 0 ? kP294 : kP300;
  const std::string_view number = card.m_number, batch = card.m_batchNum;
  std::string_view twist = twistOf(first + ykTwist, number, batch);
  if (card.m_layered && twist == "无") twist = index == 0 ? "S" : "Z";
  const std::string_view wanted = index == 0 ? "S" : "Z";
  if (!card.m_layered && twist != wanted) {
    LogWarning(index == 0 ? kNoSYarn : kNoZYarn, {toQ(number), toQ(batch)});
    return;
  }
  // Views into the card's arena: same offsets as in the scratch buffer.
  auto view = [&](int key) {
    const TMember &m = members[size_t(first + key)];
    if (m.kind != TJsonKind::String) return std::string_view();
    return std::string_view(card.m_arena.get() + m.offset, m.length);
  };
  auto yarn = std::unique_ptr<TCoveredYarn>(new TCoveredYarn(&card, index));
  yarn->m_twist = twist;
  yarn->m_tubeSpec = card.m_tubeSpec;
  yarn->m_p27 = view(yk27);
  yarn->m_p28 = view(yk28);
  yarn->m_p29 = TTechCard::NormalizeFlagUtf8(view(yk29));
  yarn->m_savedP29 = yarn->m_p29;
  yarn->m_p13 = view(yk13);
  yarn->m_p14 = view(yk14);
  yarn->m_nylonBatch = view(ykNylonBatch);
  yarn->m_nylonTwist = twistOf(first + ykNylonTwist, number, batch);
  if (rawTypes) yarn->m_rawMaterialType = rawTypes->Value(view(ykRawType));
  if (rawProperties) yarn->m_rawMaterialProperty = rawProperties->Value(view(ykRawProperty));
  yarn->m_savedFlag = TTechCard::NormalizeFlagUtf8(view(ykFlag));
  yarn->m_flag = yarn->m_savedFlag;
  yarn->HashLabels();
  card.m_yarns[index] = std::move(yarn);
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
void TTechCardBuilder::Impl::sortByOrd(std::vector<TTechCardParams::Slot> &sorted) {
  if (rankOfDef.size() != size_t(defs.Count())) rankDefinitions();
  std::fill(rankStarts.begin(), rankStarts.end(), 0);
  for (const auto &slot : paramSlots) ++rankStarts[rankOfDef[slot.def] + 1];
  for (size_t r = 1; r < rankStarts.size(); ++r) rankStarts[r] += rankStarts[r - 1];
  sorted.resize(paramSlots.size());
  for (const auto &slot : paramSlots) sorted[rankStarts[rankOfDef[slot.def]]++] = slot;
}

TTechCardBuilder::TTechCardBuilder(TTechCardParamDefs &defs, const TErpConfig *rawMaterialTypes,
                                   const TErpConfig *rawMaterialProperties)
    : d(std::make_unique<Impl>(defs, rawMaterialTypes, rawMaterialProperties)) {}

TTechCardBuilder::~TTechCardBuilder() = default;

void TTechCardBuilder::SetColumns(const std::vector<std::string> &names) {
  d->columns = names;
  d->columnDefsResolved = false;
  for (size_t c = 0; c < kColumnCount; ++c) {
    const auto it = std::find(names.begin(), names.end(), kColumnNames[c]);
    d->columnIndex[c] = it == names.end() ? -1 : int(it - names.begin());
  }
}

std::unique_ptr<TTechCard> TTechCardBuilder::Build(const std::vector<std::string_view> &values) {
  Impl &b = *d;
  if (!b.columnDefsResolved) b.resolveColumns();
  b.scratch.clear();
  b.paramSlots.clear();
  b.members.fill(TMember());
  auto column = [&](int c) {
    const int i = b.columnIndex[size_t(c)];
    return i < 0 ? std::string_view() : values[size_t(i)];
  };

  // Column parameters first; the header texts are views of their values.
  std::array<quint32, kColumnCount> headerOffset{};
  for (size_t i = 0; i < values.size(); ++i) {
    if (!b.columnDefs[i]) continue;
    const quint32 offset = b.append(values[i]);
    b.paramSlots.push_back({quint32(b.columnDefs[i]->Index()), offset, quint32(values[i].size())});
    for (size_t c = 0; c < kColumnCount; ++c)
      if (b.columnIndex[c] == int(i)) headerOffset[c] = offset;
  }
  b.readJson(column(kColJson), column(kColNumber), column(kColBatchNum));

  auto card = std::unique_ptr<TTechCard>(new TTechCard());
  // The card's one allocation for all its texts.
  card->m_arena = std::make_unique_for_overwrite<char[]>(std::max<size_t>(b.scratch.size(), 1));
  std::copy(b.scratch.begin(), b.scratch.end(), card->m_arena.get());
  auto header = [&](int c) {
    return std::string_view(card->m_arena.get() + headerOffset[size_t(c)], column(c).size());
  };
  card->m_id = qint32(toIntOrZero(column(kColId)));
  card->m_number = header(kColNumber);
  card->m_spec = header(kColSpec);
  card->m_batchNum = header(kColBatchNum);
  card->m_layered = b.text(kP302, "0") == "1";
  if (b.members[kP32].kind == TJsonKind::String)
    card->m_tubeSpec =
        std::string_view(card->m_arena.get() + b.members[kP32].offset, b.members[kP32].length);

  b.buildYarn(*card, 0);
  b.buildYarn(*card, 1);

  // Author and time: a change made through the web service carries the same
  // time in p_updated_at (string or number) as in the updated_at column.
  const std::string_view updatedAtColumn = column(kColUpdatedAt);
  const TJsonKind stampKind = b.members[kPUpdatedAt].kind;
  const bool viaService = (stampKind == TJsonKind::String || stampKind == TJsonKind::Number) &&
                          b.anyText(kPUpdatedAt) == updatedAtColumn;
  qint64 stamp = 0;
  if (viaService) {
    card->m_author = std::string(b.text(kPName));
    card->m_updatedAt = b.integer(kPUpdatedAt, stamp) ? stamp : toIntOrZero(updatedAtColumn);
  } else {
    card->m_author = std::string(column(kColAuthor));
    card->m_updatedAt = toIntOrZero(updatedAtColumn);
  }
  card->m_outdated = b.text(kPOutdated) == "1";

  card->m_params.m_defs = &b.defs;
  b.sortByOrd(card->m_params.m_slots);
  return card;
}
