#pragma once
// TfrmNylonTubeFlagManager: the work module "铝管标识". Process engineers keep
// the nylon tube flags unambiguous here: one flag label (flag on a tube
// spec) must mean one nylon. The module shows
//   - the usage tree of every flag in use (tube spec / colour / flag label /
//     nylon / covered yarn) with a searcher and a popup menu to reassign or
//     clear a flag or to stop a card;
//   - the grid of covered yarns without a flag, where flags are assigned
//     through the flag maker and saved in one go;
//   - the grid of stopped cards, where cards are marked as resumed;
//   - a warning panel while conflicting labels exist, which opens the
//     conflict handler.
// Every change goes through SaveFlag/SetOutdated (the ERP's web service and
// the operation log); the module reads only the tech-card list.
//
// Rows and nodes carry slots of TCardSlots, never pointers, and the frame
// drops its rows and nodes when the card list is reloaded under it.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "modules/modulebase.h"
#include "ui/flags/cardslots.h"
#include "ui/flags/usagetree.h"

class QAction;
class QMenu;
class QTableWidget;
class QTreeWidgetItem;
class TUsageTreeSearcher;
struct TOperationRec;
namespace Ui {
class frmNylonTubeFlagManager;
}

class TfrmNylonTubeFlagManager : public TfrmModuleBase {
  Q_OBJECT
 public:
  explicit TfrmNylonTubeFlagManager(QWidget *parent = nullptr);
  ~TfrmNylonTubeFlagManager() override;

  static QString ModuleCaption();
  static QString ModulePrivileges();
  static QString ModuleIconName();

  void LoadButtonGlyphs() override;
  void LoadData() override;

  // Rebuilds the tree, both grids and the conflict panel from the card list;
  // pending assignments and resume marks are dropped.
  void RefreshAll();

  // The yarn or card behind a node or a grid row (null when none, or when
  // the list was reloaded since).
  TCoveredYarn *NodeYarn(const QTreeWidgetItem *node) const;
  TCoveredYarn *NoFlagRowYarn(int row) const;
  TTechCard *OutdatedRowCard(int row) const;
  // The flag a no-flag row would store ("无" when none is assigned), and
  // whether that differs from the yarn's flag.
  QString AssignedFlag(int row) const;
  bool RowChanged(int row) const;
  QMenu *PopupMenu() const { return m_popup; }
  // Makes the branches of the usage tree that were not expanded yet (the
  // tree makes a branch's nodes when it is first expanded).
  void MakeAllUsageNodes();

 public slots:
  void sgNoNylonTubeFlagDblClick(int row, int column);
  void sbtSaveNylonTubeFlagClick();
  void sbtDiscardNylonTubeFlagClick();
  void sgOutdatedCYDblClick(int row, int column);
  void sbtSaveOutdatedFlagClick();
  void sbtDiscardOutdatedFlagClick();
  // Prepares the popup menu for the selected node; false when no menu
  // belongs to it (no node, or not a yarn node).
  bool pmNylonTubeFlagPopup();
  void miReassignNylonTubeFlagClick();
  void miClearNylonTubeFlagClick();
  void miMarkCyOutdatedClick();
  void pnConflictNylonFlagClick();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void SetUpGrid(QTableWidget *grid, const int *widths, const QList<int> &centred);
  void ClearTreeSearch();
  void UpdateConflictPanel();
  void BuildUsageTree(const QString &yarnToSelect);
  void SelectNode(QTreeWidgetItem *node);
  void FillNoFlagGrid();
  void FillOutdatedGrid();
  // One data row: the texts after the row number, and the slot that
  // column 0 carries (-1: no record).
  struct TGridRow {
    QStringList texts;
    int slot = -1;
  };
  void FillRows(QTableWidget *grid, const std::vector<TGridRow> &rows);
  // Saves one pending row within the walk's operation group; false stops
  // the walk with the row kept.
  using TSaveRow = std::function<bool(int row, std::unique_ptr<TOperationRec> &rec)>;
  void SaveRows(QTableWidget *grid, const std::function<bool(int row)> &pending,
                const TSaveRow &save);
  // Leaves the grid with one empty data row.
  void ResetGrid(QTableWidget *grid);
  void NumberRows(QTableWidget *grid);
  void SortGrid(QTableWidget *grid, int column);
  // The row under the double-click, when it is the current row.
  int RowUnderMouse(QTableWidget *grid, int row) const;
  bool AnyRowChanged() const;
  bool AnyRowResumed() const;
  void EnableNoFlagButtons(bool enabled);
  void EnableOutdatedButtons(bool enabled);
  bool NoFlagDeleteKey();
  // Drops every row and node (their cards are gone with a reload).
  void DropCardReferences();
  void OnCardsReloaded();
  // The reload guard: true when nothing is pending, or the user lets the
  // pending rows go (they are discarded then).
  bool MayDropPendingChanges();
  QTreeWidgetItem *SelectedYarnNode() const;

  std::unique_ptr<Ui::frmNylonTubeFlagManager> ui;
  std::unique_ptr<TUsageTreeSearcher> m_searcher;
  QMenu *m_popup = nullptr;
  std::array<QIcon, kUsageLevels> m_levelIcons;
  TLazyUsageTree *m_usageTree = nullptr;  // owned by the tree widget
  TCardSlots m_treeSlots;
  TCardSlots m_noFlagSlots;
  TCardSlots m_outdatedSlots;
  int m_reloadListener = 0;
  int m_reloadGuard = 0;
  // The card list was replaced while the frame was hidden: rebuilt when
  // shown.
  bool m_cardsReplaced = false;
  bool m_saving = false;  // a save walk runs
};

void registerNylonTubeFlagModule();
