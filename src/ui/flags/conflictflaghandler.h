#pragma once
// TdlgConflictNylonTubeFlagHandler: the modal dialog "处理冲突的铝管标识". It
// lists the flag labels that running cards use for more than one nylon and,
// for the selected label, every covered yarn carrying it; the selected yarns
// lose their flag, or their cards are stopped, in one batch (one operation
// group). After each batch the card list is read again from the ERP and the
// lists are rebuilt, keeping the selected label when it is still listed.
//
// While a batch runs its buttons and lists are disabled, so a second press
// cannot start a second batch.
#include <QDialog>

#include "ui/flags/cardslots.h"

class QListWidget;
class QPushButton;

class TdlgConflictNylonTubeFlagHandler : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgConflictNylonTubeFlagHandler(QWidget *parent = nullptr);
  ~TdlgConflictNylonTubeFlagHandler() override;

  // The yarn of a line of lbxAppliedCy (null when gone).
  TCoveredYarn *LineYarn(int line) const;
  // "%-30s [锦纶：%s]" with the name padded to 30 bytes of UTF-8.
  static QString YarnLine(const QString &name, const QString &twistSpec);

 public slots:
  void lbxConflictNylonTubeFlagsSelectionChange();
  void sbtClearNylonFlagsClick();
  void sbtMarkOutdatedClick();

 private:
  void BuildForm();
  void ShowAppliedYarns(const QString &flagLabel);
  void ReloadConflicts();
  // The yarns of the selected lines, in line order.
  QList<TCoveredYarn *> SelectedYarns() const;
  void SetControlsEnabled(bool enabled);

  QListWidget *lbxConflictNylonTubeFlags = nullptr;
  QListWidget *lbxAppliedCy = nullptr;
  QPushButton *sbtMarkOutdated = nullptr;
  QPushButton *sbtClearNylonFlags = nullptr;
  QPushButton *bbtClose = nullptr;
  TCardSlots m_slots;
};
