#pragma once
// The definitions of tech-card parameters, kept in the application table
// db_dict (table_name "ct_technology"): one per ERP column and per key of a
// card's parameters_json ("parameters_json." + key), with the caption shown
// to the user, the display order and the data type.
//
// TTechCardParamDefs owns its definitions; a definition never moves once
// made (cards keep pointers to it) and lives as long as TechCards().
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Data types of db_dict.data_type, by index.
enum TParamDataType : int {
  pdtText = 0,       // 文字
  pdtInteger = 1,    // 整数
  pdtFloat = 2,      // 浮点数
  pdtPercent = 3,    // 百分比
  pdtDateTime = 4,   // 日期时间
  pdtDate = 5,       // 日期
  pdtTime = 6,       // 时间
  pdtTimestamp = 7,  // 时间戳: Unix seconds, shown as local date-time
  pdtEnum = 8,       // 枚举: carries a choice list
  pdtMapping = 9,    // 映射: "code=text|code=text", shown as the text
};
constexpr int ParamDataTypeCount = 10;
// The names of the data types ("文字" ... "映射").
const QString &ParamDataTypeName(int dataType);

// Which covering yarn a parameter belongs to: captions beginning with "<X>"
// describe yarn 0, "<Y>" yarn 1; such a parameter shows a value only on a
// card that has that yarn.
enum class TParamYarn { Any, Yarn0, Yarn1 };

class TTechCardParamDef {
 public:
  TTechCardParamDef(int ord, const QString &fieldName, const QString &caption, bool autoFilled);

  int Ord = 0;
  QString FieldName;  // ERP column name, or "parameters_json." + JSON key
  QString Caption;
  QString DataTypeName;
  int DataType = pdtText;
  bool AutoFilled = false;
  QString Choices;  // only for 枚举 and 映射

  // Parses t as "type" or "type:choices" (see the .cpp); throws
  // ETechCardException "未知的参数类型：%s" for an unknown type.
  void SetDataType(const QString &t);

  // Position in the owning list (dense, for per-definition side tables).
  int Index() const { return m_index; }
  // The UTF-8 name the rows use: the JSON key of a "parameters_json.<key>"
  // definition, else the column name.
  const std::string &Key() const { return m_key; }
  bool IsJsonMember() const { return m_isJsonMember; }

  TParamYarn Yarn() const { return m_yarn; }
  // The caption with "<X>"/"<Y>" replaced for an ordinary card (S捻包纱 /
  // Z捻包纱) or for a layered card (上层包纱 / 下层包纱).
  const QString &DisplayName(bool layered) const {
    return layered ? m_layeredName : m_ordinaryName;
  }
  // 映射: the text of the first choice whose code equals value exactly;
  // empty when none does.
  QString MappedText(const QString &value) const;

 private:
  friend class TTechCardParamDefs;
  void PrepareDisplay();

  int m_index = -1;
  std::string m_key;
  bool m_isJsonMember = false;
  TParamYarn m_yarn = TParamYarn::Any;
  QString m_ordinaryName;
  QString m_layeredName;
  std::vector<std::pair<QString, QString>> m_mapping;  // code, text
};

// Definitions by key: an open-addressing table of definition indexes,
// because every member of every card is looked up here during a load. A
// key's first 8 bytes are packed into one word, so the ERP's keys ("p123")
// are hashed with one multiplication and compared without touching the
// definition; the table stays small enough for the cache.
class TParamDefIndex {
 public:
  using TDefList = std::vector<std::unique_ptr<TTechCardParamDef>>;
  explicit TParamDefIndex(const TDefList &defs) : m_defs(defs) {}

