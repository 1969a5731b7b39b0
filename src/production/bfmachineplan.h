#pragma once
// TBFMachinePlan: one planned machine action of a day's covering plan (one
// ct_plan_detail row): the machine, what it runs now (Current) and what it
// is to run (Planned), the action, when, and whether nylon tubes must be
// prepared for it. Owned by TBFMachinePlans; the machine and the cards are
// borrowed from BFMachines() and TechCards().
//
// TTechCards::LoadAll replaces every card, so a TOpDetail keeps the card's
// id with its list's ReloadCount at the time it took the card, and Card()
// finds it again by id (FindById) when the list was replaced since. The
// pointer Card() returns is valid until the next LoadAll.
//
// The texts are those the covering-plan grid shows; texts of two different
// layers come as two lines joined by CR LF.
#include <QDateTime>
#include <QString>

class TBFMachine;
class TBFPlan;
class TTechCard;
class TTechCards;

// The tech-card state of a machine: the card, which of its yarns (0 or 1)
// runs on each layer, and the twist texts ("S", "Z", "无" or "") of the layers.
struct TOpDetail {
  qint32 UpperIdx = 0;
  qint32 LowerIdx = 0;
  QString DirUp;
  QString DirDown;

  // Sets the card and the layers' twists, and picks the yarn of each layer:
  // the upper layer runs yarn 0 when its twist is the layer's, else yarn 1;
  // the lower layer yarn 1 when its twist is the layer's, else yarn 0.
  void Assign(TTechCard *card, const QString &dirUp, const QString &dirDown);

  // The card, found again by id when the card list was reloaded since it was
  // taken (its yarns picked again); null without a card or when the ERP no
  // longer has it.
  TTechCard *Card() const;
  qint32 CardId() const { return m_cardId; }
  // The card list was reloaded since the card was taken.
  bool CardStale() const;

  // Both raise ETechCardException "没找到工艺单" without a card.
  // False only when the card has both yarns and the layers' twists differ.
  bool SingleYarn() const;
  // False only when the card has both yarns and the layers' yarns carry
  // different flags.
  bool SameFlag() const;

  // Empty without a card. The nylon texts raise ETechCardException when a
  // layer's twist names no yarn of the card.
  QString DirText() const;
  QString NylonBatchText() const;
  QString NylonTwistText() const;
  QString FlagText() const;
  // spindles of the whole machine when both layers carry the same flag,
  // else half of them on each of two lines.
  QString TubeCountText(qint32 spindles) const;

 private:
  void PickYarns(const TTechCard &card);

  qint32 m_cardId = 0;           // 0: no card
  TTechCards *m_list = nullptr;  // the card's list; null for a card outside any list
  mutable TTechCard *m_card = nullptr;
  mutable quint64 m_reloadCount = 0;  // TechCards().ReloadCount() when m_card was found
};

class TBFMachinePlan {
 public:
  TBFPlan *Plan = nullptr;
  qint32 Id = 0;  // ct_plan_detail.id
  TBFMachine *Machine = nullptr;
  TOpDetail Current;
  TOpDetail Planned;
  qint32 Status = 0;  // the action code
  bool NeedNylon = false;
  qint64 PlanActionTime = 0;  // ERP Unix seconds; 0 = not set
  qint64 UpdatedAt = 0;       // ERP Unix seconds
  qint32 Changed = 0;         // what fnUpdateBFPlan answered for the machine

  bool Visible() const;  // inside the plan's department filter

  // "未定义" … "落纱续开" for 0 … 15, the decimal number above.
  QString StatusText() const;
  static QString StatusText(qint32 status);
  // Actions 4, 5, 7, 8, 10, 12, 14 and 15 change tubes.
  bool IsTubeChange() const;

  QString UpdatedAtText() const;
  QDateTime PlanStart() const;
  QString PlanStartText() const;

  QString CurrentBatchNum() const;
  QString CurrentTubeSpec() const;
  QString PlannedBatchNum() const;
  QString PlannedTubeSpec() const;

  QString CurrentDirText() const { return Current.DirText(); }
  QString CurrentFlagText() const { return Current.FlagText(); }
  QString CurrentTubeCountText() const;
  bool CurrentSameFlag() const { return Current.SameFlag(); }
  bool PlannedSingleYarn() const { return Planned.SingleYarn(); }
  QString PlannedNylonBatchText() const { return Planned.NylonBatchText(); }
  QString PlannedNylonTwistText() const { return Planned.NylonTwistText(); }
  QString PlannedFlagText() const { return Planned.FlagText(); }
  QString PlannedTubeCountText() const;
  bool PlannedSameFlag() const { return Planned.SameFlag(); }

  // The covered yarn(s) of the planned card that consume the nylon
  // twistSpec; empty unless the plan has a planned card and needs nylon.
  QString NylonNeedText(const QString &twistSpec) const;
};
