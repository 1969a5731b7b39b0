#pragma once
// TFlagLabelGuard: the save of a covered yarn's new nylon tube flag, safe
// against the other terminals.
//
// Each terminal decides whether a flag is free on its own card list, read at
// start or at the last refresh. Two terminals could each find the same flag
// free on one tube spec and give it to yarns of different nylon: one label,
// two nylons. So a save that puts a flag on a yarn (clearing one never
// conflicts) is checked once more against the ERP's rows as they are now,
// and check and change happen under the flag's lock row in the application
// database (nylon_flag_lock, db/app/007_nylon_flag_lock.sql): a second
// terminal saving the same flag waits and then reads the first one's change.
//
// The save is refused, with the flag maker's "所选标识有冲突，请选择其它标识",
// when a running card of the ERP, other than this yarn, carries the label the
// yarn would get with another nylon (TwistSpec). Only the cards the ERP
// changed since the list read them are read again (and the yarn's own card),
// with the card list's own builder, so labels, nylon and stop marks read
// exactly as in the list; the list's other cards are the ERP's as they are.
// The list itself is left as it is: refreshing it stays the user's choice,
// and another flag may be chosen at once.
#include <QString>
#include <functional>
#include <optional>
#include <unordered_set>

// The refusal of a flag whose label another nylon carries.
inline const QString kFlagConflictBox = QStringLiteral("所选标识有冲突，请选择其它标识");

class TCoveredYarn;
class TSerialisedUnit;
class TTechCards;

class TFlagLabelGuard {
 public:
  // yarn carries the edited flag to be saved.
  explicit TFlagLabelGuard(const TCoveredYarn &yarn);

  // Runs send (the operation record and the web-service change, which
  // shows and logs its own failures) when the flag may be saved, and
  // returns its answer; what send raises reaches the caller. False
  // without sending when the flag conflicts or cannot be checked (the
  // application or ERP database is out of reach); the user is told why.
  bool Send(const std::function<bool()> &send) const;

 private:
  // A running yarn of the ERP that the new flag would clash with.
  struct TConflict {
    QString label;
    QString yarnName;
    QString twistSpec;
  };

  // Whether the new flag is a flag at all: "无" and empty clear the yarn.
  bool IsClearing() const;
  TSerialisedUnit LockUnit() const;
  std::optional<TConflict> FindConflict() const;
  std::optional<TConflict> FindListedConflict(const TTechCards &list,
                                              const std::unordered_set<qint32> &freshIds,
                                              const QString &label,
                                              const QString &twistSpec) const;
  bool SendLocked(const std::function<bool()> &send) const;

  const TCoveredYarn &m_yarn;
  QString m_flag;  // the edited flag, normalised as the ERP's flags are read
};