  // The index of the definition with this key, or -1.
  int Find(std::string_view key) const {
    if (m_table.empty()) return -1;
    const quint64 packed = Pack(key);
    const size_t mask = m_table.size() - 1;
    for (size_t i = Slot(key, packed); m_table[i].index >= 0; i = (i + 1) & mask) {
      const TEntry &entry = m_table[i];
      if (entry.packed == packed && entry.length == key.size() &&
          (key.size() <= 8 || SameLongKey(entry, key)))
        return entry.index;
    }
    return -1;
  }
  // Keeps the first definition of a key.
  void Insert(const TTechCardParamDef &def);

 private:
  struct TEntry {
    quint64 packed = 0;  // the key's first 8 bytes
    quint32 length = 0;
    qint32 index = -1;  // -1: free
  };
  static quint64 Pack(std::string_view key) {
    quint64 packed = 0;
    const size_t n = key.size() < 8 ? key.size() : 8;
    for (size_t i = 0; i < n; ++i) packed |= quint64(quint8(key[i])) << (8 * i);
    return packed;
  }
  // Fibonacci hashing: the top bits of the product are the well-mixed ones.
  size_t Slot(std::string_view key, quint64 packed) const {
    quint64 hash = (packed ^ key.size()) * 0x9E3779B97F4A7C15ull;
    if (key.size() > 8) hash = LongHash(key, hash);
    return size_t(hash >> m_shift);
  }
  static quint64 LongHash(std::string_view key, quint64 hash);
  bool SameLongKey(const TEntry &entry, std::string_view key) const;

  const TDefList &m_defs;
  std::vector<TEntry> m_table;  // a power of two in size
  int m_shift = 64;             // 64 - log2(size)
  size_t m_count = 0;
};

class TTechCardParamDefs {
 public:
  // Stores a definition made for an unknown field (default: the db_dict
  // insert on the application connection).
  using TStoreFunction = std::function<void(const TTechCardParamDef &)>;

  TTechCardParamDefs();
  ~TTechCardParamDefs();
  TTechCardParamDefs(const TTechCardParamDefs &) = delete;
  TTechCardParamDefs &operator=(const TTechCardParamDefs &) = delete;

  // Reads db_dict (replacing nothing: call on an empty list).
  void Load();
  // Appends a definition (loading, tests); returns it.
  TTechCardParamDef *Add(std::unique_ptr<TTechCardParamDef> def);

  int Count() const { return int(m_defs.size()); }
  // The definition at index; null for -1.
  TTechCardParamDef *At(int index) const {
    return index < 0 ? nullptr : m_defs[size_t(index)].get();
  }

  TTechCardParamDef *FindByFieldName(const QString &fieldName) const;
  // The definition of "parameters_json." + key, or null.
  TTechCardParamDef *FindByJsonKey(std::string_view key) const { return At(m_byJsonKey.Find(key)); }
  TTechCardParamDef *FindByColumn(std::string_view column) const {
    return At(m_byColumn.Find(column));
  }

  // The definition of a field, made (and stored) when there is none yet.
  TTechCardParamDef *Resolve(const QString &fieldName);
  TTechCardParamDef *ResolveJsonKey(std::string_view key) { return At(ResolveJsonKeyIndex(key)); }
  int ResolveJsonKeyIndex(std::string_view key) {
    const int index = m_byJsonKey.Find(key);
    return index >= 0 ? index : CreateForJsonKey(key)->Index();
  }
  TTechCardParamDef *ResolveColumn(std::string_view column);

  void SetStoreFunction(TStoreFunction store) { m_store = std::move(store); }

 private:
  TTechCardParamDef *Create(const QString &fieldName);
  TTechCardParamDef *CreateForJsonKey(std::string_view key);

  std::vector<std::unique_ptr<TTechCardParamDef>> m_defs;
  TParamDefIndex m_byJsonKey{m_defs};  // "parameters_json.<key>" definitions by key
  TParamDefIndex m_byColumn{m_defs};   // every other definition by field name
  TStoreFunction m_store;
};

// Inserts the db_dict row of a definition made for an unknown field, unless
// another terminal has inserted one meanwhile (serialised with them).
void StoreUnknownParamDef(const TTechCardParamDef &def);
