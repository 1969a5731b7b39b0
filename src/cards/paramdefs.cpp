#include "cards/paramdefs.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "cards/techcardexception.h"
#include "core/format.h"
#include "data/dm.h"
#include "data/serialisedunit.h"

namespace {

const QString kUnknownType = QStringLiteral("未知的参数类型：%s");
const QString kDefaultTypeName = QStringLiteral("文字");
const QString kJsonFieldPrefix = QStringLiteral("parameters_json.");
const QString kYarn0Tag = QStringLiteral("<X>");
const QString kYarn1Tag = QStringLiteral("<Y>");
const QString kYarn0Ordinary = QStringLiteral("S捻包纱");
const QString kYarn1Ordinary = QStringLiteral("Z捻包纱");
const QString kYarn0Layered = QStringLiteral("上层包纱");
const QString kYarn1Layered = QStringLiteral("下层包纱");
const QString kTechTable = QStringLiteral("ct_technology");
const QString kUndefinedRemark = QStringLiteral("<未定义>");

const QString kSelectDefs =
    QStringLiteral("select * from db_dict where table_name=\"ct_technology\" order by ord");
// A locking read: it must see a definition another terminal committed while
// this one waited for the lock, whatever the transaction read before.
const QString kFindDef = QStringLiteral(
    "select dict_id from db_dict where table_name=:table_name and field_name=:field_name limit 1 "
    "for update");
const QString kStoreDefName = QStringLiteral("参数定义%s的添加");
const QString kInsertDef = QStringLiteral(
    "insert into db_dict(table_name, field_name, remark) values(:table_name, :field_name, "
    ":remark)");

const QString kTypeNames[ParamDataTypeCount] = {
    QStringLiteral("文字"),   QStringLiteral("整数"),     QStringLiteral("浮点数"),
    QStringLiteral("百分比"), QStringLiteral("日期时间"), QStringLiteral("日期"),
    QStringLiteral("时间"),   QStringLiteral("时间戳"),   QStringLiteral("枚举"),
    QStringLiteral("映射")};

// Replaces the first occurrence of tag (any letter case) in text.
QString replaceFirst(QString text, const QString &tag, const QString &replacement) {
  const qsizetype at = text.indexOf(tag, 0, Qt::CaseInsensitive);
  if (at >= 0) text.replace(at, tag.size(), replacement);
  return text;
}

std::string toUtf8(const QString &text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

const QString &ParamDataTypeName(int dataType) { return kTypeNames[dataType]; }

TTechCardParamDef::TTechCardParamDef(int ord, const QString &fieldName, const QString &caption,
                                     bool autoFilled)
    : Ord(ord),
      FieldName(fieldName),
      Caption(caption),
      DataTypeName(kDefaultTypeName),
      AutoFilled(autoFilled) {}

// t is "type" or "type:choices". The first table name n (in table order)
// that t equals, or that t contains followed by ":", is the type; only 枚举
// and 映射 split off their choice list.
void TTechCardParamDef::SetDataType(const QString &text) {
  const QString t = text.trimmed().isEmpty() ? kDefaultTypeName : text.trimmed();
  for (int type = 0; type < ParamDataTypeCount; ++type) {
    const QString &name = kTypeNames[type];
    if (t != name && !t.contains(name + QLatin1Char(':'))) continue;
    DataType = type;
    DataTypeName = t;
    Choices.clear();
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    if ((type == pdtEnum || type == pdtMapping) && colon >= 0) {
      Choices = t.mid(colon + 1);
      DataTypeName = t.left(colon);
    }
    PrepareDisplay();
    return;
  }
  throw ETechCardException(Format(kUnknownType, {t}));
}

// Display names, applicability and the mapping are the same for every card,
// so they are worked out once per definition rather than per parameter.
void TTechCardParamDef::PrepareDisplay() {
  m_yarn = TParamYarn::Any;
  if (Caption.startsWith(kYarn0Tag, Qt::CaseInsensitive))
    m_yarn = TParamYarn::Yarn0;
  else if (Caption.startsWith(kYarn1Tag, Qt::CaseInsensitive))
    m_yarn = TParamYarn::Yarn1;
  m_ordinaryName =
      replaceFirst(replaceFirst(Caption, kYarn0Tag, kYarn0Ordinary), kYarn1Tag, kYarn1Ordinary);
  m_layeredName =
      replaceFirst(replaceFirst(Caption, kYarn0Tag, kYarn0Layered), kYarn1Tag, kYarn1Layered);

  // Entries "code=text" separated by "|"; control characters (codes 0-20)
  // at the start of an entry are line-break debris of the editor and are
  // skipped, a space is kept.
  m_mapping.clear();
  if (DataType != pdtMapping) return;
  for (const QString &entry : Choices.split(QLatin1Char('|'))) {
    qsizetype start = 0;
    while (start < entry.size() && entry.at(start).unicode() <= 20) ++start;
    const QString item = entry.mid(start);
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    if (eq < 0)
      m_mapping.emplace_back(item, QString());
    else
      m_mapping.emplace_back(item.left(eq), item.mid(eq + 1));
  }
}

QString TTechCardParamDef::MappedText(const QString &value) const {
  for (const auto &[code, text] : m_mapping)
    if (code == value) return text;
  return {};
}

TTechCardParamDefs::TTechCardParamDefs() : m_store(StoreUnknownParamDef) {}
TTechCardParamDefs::~TTechCardParamDefs() = default;

void TTechCardParamDefs::Load() {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kSelectDefs);
  query->Open();
  const int ord = query->FieldIndexOrThrow("ord");
  const int fieldName = query->FieldIndexOrThrow("field_name");
  const int caption = query->FieldIndexOrThrow("field_caption");
  const int autoFilled = query->FieldIndexOrThrow("auto_filled");
  const int dataType = query->FieldIndexOrThrow("data_type");
  const int picklist = query->FieldIndexOrThrow("picklist");
  for (; !query->Eof(); query->Next()) {
    auto def = std::make_unique<TTechCardParamDef>(
        int(query->AsInt(ord)), query->AsString(fieldName), query->AsString(caption),
        query->AsInt(autoFilled) != 0);
    const QString list = query->AsString(picklist);
    const QString type = query->AsString(dataType);
    def->SetDataType(list.isEmpty() ? type : type + QLatin1Char(':') + list);
    Add(std::move(def));
  }
  query->Close();
}

// The words after the first 8 bytes of a longer key.
quint64 TParamDefIndex::LongHash(std::string_view key, quint64 hash) {
  for (size_t at = 8; at < key.size(); at += 8) {
    quint64 word = 0;
    std::memcpy(&word, key.data() + at, std::min<size_t>(8, key.size() - at));
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
  }
  return hash;
}

bool TParamDefIndex::SameLongKey(const TEntry &entry, std::string_view key) const {
  return m_defs[size_t(entry.index)]->Key() == key;
}

void TParamDefIndex::Insert(const TTechCardParamDef &def) {
  if (Find(def.Key()) >= 0) return;
  // At most half full, so probes stay short.
  if (2 * (m_count + 1) > m_table.size()) {
    std::vector<TEntry> old(std::max<size_t>(64, 2 * m_table.size()));
    old.swap(m_table);
    m_shift = 64 - std::countr_zero(m_table.size());
    m_count = 0;
    for (const TEntry &entry : old)
      if (entry.index >= 0) Insert(*m_defs[size_t(entry.index)]);
  }
  const std::string &key = def.Key();
  const quint64 packed = Pack(key);
  const size_t mask = m_table.size() - 1;
  size_t i = Slot(key, packed);
  while (m_table[i].index >= 0) i = (i + 1) & mask;
  m_table[i] = {packed, quint32(key.size()), qint32(def.Index())};
  ++m_count;
}

TTechCardParamDef *TTechCardParamDefs::Add(std::unique_ptr<TTechCardParamDef> def) {
  def->m_index = Count();
  def->m_isJsonMember = def->FieldName.startsWith(kJsonFieldPrefix);
  def->m_key =
      toUtf8(def->m_isJsonMember ? def->FieldName.mid(kJsonFieldPrefix.size()) : def->FieldName);
  def->PrepareDisplay();
  m_defs.push_back(std::move(def));
  TTechCardParamDef *added = m_defs.back().get();
  (added->m_isJsonMember ? m_byJsonKey : m_byColumn).Insert(*added);
  return added;
}

TTechCardParamDef *TTechCardParamDefs::FindByFieldName(const QString &fieldName) const {
  if (fieldName.startsWith(kJsonFieldPrefix))
    return FindByJsonKey(toUtf8(fieldName.mid(kJsonFieldPrefix.size())));
  return FindByColumn(toUtf8(fieldName));
}

TTechCardParamDef *TTechCardParamDefs::Resolve(const QString &fieldName) {
  if (TTechCardParamDef *def = FindByFieldName(fieldName)) return def;
  return Create(fieldName);
}

TTechCardParamDef *TTechCardParamDefs::CreateForJsonKey(std::string_view key) {
  return Create(kJsonFieldPrefix + QString::fromUtf8(key.data(), qsizetype(key.size())));
}

TTechCardParamDef *TTechCardParamDefs::ResolveColumn(std::string_view column) {
  if (TTechCardParamDef *def = FindByColumn(column)) return def;
  return Create(QString::fromUtf8(column.data(), qsizetype(column.size())));
}

// An unknown field gets an uncaptioned text definition (hidden from the
// parameter lists) and a db_dict row that an administrator can caption.
TTechCardParamDef *TTechCardParamDefs::Create(const QString &fieldName) {
  TTechCardParamDef *def = Add(std::make_unique<TTechCardParamDef>(0, fieldName, QString(), false));
  if (m_store) m_store(*def);
  return def;
}

// Terminals that start together meet the same new keys at once: the look
// and the insert run as one unit serialised on db_dict's lock row, so the
// second terminal finds the first one's row and inserts nothing. A
// definition that exists twice already stays as it is; the load keeps the
// first one it reads.
void StoreUnknownParamDef(const TTechCardParamDef &def) {
  FindOrCreateUnit(QStringLiteral("db_dict"), Format(kStoreDefName, {def.FieldName}))
      .Run([&def](TTransaction &transaction) {
        auto query = fmDM().NewAppQuery(&transaction);
        query->SetSQL(kFindDef);
        query->SetText("table_name", kTechTable);
        query->SetText("field_name", def.FieldName);
        query->Open();
        const bool found = !query->Eof();
        query->Close();
        if (found) return;
        query->SetSQL(kInsertDef);
        query->SetText("table_name", kTechTable);
        query->SetText("field_name", def.FieldName);
        query->SetText("remark", kUndefinedRemark);
        query->ExecSQL();
      });
}
