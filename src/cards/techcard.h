#pragma once
// TTechCard: one tech card (工艺单) of the ERP table ct_technology, the
// recipe of one covered-yarn batch, split into its up to two covering yarns
// and carrying every column and every parameters_json member as a
// parameter.
//
// Owned by TechCards() (or by whoever built it); owns its yarns and its
// parameters. All texts are kept as UTF-8 in one arena per card (the
// parameter values, the header texts, the yarn attributes); the QString
// accessors convert on demand for screens and exports. A card and
// everything reached from it is freed by the next TTechCards::LoadAll.
#include <QList>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cardarena.h"
#include "cards/coveredyarn.h"
#include "cards/paramdefs.h"
#include "cards/tstrings.h"

class TTechCard;
class TTechCards;
struct TOperationRec;
struct TParamChange;

// One parameter value of one card: a small handle (card, position) that is
// valid as long as the card. A default-made handle is null.
class TTechCardParam {
 public:
  TTechCardParam() = default;
  TTechCardParam(const TTechCard *card, int index) : m_card(card), m_index(index) {}

  explicit operator bool() const { return m_card != nullptr; }
  bool operator==(const TTechCardParam &other) const = default;

  const TTechCard *Card() const { return m_card; }
  const TTechCardParamDef *Def() const;
  std::string_view ValueUtf8() const;
  QString Value() const;

  // False for a "<X>"/"<Y>" parameter of a yarn the card does not have.
  bool Applies() const;
  // The caption with "<X>"/"<Y>" replaced (S捻包纱/Z捻包纱, or 上层包纱/下层包纱
  // on a layered card).
  QString DisplayName() const;
  // The value as shown: empty when the parameter does not apply; 时间戳 as
  // local "yyyy-MM-dd hh:mm:ss"; 映射 as the text of its code; else the value.
  QString DisplayValue() const;

 private:
  const TTechCard *m_card = nullptr;
  int m_index = 0;
};

// The parameters of one card, sorted by the Ord of their definitions
// (stable: equal Ords keep column order, then JSON document order).
class TTechCardParams {
 public:
  int Count() const { return int(m_count); }
  TTechCardParam operator[](int index) const { return TTechCardParam(m_card, index); }
  // The first parameter whose caption equals caption as stored, or after the
  // S/Z or the upper/lower replacement; null when none.
  TTechCardParam FindByCaption(const QString &caption) const;
  // The first parameter with this definition's field name; null when none.
  TTechCardParam FindByFieldName(const QString &fieldName) const;

 private:
  friend class TTechCard;
  friend class TTechCardParam;
  friend class TTechCardBuilder;
  const TTechCardParamDef *DefAt(int index) const { return m_defs->At(int(m_defIndexes[index])); }

  const TTechCard *m_card = nullptr;
  const TTechCardParamDefs *m_defs = nullptr;
  // Both in the list's arena: the definitions (by index) in parameter
  // order, shared by every card with the same ones, and the card's values.
  const quint32 *m_defIndexes = nullptr;
  const TTextRef *m_values = nullptr;
  quint32 m_count = 0;
};

// The first lines of the boxes of a change that ended neither done nor
// plainly failed (techcardupdate.cpp): the ERP holds it but the operation
// log does not, or nobody knows whether the ERP holds it.
inline const QString kChangeNotLoggedBox = QStringLiteral("工艺单已修改，但操作日志没有写入：");
inline const QString kChangeResultUnknownBox = QStringLiteral("更新工艺单的结果不明：");

class TTechCard {
 public:
  ~TTechCard();
  TTechCard(const TTechCard &) = delete;
  TTechCard &operator=(const TTechCard &) = delete;

  qint32 Id() const { return m_id; }
  QString Number() const { return ToQString(Text(m_number)); }
  QString Spec() const { return ToQString(Text(m_spec)); }
  QString BatchNum() const { return ToQString(Text(m_batchNum)); }
  QString TubeSpec() const { return ToQString(Text(m_tubeSpec)); }
  std::string_view NumberUtf8() const { return Text(m_number); }
  std::string_view BatchNumUtf8() const { return Text(m_batchNum); }
  std::string_view TubeSpecUtf8() const { return Text(m_tubeSpec); }
  bool Layered() const { return m_layered; }
  QString Author() const { return ToQString(Text(m_author)); }
  qint64 UpdatedAt() const { return m_updatedAt; }
  bool Outdated() const { return m_outdated; }
  const TTechCardParams &Params() const { return m_params; }

