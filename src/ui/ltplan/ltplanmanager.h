#pragma once
// TfrmLTPlanManager: the work module "络筒计划", where the winding shop sees,
// for one plan date and one choice of departments, on four pages: the
// covering machines' start-up plan with its planning errors, the nylon
// demand per time slot, the winding production plan split over the shifts
// with the attendance panel, and the monthly tube statistics; the two
// print buttons preview and print the plan sheet and the tube sheet.
//
// The frame owns the day's covering plan (TBFPlan) and winding plan
// (TLTPlan) and the row lists computed from them; the grids hold only texts
// and row indexes. A new date is loaded into new plans, which replace the
// shown ones only when both loaded. When the tech cards were reloaded
// elsewhere (their pointers then dangle in the plans), the date is loaded
// again before the plans are used.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "modules/modulebase.h"

class QAbstractButton;
class QComboBox;
class QTableWidget;
class TAttendancePanel;
class TBFPlan;
class TBFPlanRows;
class TLTPlan;
class TLTPlanItem;
class TLTPlanRows;
struct TLTPlanRow;
class TNylonSummary;
class TPlanSheet;
class TStringGridSearcher;
namespace Ui {
class frmLTPlanManager;
}

// A row of the winding plan as shown: its row in the row list and the note
// as the operator left it (what a print sheet takes).
struct TLTPlanSheetRow {
  const TLTPlanRow *Row = nullptr;
  QString Note;
};

class TfrmLTPlanManager : public TfrmModuleBase {
  Q_OBJECT
 public:
  explicit TfrmLTPlanManager(QWidget *parent = nullptr);
  ~TfrmLTPlanManager() override;

  static QString ModuleCaption();
  static QString ModulePrivileges();
  static QString ModuleIconName();

  void LoadButtonGlyphs() override;
  void LoadData() override;

  // The shown day (null before the first load succeeded).
  TBFPlan *BFPlan() const { return m_bfPlan.get(); }
  TLTPlan *LTPlan() const { return m_ltPlan.get(); }
  const TBFPlanRows *BFPlanRows() const { return m_bfRows.get(); }
  const TLTPlanRows *LTPlanRows() const { return m_ltRows.get(); }
  int BFErrorCount() const { return m_bfErrorCount; }
  TStringGridSearcher *Searcher() const { return m_searcher.get(); }

  // The grid of the current page; null on the statistics page.
  QTableWidget *ActiveGrid() const;
  QString PlanDateText() const;    // "yyyy年MM月dd日"
  QString PlanPeriodText() const;  // the day before "yyyy年MM月dd日" + "～dd日"
  QString SelectedDeptName() const;
  QString SelectedDeptPath(const QString &separator) const;
  QString LTWorkshopName() const;  // "<root>\络筒车间" of the selected branch
  QString DeptFilter() const;

  // The winding plan rows in the order shown, notes as edited.
  QList<TLTPlanSheetRow> LTPlanSheetRows() const;
  // The covered yarns that consume the item's nylon (one per line, or comma
  // text); empty when the plans are not current.
  QString CoveredYarnsText(const TLTPlanItem &item, bool onePerLine) const;
  // Completes and checks the attendance panel before a print.
  bool ValidateAttendance();

  // Event handlers; sender tells who caused the change (null: the program).
  void dtpPlanDateChange(QObject *sender);
  void sbtPriorDayClick();
  void sbtNextDayClick();
  void tvDeptsSelectionChanged(QObject *sender);
  void rbByLTDeptClick();
  void rbByBFDeptClick();
  void chbAllowPlanAfterMidNightChange(QObject *sender);
  void ChangeSheet(QAbstractButton *sender);
  void sgLTPlanSelectCell(int row, int column);
  QString sgLTPlanGetCellHint(int row) const;
  void getGroupLeaders(QComboBox *sender);
  void cbxGroupLeader0EditingDone();
  void cbxGroupLeader1EditingDone();
  void sbtPrintLTPlanClick();
  void sbtPrintNylonTubesSwapClick();

 protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void SetupGrids();
  void SetupSearcher();
  void ConnectHandlers();
  void SetupSumGrid();
  void BuildDeptTree();
  // Loads the date of the picker into new plans and replaces the shown ones
  // only when both loaded; otherwise the picker returns to the shown date
  // and the error is passed on.
  void LoadPlans();
  void RefreshView();
  void FillBFPlanGrid();
  void FillNylonSummary();
  void FillLTPlan();
  void LoadAttendance();
  void ShowPrintStatus();
  void Panel4Resize();
  void AfterHeaderSort(QTableWidget *grid);
  bool CardsCurrent() const;
  void ReloadIfCardsChanged();
  void SetPickerDate(const QDate &date);
  // Every action that reads or replaces the grid first takes the note the
  // operator is typing.
  void CommitNoteEditor();
  QDate PlanDate() const;
  TPlanSheet ShownPlanSheet() const;
  // The remark memo as lines (none when it is empty).
  QStringList RemarkLines() const;
  void SetRemarkLines(const QStringList &lines);

  std::unique_ptr<Ui::frmLTPlanManager> ui;
  std::unique_ptr<TBFPlan> m_bfPlan;
  std::unique_ptr<TLTPlan> m_ltPlan;
  std::unique_ptr<TBFPlanRows> m_bfRows;
  std::unique_ptr<TNylonSummary> m_summary;
  std::unique_ptr<TLTPlanRows> m_ltRows;
  // The remark lines the program last wrote into the memo: while the memo
  // still holds them, a print renews them.
  QStringList m_programRemark;
  std::unique_ptr<TStringGridSearcher> m_searcher;
  std::unique_ptr<TAttendancePanel> m_attendance;
  int m_bfErrorCount = 0;
  quint64 m_cardReloadCount = 0;  // TechCards().ReloadCount() when the plans were loaded
  int m_reloadListener = -1;
  bool m_cellTextErrorsShown = false;  // the covering plan's text errors of this load
  bool m_loading = false;              // a date load runs
};

void registerLTPlanModule();
