#pragma once
// TCoveredYarn: one covering yarn (包纱) of a tech card. Yarn 0 is the S
// yarn (the upper layer of a layered card), yarn 1 the Z yarn (the lower
// layer). Part of its card; its texts are references into the arena of the
// card's list (cardarena.h), shared with every card that has the same text.
// An edited flag (or p29/p299 attribute) is stored as a new text of the
// yarn's own.
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "cards/cardarena.h"

class TTechCard;
struct TOperationRec;

class TCoveredYarn {
 public:
  TTechCard *Card() const { return m_card; }
  int Index() const { return m_index; }

  // Covering direction: "S"/"Z" (ordinary card), the twist-table text on a
  // layered card (with 无 read as S for yarn 0 and Z for yarn 1).
  QString Twist() const { return ToQ(TwistUtf8()); }
  std::string_view TwistUtf8() const;
  // Attributes read from the JSON (keys of yarn 0 / yarn 1).
  QString P27() const { return ToQ(Text(m_p27)); }  // p27 / p296
  QString P28() const { return ToQ(Text(m_p28)); }  // p28 / p292
  QString P29() const { return ToQ(Text(m_p29)); }  // p29 / p299, normalised like a flag
  QString SavedP29() const { return ToQ(Text(m_savedP29)); }
  void SetP29(const QString &value);
  QString P13() const { return ToQ(Text(m_p13)); }              // p13 / p130
  QString P14() const { return ToQ(Text(m_p14)); }              // p14 / p131
  QString NylonBatch() const { return ToQ(NylonBatchUtf8()); }  // p15 / p132
  QString NylonTwist() const { return ToQ(NylonTwistUtf8()); }  // twist text of p213 / p214
  std::string_view NylonBatchUtf8() const { return Text(m_nylonBatch); }
  std::string_view NylonTwistUtf8() const;
  // Names of the codes p303/p305 in "原料类型" and p304/p306 in "原料特性".
  QString RawMaterialType() const { return ToQ(Text(m_rawMaterialType)); }
  QString RawMaterialProperty() const { return ToQ(Text(m_rawMaterialProperty)); }

  // The flag as stored in the ERP, and as currently edited.
  QString SavedFlag() const { return ToQ(Text(m_savedFlag)); }
  QString Flag() const { return ToQ(FlagUtf8()); }
  std::string_view FlagUtf8() const { return Text(m_flag); }
  // Edits the flag in memory (stored only by saving it); keeps the owning
  // list's flag-label index true.
  void SetFlag(const QString &flag);
  void ClearFlag();  // the flag becomes "无"
  // After a successful save: the edited values become the stored ones.
  void MarkSaved();
  // Stores the edited flag through the ERP's web service (techcardupdate.cpp);
  // true when stored or unchanged. A null rec becomes a new operation group
  // handed back to the caller, who passes it on to the other yarns saved by
  // the same user action. On failure the flag stays edited.
  bool SaveFlag(std::unique_ptr<TOperationRec> &rec);
  bool SaveFlag();
  // The card's SetOutdated.
  bool SetOutdated(bool outdated, std::unique_ptr<TOperationRec> &rec);
  bool SetOutdated(bool outdated);

  QString Name() const;       // "<batch>*<twist>捻"
  QString TwistSpec() const;  // "<nylon batch>*<nylon twist>捻"
  QString TubeSpec() const;   // the card's tube specification
  std::string_view TubeSpecUtf8() const { return Text(m_tubeSpec); }
  // Where the texts of the labels lie, for prefetching (without reading them).
  std::array<const void *, 3> LabelTextAddresses() const {
    return {m_arena->Address(m_nylonBatch), m_arena->Address(m_tubeSpec), m_arena->Address(m_flag)};
  }
  QString DirectionText() const;
  QString Describe() const;   // "<twist spec>(<direction>)"
  QString FullLabel() const;  // "<twist spec>@<tube spec>管(<direction>)"
  QString FlagLabel() const;  // "<flag>@<tube spec>管"
  QString TubeLabel() const;  // "<twist spec>[<tube spec>管+<flag>]"
  // UTF-8 forms of the labels, for the flag-label index.
  void AppendTwistSpecUtf8(std::string &out) const;
  void AppendFullLabelUtf8(std::string &out) const;
  void AppendFlagLabelUtf8(std::string &out) const;
  // Whether text is exactly that UTF-8 label, or other's, compared part by
  // part without putting the labels together.
  bool TwistSpecIs(std::string_view text) const;
  bool FlagLabelIs(std::string_view text) const;
  // Whether text is the label of the stored flag (SavedFlag) as the ERP's
  // flags read: normalised, as the card builder reads them (a flag saved
  // here is kept as it was sent).
  bool StoredFlagLabelIs(std::string_view text) const;
  bool SameTwistSpec(const TCoveredYarn &other) const;
  bool SameFullLabel(const TCoveredYarn &other) const;
  // TLabelHash values of the UTF-8 labels, made when the yarn is built (its
  // texts are in cache then) and kept true when the flag changes, so the
  // flag-label index groups yarns without reading their texts.
  quint64 TwistSpecHash() const { return m_twistSpecHash; }
  quint64 FullLabelHash() const { return m_fullLabelHash; }
  quint64 FlagLabelHash() const { return m_flagLabelHash; }

  // Only "无" means no flag; an empty flag counts as a flag.
  bool HasFlag() const;
  bool IsModified() const;
  bool IsOutdated() const;
  qint64 UpdatedAt() const;
  QString UpdatedText() const;

 private:
  friend class TTechCard;
  friend class TTechCardBuilder;
  TCoveredYarn() = default;
  static QString ToQ(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
  }
  std::string_view Text(TTextRef ref) const { return m_arena->Text(ref); }
  // The parts the labels are made of, in order: the label texts, their
  // hashes and the comparisons all come from these lists, so they agree.
  static constexpr size_t kTwistSpecParts = 4;
  std::array<std::string_view, kTwistSpecParts> TwistSpecParts() const;
  std::array<std::string_view, 10> FullLabelParts() const;  // the twist spec's first
  std::array<std::string_view, 4> FlagLabelParts() const { return FlagLabelParts(FlagUtf8()); }
  std::array<std::string_view, 4> FlagLabelParts(std::string_view flag) const;
  // HashLabels: by the builder once the texts are in place; HashFlagLabel:
  // whenever the flag changes.
  void HashLabels();
  void HashFlagLabel();

  // The members the flag-label index reads come first, so that they share
  // the yarn's first cache line.
  TTechCard *m_card = nullptr;
  const TCardArena *m_arena = nullptr;  // the card's
  quint64 m_twistSpecHash = 0, m_fullLabelHash = 0, m_flagLabelHash = 0;
  TTextRef m_flag = TCardArena::kEmpty, m_nylonBatch = TCardArena::kEmpty;
  TTextRef m_tubeSpec = TCardArena::kEmpty;  // the card's
  quint8 m_index = 0;
  // Codes of the twist table (TTechCard::TwistText).
  quint8 m_twist = 0, m_nylonTwist = 0;
  TTextRef m_savedFlag = TCardArena::kEmpty;
  TTextRef m_p27 = TCardArena::kEmpty, m_p28 = TCardArena::kEmpty, m_p13 = TCardArena::kEmpty,
           m_p14 = TCardArena::kEmpty;
  TTextRef m_p29 = TCardArena::kEmpty, m_savedP29 = TCardArena::kEmpty;
  TTextRef m_rawMaterialType = TCardArena::kEmpty, m_rawMaterialProperty = TCardArena::kEmpty;
};