  bool HasYarn(int i) const { return Yarn(i) != nullptr; }
  TCoveredYarn *Yarn(int i) const {
    return (i == 0 || i == 1) && m_hasYarn[i] ? const_cast<TCoveredYarn *>(&m_yarns[i]) : nullptr;
  }
  // Per-yarn texts; empty when yarn i is absent.
  QString Name(int i) const;
  QString Twist(int i) const;
  QString TwistSpec(int i) const;
  QString Flag(int i) const;
  QString FlagLabel(int i) const;
  QString FullLabel(int i) const;
  bool HasFlag(int i) const;
  bool HasYarnNoFlag(int i) const;
  bool HasTwist(const QString &twist) const;
  // 0 or 1; ETechCardException when twist is not "S"/"Z" or no yarn has it.
  int YarnIndexByTwist(const QString &twist) const;
  TCoveredYarn *YarnByTwist(const QString &twist) const;

  // DateToText(UpdatedAt): the local date "yyyy-MM-dd".
  QString UpdatedText() const;
  // Empties strings, then adds "name=value" for every parameter with a
  // display name that begins with prefix (the prefix removed from the name).
  void ListParams(TStrings<TTechCardParam> &strings, const QString &prefix) const;

  // State changes made after a successful web-service update. They keep the
  // owning list's flag-label index true.
  void SetOutdatedMark(bool outdated);
  void SetUpdated(const QString &author, qint64 updatedAt);

  // Changes through the ERP's parameter web service (techcardupdate.cpp).
  // Sends params; on success takes the new update time and the user as
  // author and writes rec to the operation log. A failure is shown and
  // logged, and changes nothing.
  bool UpdateParams(const QList<TParamChange> &params, const TOperationRec &rec);
  // Stores the production-stopped mark (nothing is sent when it is already
  // so). A null rec becomes a new operation group handed back to the
  // caller, who passes it on to the other changes of the same user action.
  bool SetOutdated(bool outdated, std::unique_ptr<TOperationRec> &rec);
  bool SetOutdated(bool outdated);

  // The list that owns the card (null for a card built on its own).
  TTechCards *Owner() const { return m_owner; }

  static QString FormatTwistSpec(const QString &a, const QString &b);            // "%s*%s捻"
  static QString FormatFlagLabel(const QString &flag, const QString &tubeSpec);  // "%s@%s管"
  static QString FormatTubeLabel(const QString &twistSpec, const QString &tubeSpec,
                                 const QString &flag);  // "%s[%s管+%s]"
  // "S" -> "逆时针↺", "Z" -> "顺时针↻", else empty.
  static QString DirectionText(const QString &twist);
  static std::string_view DirectionTextUtf8(std::string_view twist);
  // 兰 -> 蓝, / -> +, 无 removed inside (unless the whole text is 无), 本 -> 本色.
  static QString NormalizeFlag(const QString &text);
  static std::string NormalizeFlagUtf8(std::string_view text);
  // Whether NormalizeFlagUtf8 leaves text as it is.
  static bool IsNormalizedFlagUtf8(std::string_view text);
  // The twist table of the ERP: 0 "无", 1 "S", 2 "Z", 3 ""; other codes
  // have no text (valid false).
  static std::string_view TwistText(qint64 code, bool *valid = nullptr);

  static QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
  }

 private:
  friend class TTechCardBuilder;
  friend class TTechCards;
  friend class TTechCardParam;
  friend class TTechCardParams;
  friend class TCoveredYarn;
  friend class TFlagLabelIndex;
  friend class TCardBlock;
  TTechCard();
  std::string_view Text(TTextRef ref) const { return m_arena->Text(ref); }

  // The arena of the list the card was built for (shared by its cards).
  std::shared_ptr<TCardArena> m_arena;
  TTechCardParams m_params;
  TTechCards *m_owner = nullptr;
  // Position in the owner's list order (ascending = list order).
  qint64 m_orderKey = 0;
  qint64 m_updatedAt = 0;
  qint32 m_id = 0;
  TTextRef m_number = TCardArena::kEmpty, m_spec = TCardArena::kEmpty,
           m_batchNum = TCardArena::kEmpty, m_tubeSpec = TCardArena::kEmpty,
           m_author = TCardArena::kEmpty;
  bool m_layered = false;
  bool m_outdated = false;
  bool m_hasYarn[2] = {false, false};
  TCoveredYarn m_yarns[2];
};
