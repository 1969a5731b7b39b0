/*
 * Runs the winding-plan module. The constructor builds the grids, the searcher, the attendance
 * panel and the signal connections, and LoadData restores the saved department and loads the
 * picker's date. A date change goes through dtpPlanDateChange, guarded by m_loading, into
 * LoadPlans. LoadPlans builds both plans and swaps them in only when both constructors succeed.
 * RefreshView then rebuilds the row lists that borrow those plans, and fills the grids, titles,
 * attendance and status. RefreshView, showEvent and CoveredYarnsText compare the tech cards'
 * reload count with the one taken at load before they trust the plans, and most handlers commit
 * the open note editor before the grid changes.
 */
#include "ui/ltplan/ltplanmanager.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolTip>

#include "cards/techcards.h"
#include "core/appclock.h"
#include "core/appconfig.h"
#include "core/format.h"
#include "core/messagebox.h"
#include "core/runlog.h"
#include "gui/glyph.h"
#include "gui/waitscope.h"
#include "modules/appmodules.h"
#include "modules/openeditor.h"
#include "modules/stringgridsearcher.h"
#include "production/bfplan.h"
#include "production/bfplanrows.h"
#include "production/ltplan.h"
#include "production/ltplanrows.h"
#include "production/machines.h"
#include "production/nylonsummary.h"
#include "production/plansheets.h"
#include "production/planstatus.h"
#include "ui/ltplan/attendancepanel.h"
#include "ui/ltplan/depttree.h"
#include "ui/ltplan/plangriddelegates.h"
#include "ui/ltplan/plangrids.h"
#include "ui/ltplan/planlook.h"
#include "ui/ltplan/sheetprinting.h"
#include "ui_ltplanmanager.h"
#include "users/privilegenames.h"

namespace {
const QString kCaption = QStringLiteral("络筒计划");
const QString kIconName = QStringLiteral("PLAN_MANAGER_ICON");
const QString kDeptKey = QStringLiteral("查看包覆计划.部门");
// Configuration key under which the print's extra blank row count is kept between sessions; the
// spin box writes it on every change and again in the destructor.
const QString kExtraBlankRowsKey = QStringLiteral("LT_PLAN.PRINT.EXTRA_BLANK_ROWS");
const QString kBFPlanTitle = QStringLiteral("%s%s包覆开机计划");
const QString kSummaryTitle = QStringLiteral("%s%s锦纶需求汇总");
const QString kLTPlanTitle = QStringLiteral("%s%s络筒生产计划");
const QString kDateFormat = QStringLiteral("yyyy年MM月dd日");
const QString kPeriodEndFormat = QStringLiteral("～dd日");
// Appended to the text of the selected branch's top-level node to name the winding workshop.
const QString kWorkshopSuffix = QStringLiteral("\\络筒车间");
// Debug text for a hovered grid row that has no row-list entry; the row is shown counting from
// one.
const QString kNoPlanRow = QStringLiteral("Row[%d]没有对应的络筒计划");
const QString kEmptyBFPlan = QStringLiteral("当前开机计划是空的，不能打印");
const QString kDeptWithoutPlan = QStringLiteral("%s没有计划开机的包覆机，不能打印");
const QString kEmptyLTPlan = QStringLiteral("计划是空的，不能打印");
// Attendance is recorded per workshop: a print needs the department.
const QString kChooseDept = QStringLiteral("请先在左边选择部门，再打印");
// Dynamic property that holds each page button's page index, set in ConnectHandlers and read in
// ChangeSheet.
const char kTagProperty[] = "tag";

// Indexes of the pages of ui->pc, in the same order as the four page buttons get their tags: 0
// covering plan, 1 nylon summary, 2 winding plan, 3 statistics.
enum TPage { pgBF, pgSummary, pgLT, pgStats };

constexpr int kBFRowHeight = 48;
constexpr int kLTRowHeight = 24;
constexpr int kSumRowHeight = 26;

// The busy animation for a scope, ended also when the scope is left by an
// exception.
class TBusyScope {
 public:
  // Raises the busy state on construction and drops it in the destructor, so an exception thrown
  // inside LoadPlans still clears it.
  explicit TBusyScope(TfrmModuleBase &frame) : m_frame(frame) { m_frame.SetBusy(true); }
  ~TBusyScope() { m_frame.SetBusy(false); }
  TBusyScope(const TBusyScope &) = delete;
  TBusyScope &operator=(const TBusyScope &) = delete;

 private:
  TfrmModuleBase &m_frame;
};

// Without autoFillBackground the widget does not paint its Window colour, and the palette change
// would not show.
void SetBackground(QWidget *widget, const QColor &colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// QColor::name gives the "#rrggbb" form that the style sheets in ShowPrintStatus accept.
QString CssColour(const TRgb &rgb) { return ToColour(rgb).name(); }
}  // namespace

TfrmLTPlanManager::TfrmLTPlanManager(QWidget *parent)
    : TfrmModuleBase(ModuleCaption(), parent), ui(std::make_unique<Ui::frmLTPlanManager>()) {
  setObjectName(QStringLiteral("frmLTPlanManager"));
  // The designer form is set up on a separate widget, which the module base then shows as its work
  // area.
  auto *content = new QWidget;
  ui->setupUi(content);
  SetWorkAreaContent(content);
  SetupGrids();
  // Each entry binds one shift's leader combo, its label, the head-count edit and its label;
  // leaders 0 and 1 are later mirrored into 3 and 4.
  m_attendance = std::make_unique<TAttendancePanel>(QList<TShiftFields>{
      {ui->cbxGroupLeader0, ui->lbGroupLeader0, ui->leAttendance0, ui->lbAttendance0},
      {ui->cbxGroupLeader1, ui->lbGroupLeader1, ui->leAttendance1, ui->lbAttendance1},
      {ui->cbxGroupLeader2, ui->lbGroupLeader2, ui->leAttendance2, ui->lbAttendance2},
      {ui->cbxGroupLeader3, ui->lbGroupLeader3, ui->leAttendance3, ui->lbAttendance3},
      {ui->cbxGroupLeader4, ui->lbGroupLeader4, ui->leAttendance4, ui->lbAttendance4}});
  // The order below matters. ChangeSheet reads the tag property set in ConnectHandlers and asks
  // the searcher whether it has searched. SetupSumGrid needs the plan grid's columns from
  // SetupGrids.
  SetupSearcher();
  ConnectHandlers();
  ui->NylonTubeStatsPage->SetFilterSource([this] { return DeptFilter(); });
  ChangeSheet(ui->sbtLTPlan);
  BuildDeptTree();
  SetupSumGrid();
  // The picker is set to tomorrow with its signals blocked, so nothing loads here; LoadData does
  // the first load.
  SetPickerDate(Now().date().addDays(1));
  ui->speExtraBlanRows->setValue(AppConfig().GetValue(kExtraBlankRowsKey).toInt());
  // Qualified, so this class's version runs explicitly; no override from a further derived class
  // is reached during construction anyway.
  TfrmLTPlanManager::LoadButtonGlyphs();
}

TfrmLTPlanManager::~TfrmLTPlanManager() {
  // Written again here as well as on every spin box change.
  AppConfig().SetValue(kExtraBlankRowsKey, QString::number(ui->speExtraBlanRows->value()));
  // A negative id means LoadData never registered a listener; removing it keeps the card reload
  // callback from reaching a destroyed frame.
  if (m_reloadListener >= 0) TechCards().RemoveReloadListener(m_reloadListener);
}

QString TfrmLTPlanManager::ModuleCaption() { return kCaption; }
QString TfrmLTPlanManager::ModulePrivileges() { return LTPlanPrivileges; }
QString TfrmLTPlanManager::ModuleIconName() { return kIconName; }

void TfrmLTPlanManager::LoadButtonGlyphs() {
  TfrmModuleBase::LoadButtonGlyphs();
  // Resource names of the glyphs; SetupGrids is not involved, only the buttons and the two arrow
  // images.
  LoadGlyph(ui->sbtPriorDay, QStringLiteral("DBNAVPRIOR"));
  LoadGlyph(ui->sbtNextDay, QStringLiteral("DBNAVNEXT"));
  LoadGlyph(ui->sbtSearchNext, QStringLiteral("SORTASC"));
  LoadGlyph(ui->sbtSearchPrev, QStringLiteral("SORTDESC"));
  for (QLabel *image : {ui->Image1, ui->Image2})
    image->setPixmap(LoadGlyphPixmap(QStringLiteral("DBNAVNEXT")));
}

// ------------------------------------------------------------------ set-up

void TfrmLTPlanManager::SetupGrids() {
  // Makes a per-grid predicate for the delegates: a cell is highlighted only while the searcher
  // works on that same grid and reports the cell's index as found. CellToIndex takes the column
  // first.
  const auto found = [this](QTableWidget *grid) {
    return [this, grid](int row, int column) {
      return m_searcher && m_searcher->Control() == grid &&
             m_searcher->IsFound(m_searcher->CellToIndex(column, row));
    };
  };
  SetupPlanGrid(*ui->sgBFPlan, BFPlanColumns(), kBFRowHeight, QColor(Qt::white),
                BgrColour(kBFPlanAlternateBgr));
  // The column constant minus one is the grid column, as with lcNote below.
  ui->sgBFPlan->setColumnHidden(bcUpdatedAt - 1, true);
  ui->sgBFPlan->setItemDelegate(new TBFPlanDelegate(ui->sgBFPlan, found(ui->sgBFPlan)));

  SetupPlanGrid(*ui->SummaryGrid, SummaryColumns(), kBFRowHeight, BgrColour(kGridColourBgr),
                BgrColour(kGridAlternateBgr));
  ui->SummaryGrid->setWordWrap(true);
  ui->SummaryGrid->setItemDelegate(new TSummaryDelegate(ui->SummaryGrid, found(ui->SummaryGrid)));

  SetupPlanGrid(*ui->sgLTPlan, LTPlanColumns(TLTPlanRows::ColumnTitles(PlanDate())), kLTRowHeight,
                BgrColour(kGridColourBgr), BgrColour(kGridAlternateBgr));
  ui->sgLTPlan->setItemDelegate(new TLTPlanDelegate(ui->sgLTPlan, found(ui->sgLTPlan)));
  ui->sgLTPlan->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::SelectedClicked |
                                QAbstractItemView::AnyKeyPressed);
  ui->sgLTPlan->viewport()->installEventFilter(this);

  // A header click sorts the grid itself, so AfterHeaderSort only has to drop the search hits and
  // redo the summary spans.
  for (QTableWidget *grid : {ui->sgBFPlan, ui->SummaryGrid, ui->sgLTPlan})
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, grid] { AfterHeaderSort(grid); });
  // The empty rows until the first load.
  ::FillBFPlanGrid(*ui->sgBFPlan, nullptr);
  FillSummaryGrid(*ui->SummaryGrid, nullptr);
  FillLTPlanGrid(*ui->sgLTPlan, nullptr);

  // The total row shows no column titles of its own; it lines up with the plan grid's header
  // through SetupSumGrid.
  ui->sgLTPlanSum->setFont(NumberFont(16, true));
  ui->sgLTPlanSum->horizontalHeader()->hide();
  ui->sgLTPlanSum->verticalHeader()->setFont(NumberFont(16, true));
  ui->sgLTPlanSum->verticalHeader()->setDefaultSectionSize(kSumRowHeight);
  ui->sgLTPlanSum->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QPalette sumPalette = ui->sgLTPlanSum->palette();
  sumPalette.setColor(QPalette::Base, QColor(255, 255, 0));
  ui->sgLTPlanSum->setPalette(sumPalette);
  // Hidden here; FillLTPlanSum decides what the total row shows.
  ui->sgLTPlanSum->hide();

  // The selector limits the lime background to the title label itself.
  ui->pnBFPlanTitle->setStyleSheet(QStringLiteral("#pnBFPlanTitle { background-color: lime; }"));
  for (QLabel *title : {ui->pnBFPlanTitle, ui->pnNylonSummaryTitle, ui->pnLTPlanTitle})
    title->setFont(TitleFont());
  for (QWidget *child :
       {static_cast<QWidget *>(ui->chbAllowPlanAfterMidNight),
        static_cast<QWidget *>(ui->sbtPrintNylonTubesSwap), static_cast<QWidget *>(ui->Label4),
        static_cast<QWidget *>(ui->speExtraBlanRows), static_cast<QWidget *>(ui->sbtPrintLTPlan)})
    child->setFont(GridFont(14));
  QFont conflictFont = GridFont(16);
  conflictFont.setBold(true);
  ui->lbFlagConflict->setFont(conflictFont);
  ui->lbFlagConflict->setStyleSheet(QStringLiteral("color: red;"));
  // Shown by FillLTPlan only when the winding rows report a conflict.
  ui->lbFlagConflict->hide();
  ui->dtpPlanDate->setFont(NumberFont(16));
  ui->mmLTPlanRemark->setFont(GridFont(14));
  ui->tvDepts->setFont(GridFont(14));
  SetBackground(ui->pn3Shifts, BgrColour(kThreeShiftsBgr));
  SetBackground(ui->pn2Shifts, BgrColour(kTwoShiftsBgr));
  SetBackground(ui->pnFrameStatus, palette().color(QPalette::ToolTipBase));
  ui->pnFrameStatus->setFont(GridFont(14));
  ui->lbBFPlanChanged->hide();
  ui->lbSearchResult->hide();
}

void TfrmLTPlanManager::SetupSearcher() {
  // The searcher gets no fixed grid. It asks the lambda for the grid of the current page, and the
  // statistics page falls to the default, the winding plan grid.
  m_searcher = std::make_unique<TStringGridSearcher>(
      nullptr, ui->edSearch, ui->sbtSearchPrev, ui->sbtSearchNext, ui->lbSearchResult,
      [this]() -> QTableWidget * {
        switch (ui->pc->currentIndex()) {
          case pgBF:
            return ui->sgBFPlan;
          case pgSummary:
            return ui->SummaryGrid;
          default:
            return ui->sgLTPlan;
        }
      },
      [this](TSearcher *) {
        // Hit highlighting is painted by the delegates, so a change only needs a repaint of the
        // viewport.
        if (QTableWidget *grid = m_searcher->Control()) grid->viewport()->update();
      },
      [this](TSearcher *, int index) {
        // A hit index is turned back into row and column, and that cell becomes current, which
        // also scrolls to it.
        const TGridCell cell = m_searcher->IndexToCell(index);
        if (QTableWidget *grid = m_searcher->Control()) grid->setCurrentCell(cell.row, cell.column);
      });
}

void TfrmLTPlanManager::ConnectHandlers() {
  auto *pages = new QButtonGroup(this);
  const QList<QAbstractButton *> buttons = {ui->sbtBFPlan, ui->sbtNylonSummary, ui->sbtLTPlan,
                                            ui->sbtNylonTubeStats};
  // The tag is the button's place in the list, which matches TPage, so ChangeSheet can use it as
  // the page index.
  for (int tag = 0; tag < buttons.size(); ++tag) {
    buttons[tag]->setProperty(kTagProperty, tag);
    pages->addButton(buttons[tag]);
    connect(buttons[tag], &QAbstractButton::clicked, this,
            [this, button = buttons[tag]] { ChangeSheet(button); });
  }
  // The picker is the sender, so a date chosen by the user loads and refreshes the view.
  connect(ui->dtpPlanDate, &QDateEdit::dateChanged, this,
          [this] { dtpPlanDateChange(ui->dtpPlanDate); });
  connect(ui->sbtPrintLTPlan, &QToolButton::clicked, this, &TfrmLTPlanManager::sbtPrintLTPlanClick);
  connect(ui->sbtPrintNylonTubesSwap, &QToolButton::clicked, this,
          &TfrmLTPlanManager::sbtPrintNylonTubesSwapClick);
  connect(ui->sbtPriorDay, &QToolButton::clicked, this, &TfrmLTPlanManager::sbtPriorDayClick);
  connect(ui->sbtNextDay, &QToolButton::clicked, this, &TfrmLTPlanManager::sbtNextDayClick);
  connect(ui->tvDepts, &QTreeWidget::itemSelectionChanged, this,
          [this] { tvDeptsSelectionChanged(ui->tvDepts); });
  connect(ui->rbByLTDept, &QRadioButton::clicked, this, &TfrmLTPlanManager::rbByLTDeptClick);
  connect(ui->rbByBFDept, &QRadioButton::clicked, this, &TfrmLTPlanManager::rbByBFDeptClick);
  connect(ui->chbAllowPlanAfterMidNight, &QCheckBox::toggled, this,
          [this] { chbAllowPlanAfterMidNightChange(ui->chbAllowPlanAfterMidNight); });
  connect(ui->sgLTPlan, &QTableWidget::currentCellChanged, this,
          [this](int row, int column) { sgLTPlanSelectCell(row, column); });
  // Each leader list is refilled just before it opens, from the selected workshop's leaders.
  for (TLeaderComboBox *combo : {ui->cbxGroupLeader0, ui->cbxGroupLeader1, ui->cbxGroupLeader2,
                                 ui->cbxGroupLeader3, ui->cbxGroupLeader4})
    connect(combo, &TLeaderComboBox::aboutToShowPopup, this,
            [this, combo] { getGroupLeaders(combo); });
  // Shifts 0 and 1 are mirrored into shifts 3 and 4. Both a typed text (editingFinished) and a
  // text picked from the list (textActivated) trigger the copy.
  for (QComboBox *combo : {static_cast<QComboBox *>(ui->cbxGroupLeader0),
                           static_cast<QComboBox *>(ui->cbxGroupLeader1)}) {
    const auto done = combo == ui->cbxGroupLeader0 ? &TfrmLTPlanManager::cbxGroupLeader0EditingDone
                                                   : &TfrmLTPlanManager::cbxGroupLeader1EditingDone;
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this, done);
    connect(combo, &QComboBox::textActivated, this, done);
  }
  // Stored at once too: at the program's end the configuration is written
  // before the frames go.
  connect(ui->speExtraBlanRows, &QSpinBox::valueChanged, this,
          [](int rows) { AppConfig().SetValue(kExtraBlankRowsKey, QString::number(rows)); });
  // Panel4's resize events recentre the page switcher in eventFilter.
  ui->Panel4->installEventFilter(this);
}

// The total row sits under the plan grid: its vertical header under the
// row numbers, "合计" under the first three columns, each total under its
// column, and a last column under the note (which has no total) so that
// both grids scroll sideways over the same width.
void TfrmLTPlanManager::SetupSumGrid() {
  QTableWidget &plan = *ui->sgLTPlan;
  QTableWidget &sum = *ui->sgLTPlanSum;
  // Only the first call sets the column count and makes the connections; later calls, made by
  // those same signals, only copy widths. Example: a plan grid of 10 columns gives 8 sum columns,
  // where column 0 spans plan columns 0 to 2, columns 1 to 6 match plan columns 3 to 8, and column
  // 7 matches plan column 9.
  if (sum.columnCount() == 0) {
    sum.setColumnCount(plan.columnCount() - 2);
    connect(plan.horizontalHeader(), &QHeaderView::sectionResized, this,
            &TfrmLTPlanManager::SetupSumGrid);
    connect(plan.verticalHeader(), &QHeaderView::geometriesChanged, this,
            &TfrmLTPlanManager::SetupSumGrid);
    connect(plan.horizontalScrollBar(), &QScrollBar::valueChanged, sum.horizontalScrollBar(),
            &QScrollBar::setValue);
  }
  sum.verticalHeader()->setFixedWidth(plan.verticalHeader()->width());
  sum.setColumnWidth(0, plan.columnWidth(0) + plan.columnWidth(1) + plan.columnWidth(2));
  for (int c = 1; c < sum.columnCount() - 1; ++c) sum.setColumnWidth(c, plan.columnWidth(c + 2));
  // The plan grid's vertical scroll bar width is added to the last column.
  sum.setColumnWidth(sum.columnCount() - 1, plan.columnWidth(plan.columnCount() - 1) +
                                                plan.verticalScrollBar()->sizeHint().width());
  // Matches the current scroll position; the connection above only follows later moves.
  sum.horizontalScrollBar()->setValue(plan.horizontalScrollBar()->value());
}

void TfrmLTPlanManager::BuildDeptTree() {
  // Signals are blocked so rebuilding fires no selection change; the radio button handlers call
  // tvDeptsSelectionChanged themselves afterwards.
  const QSignalBlocker blocker(ui->tvDepts);
  if (!ui->rbByBFDept->isChecked()) return BuildLTAreaTree(*ui->tvDepts);
  QStringList positions;
  // The covering-department tree is built from the Position of each covering machine.
  for (int i = 0; i < BFMachines().Count(); ++i) positions.append(BFMachines().At(i)->Position);
  BuildBFDeptTree(*ui->tvDepts, positions);
}

// ----------------------------------------------------------------- loading

void TfrmLTPlanManager::LoadData() {
  TfrmModuleBase::LoadData();
  // The null sender loads the plans without refreshing; the refresh comes from the department
  // selection below.
  dtpPlanDateChange(nullptr);
  // Registered once; the id is kept so the destructor can remove it.
  if (m_reloadListener < 0) {
    // Called on the thread that reloaded the cards; the date is loaded
    // again on the GUI thread, at once when the plans are on screen.
    m_reloadListener = TechCards().AddReloadListener([this] {
      QMetaObject::invokeMethod(
          this,
          [this] {
            // A hidden frame is brought up to date by showEvent when it shows again.
            if (isVisible()) ReloadIfCardsChanged();
          },
          Qt::QueuedConnection);
    });
  }
  // The saved path uses "/", as tvDeptsSelectionChanged writes it. An unknown path falls back to
  // the first top-level node, and an empty tree refreshes the view directly.
  QTreeWidgetItem *node = FindNodeByPath(*ui->tvDepts, AppConfig().GetValue(kDeptKey), "/");
  if (!node) node = ui->tvDepts->topLevelItem(0);
  if (!node) return RefreshView();
  // A first opening retried after a failed load finds the node current
  // already, without a selection change: the view is refreshed either way.
  {
    const QSignalBlocker quiet(ui->tvDepts);
    ui->tvDepts->setCurrentItem(node);
  }
  tvDeptsSelectionChanged(ui->tvDepts);
}

void TfrmLTPlanManager::dtpPlanDateChange(QObject *sender) {
  // One load at a time: the grids, titles and a print must be of the date
  // the picker shows.
  if (m_loading) return;
  // The rollback resets m_loading even when LoadPlans throws, so a failed load does not block
  // later ones.
  const QScopedValueRollback loading(m_loading, true);
  // The note being typed is taken into the grid before the plans and grid rows are replaced.
  CommitNoteEditor();
  TWaitScope wait;
  LoadPlans();
  // Calls from LoadData pass null and leave the refresh to the department handler.
  if (sender == ui->dtpPlanDate) RefreshView();
}

void TfrmLTPlanManager::LoadPlans() {
  const QDate date = ui->dtpPlanDate->date();
  QStringList loadErrors;
  // Load errors are collected and shown only after the new plans are in place, so the messages
  // refer to the date actually shown.
  const TPlanErrorSink sink = [&loadErrors](const QString &text) { loadErrors.append(text); };
  std::unique_ptr<TBFPlan> bfPlan;
  std::unique_ptr<TLTPlan> ltPlan;
  try {
    TBusyScope busy(*this);
    m_searcher->Clear();
    bfPlan = std::make_unique<TBFPlan>(date, sink);
    // The winding plan takes the date the covering plan reports and the workshop of the selected
    // branch.
    ltPlan = std::make_unique<TLTPlan>(bfPlan->Date(), LTWorkshopName(), sink);
    bfPlan->SetFilter(DeptFilter());
    // The winding plan takes the covering plan's filter, so both see the same departments.
    ltPlan->SetFilter(bfPlan->Filter());
  } catch (...) {
    // The picker already shows the failed date; it returns to the date of the plans still shown,
    // and the exception goes on to the caller.
    if (m_bfPlan) SetPickerDate(m_bfPlan->Date());
    throw;
  }
  // The row lists borrow the plans they were made from.
  m_bfRows.reset();
  m_summary.reset();
  m_ltRows.reset();
  m_ltPlan = std::move(ltPlan);
  m_bfPlan = std::move(bfPlan);
  // Snapshot compared by CardsCurrent; it goes stale once the cards are reloaded elsewhere.
  m_cardReloadCount = TechCards().ReloadCount();
  // Reset so FillBFPlanGrid reports the new day's cell text errors once.
  m_cellTextErrorsShown = false;
  // The picker shows the plan's own date.
  SetPickerDate(m_bfPlan->Date());
  if (!loadErrors.isEmpty()) ShowMessage(loadErrors.join(QStringLiteral("\r\n")), MsgIcon::Error);
}

void TfrmLTPlanManager::sbtPriorDayClick() {
  // Ignored during a load. Otherwise the picker moves one day with its signals blocked, and the
  // explicit call loads with the picker as sender, so the view refreshes. If that load throws,
  // LoadPlans puts the picker back.
  if (m_loading) return;
  SetPickerDate(ui->dtpPlanDate->date().addDays(-1));
  dtpPlanDateChange(ui->dtpPlanDate);
}

void TfrmLTPlanManager::sbtNextDayClick() {
  if (m_loading) return;
  SetPickerDate(ui->dtpPlanDate->date().addDays(1));
  dtpPlanDateChange(ui->dtpPlanDate);
}

// Without loading: the caller loads or has loaded.
void TfrmLTPlanManager::SetPickerDate(const QDate &date) {
  const QSignalBlocker blocker(ui->dtpPlanDate);
  ui->dtpPlanDate->setDate(date);
}

bool TfrmLTPlanManager::CardsCurrent() const {
  // Equal counts mean no card reload happened since the plans were loaded.
  return TechCards().ReloadCount() == m_cardReloadCount;
}

void TfrmLTPlanManager::ReloadIfCardsChanged() {
  // No plan means nothing loaded yet, so there is nothing to renew.
  if (m_bfPlan && !CardsCurrent()) dtpPlanDateChange(ui->dtpPlanDate);
}

// The frame hides when it is closed, at log-off and behind another module.
void TfrmLTPlanManager::hideEvent(QHideEvent *event) {
  // The note is committed before the frame hides, so a typed note is not left in an open editor.
  CommitNoteEditor();
  TfrmModuleBase::hideEvent(event);
}

void TfrmLTPlanManager::CommitNoteEditor() { CommitOpenEditor(*ui->sgLTPlan); }

void TfrmLTPlanManager::showEvent(QShowEvent *event) {
  TfrmModuleBase::showEvent(event);
  // The reload listener skips hidden frames; this catches up on a card reload that happened while
  // the frame was hidden.
  if (Loaded()) ReloadIfCardsChanged();
}

// ------------------------------------------------------------ departments

void TfrmLTPlanManager::tvDeptsSelectionChanged(QObject *sender) {
  CommitNoteEditor();
  // Stored with "/" so LoadData can find the node again with FindNodeByPath.
  AppConfig().SetValue(kDeptKey, SelectedDeptPath(QStringLiteral("/")));
  // Before the first load there are no plans to filter; the filter is then applied when the plans
  // are made.
  if (m_bfPlan) {
    m_bfPlan->SetFilter(DeptFilter());
    m_ltPlan->SetFilter(m_bfPlan->Filter());
  }
  // A fill clears the sort indicator; the grid in view keeps its sort.
  QTableWidget *grid = ActiveGrid();
  // The sort is read before RefreshView, since the fill clears the sort indicator.
  const int sortColumn = grid ? SortColumn(*grid) : -1;
  const Qt::SortOrder order =
      grid ? grid->horizontalHeader()->sortIndicatorOrder() : Qt::AscendingOrder;
  // Only a change from the tree refreshes; the radio buttons also pass the tree as sender.
  if (sender == ui->tvDepts) RefreshView();
  m_searcher->Clear();
  if (!grid) return;
  if (sortColumn >= 0) {
    SortGrid(*grid, sortColumn, order);
    AfterHeaderSort(grid);
  }
  // The first row becomes current, keeping the current column; -1 when no column is current
  // becomes 0.
  if (grid->rowCount() > 0) grid->setCurrentCell(0, qMax(grid->currentColumn(), 0));
}

void TfrmLTPlanManager::rbByLTDeptClick() {
  // The tree is rebuilt by the other grouping, then handled like a new selection, because the
  // rebuild's signals were blocked.
  BuildDeptTree();
  tvDeptsSelectionChanged(ui->tvDepts);
}

void TfrmLTPlanManager::rbByBFDeptClick() {
  BuildDeptTree();
  tvDeptsSelectionChanged(ui->tvDepts);
}

namespace {
// The first selected item, or null when nothing is selected.
QTreeWidgetItem *SelectedNode(const QTreeWidget &tree) {
  const QList<QTreeWidgetItem *> selected = tree.selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}
}  // namespace

QString TfrmLTPlanManager::SelectedDeptName() const {
  // With no selection the first top-level name is used, and an empty tree gives an empty name.
  if (const QTreeWidgetItem *node = SelectedNode(*ui->tvDepts)) return node->text(0);
  const QTreeWidgetItem *top = ui->tvDepts->topLevelItem(0);
  return top ? top->text(0) : QString();
}

QString TfrmLTPlanManager::SelectedDeptPath(const QString &separator) const {
  return NodePath(SelectedNode(*ui->tvDepts), separator);
}

QString TfrmLTPlanManager::LTWorkshopName() const {
  const QTreeWidgetItem *node = SelectedNode(*ui->tvDepts);
  // Empty when nothing is selected; the print refuses with kChooseDept in that case.
  if (!node) return {};
  while (node->parent()) node = node->parent();
  // Climbs to the top-level node, so any node below one root gives that root's text with
  // kWorkshopSuffix.
  return node->text(0) + kWorkshopSuffix;
}

QString TfrmLTPlanManager::DeptFilter() const {
  // The filter depends on both the node and the grouping, by covering or by winding department.
  return DeptFilterOf(SelectedNode(*ui->tvDepts), ui->rbByBFDept->isChecked());
}

void TfrmLTPlanManager::chbAllowPlanAfterMidNightChange(QObject *sender) {
  // The covering rows are built with the checkbox state, so a user toggle rebuilds the view.
  if (sender == ui->chbAllowPlanAfterMidNight) RefreshView();
}

// ----------------------------------------------------------------- pages

void TfrmLTPlanManager::ChangeSheet(QAbstractButton *sender) {
  CommitNoteEditor();
  // The tag was set in ConnectHandlers from the button's place in the list.
  const int page = sender->property(kTagProperty).toInt();
  ui->pc->setCurrentIndex(page);
  for (QAbstractButton *button : {static_cast<QAbstractButton *>(ui->sbtBFPlan),
                                  static_cast<QAbstractButton *>(ui->sbtNylonSummary),
                                  static_cast<QAbstractButton *>(ui->sbtLTPlan),
                                  static_cast<QAbstractButton *>(ui->sbtNylonTubeStats)})
    button->setChecked(button == sender);
  // The statistics page uses its own filter source, so it hides the date, search, department and
  // status widgets.
  const bool v = !ui->sbtNylonTubeStats->isChecked();
  for (QWidget *widget :
       {static_cast<QWidget *>(ui->sbtPriorDay), static_cast<QWidget *>(ui->dtpPlanDate),
        static_cast<QWidget *>(ui->sbtNextDay), static_cast<QWidget *>(ui->edSearch),
        static_cast<QWidget *>(ui->sbtSearchNext), static_cast<QWidget *>(ui->sbtSearchPrev),
        static_cast<QWidget *>(ui->gbDepts), static_cast<QWidget *>(ui->pnFrameStatus)})
    widget->setVisible(v);
  // The hit count shows only where search applies and only after a search.
  ui->lbSearchResult->setVisible(v && m_searcher->Searched());
}

QTableWidget *TfrmLTPlanManager::ActiveGrid() const {
  switch (ui->pc->currentIndex()) {
    case pgBF:
      return ui->sgBFPlan;
    case pgSummary:
      return ui->SummaryGrid;
    case pgLT:
      return ui->sgLTPlan;
    default:
      return nullptr;
  }
}

// Centres the switcher in its parent. Example: a parent 800 wide and a switcher 200 wide give x =
// 300; adjustSize first brings the switcher to its content's size.
void TfrmLTPlanManager::Panel4Resize() {
  QWidget *switcher = ui->pnPageSwitcher;
  switcher->adjustSize();
  const int width = switcher->parentWidget()->contentsRect().width();
  switcher->move((width - switcher->width()) / 2,
                 (switcher->parentWidget()->height() - switcher->height()) / 2);
}

// After a header-click sort the search results point at moved cells, and
// the merged time slots follow the new order.
void TfrmLTPlanManager::AfterHeaderSort(QTableWidget *grid) {
  m_searcher->Clear();
  if (grid == ui->SummaryGrid) UpdateSummarySpans(*grid);
}

bool TfrmLTPlanManager::eventFilter(QObject *watched, QEvent *event) {
  // No return here: the resize event goes on to the base filter.
  if (watched == ui->Panel4 && event->type() == QEvent::Resize) Panel4Resize();
  if (watched == ui->sgLTPlan->viewport() && event->type() == QEvent::ToolTip) {
    const auto *help = static_cast<QHelpEvent *>(event);
    // The hint is for the row under the cursor, whatever the column.
    const QString hint = sgLTPlanGetCellHint(ui->sgLTPlan->rowAt(help->pos().y()));
    if (hint.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), hint.trimmed(), ui->sgLTPlan->viewport());
    // The tooltip event is consumed in both cases, so no default tooltip appears.
    return true;
  }
  return TfrmModuleBase::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the view

QDate TfrmLTPlanManager::PlanDate() const {
  // Before the first successful load this falls back to the picker's date.
  return m_bfPlan ? m_bfPlan->Date() : ui->dtpPlanDate->date();
}

QString TfrmLTPlanManager::PlanDateText() const { return PlanDate().toString(kDateFormat); }

QString TfrmLTPlanManager::PlanPeriodText() const {
  // The day before in full, then the plan day's number; addDays(-1) crosses into the previous
  // month or year when the plan day is the first.
  return PlanDate().addDays(-1).toString(kDateFormat) + PlanDate().toString(kPeriodEndFormat);
}

void TfrmLTPlanManager::RefreshView() {
  // Never read plans whose cards were freed by a reload elsewhere.
  if (m_bfPlan && !CardsCurrent()) LoadPlans();
  // Order matters: FillBFPlanGrid sets m_bfRows and m_bfErrorCount, which the tooltips, the sheets
  // and the status text below read, and the winding rows use m_bfPlan.
  FillBFPlanGrid();
  FillNylonSummary();
  FillLTPlan();
  LoadAttendance();
  ShowPrintStatus();
  ui->pnFrameStatus->setText(m_ltPlan ? PlanStatusText(m_bfErrorCount, *m_ltPlan) : QString());
}

void TfrmLTPlanManager::FillBFPlanGrid() {
  ui->pnBFPlanTitle->setText(Format(kBFPlanTitle, {PlanDateText(), SelectedDeptName()}));
  // With no plan the row list is null, and the grid gets empty rows.
  m_bfRows = m_bfPlan ? std::make_unique<TBFPlanRows>(*m_bfPlan,
                                                      ui->chbAllowPlanAfterMidNight->isChecked())
                      : nullptr;
  m_bfErrorCount = m_bfRows ? m_bfRows->ErrorCount() : 0;
  ::FillBFPlanGrid(*ui->sgBFPlan, m_bfRows.get());
  // Texts that could not be made are told once per loaded day.
  if (m_bfRows && !m_bfRows->Errors().isEmpty() && !m_cellTextErrorsShown) {
    m_cellTextErrorsShown = true;
    ShowMessage(m_bfRows->Errors().join(QStringLiteral("\r\n")), MsgIcon::Error);
  }
}

void TfrmLTPlanManager::FillNylonSummary() {
  ui->pnNylonSummaryTitle->setText(Format(kSummaryTitle, {PlanDateText(), SelectedDeptName()}));
  // The summary is made from the winding plan.
  m_summary = m_ltPlan ? std::make_unique<TNylonSummary>(*m_ltPlan) : nullptr;
  FillSummaryGrid(*ui->SummaryGrid, m_summary.get());
}

void TfrmLTPlanManager::FillLTPlan() {
  ui->pnLTPlanTitle->setText(Format(kLTPlanTitle, {PlanPeriodText(), SelectedDeptName()}));
  // The column titles depend on the plan date, so they are reset on every fill.
  SetColumnTitles(*ui->sgLTPlan, TLTPlanRows::ColumnTitles(PlanDate()));
  m_ltRows = m_ltPlan ? std::make_unique<TLTPlanRows>(*m_ltPlan, m_bfPlan.get()) : nullptr;
  ui->lbFlagConflict->setVisible(m_ltRows && m_ltRows->HasConflict());
  FillLTPlanGrid(*ui->sgLTPlan, m_ltRows.get());
  FillLTPlanSum(*ui->sgLTPlanSum, m_ltRows.get());
  // Stored so a print can tell whether the memo still holds the program's lines or was edited.
  m_programRemark = m_ltRows ? m_ltRows->RemarkLines() : QStringList();
  SetRemarkLines(m_programRemark);
}

QStringList TfrmLTPlanManager::RemarkLines() const {
  QStringList lines = ui->mmLTPlanRemark->toPlainText().split(QLatin1Char('\n'));
  // Splitting an empty memo gives one empty string, which becomes no lines; "a\n" still gives "a"
  // and an empty line.
  if (lines == QStringList{QString()}) lines.clear();
  return lines;
}

void TfrmLTPlanManager::SetRemarkLines(const QStringList &lines) {
  ui->mmLTPlanRemark->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmLTPlanManager::LoadAttendance() {
  // Without a plan the panel keeps what it showed before.
  if (m_ltPlan) m_attendance->Load(m_ltPlan->Attendances(), PlanDate());
}

void TfrmLTPlanManager::ShowPrintStatus() {
  QLabel *label = ui->lbBFPlanChanged;
  // Without a plan the label is hidden.
  if (!m_bfPlan) return label->hide();
  const TPrintStatus status = PrintStatusOf(*m_bfPlan);
  label->setText(status.Caption);
  const QString style = QStringLiteral("background-color: %1; color: %2; font-weight: %3;")
                            .arg(CssColour(status.Background), CssColour(status.Font),
                                 status.Bold ? QStringLiteral("bold") : QStringLiteral("normal"));
  // Setting a style sheet polishes the label anew even when it is the same.
  if (label->styleSheet() != style) label->setStyleSheet(style);
  label->show();
}

// ------------------------------------------------------ winding plan page

QList<TLTPlanSheetRow> TfrmLTPlanManager::LTPlanSheetRows() const {
  QList<TLTPlanSheetRow> rows;
  if (!m_ltRows) return rows;
  for (int r = 0; r < ui->sgLTPlan->rowCount(); ++r) {
    // Grid rows are walked in display order, so a header sort changes the sheet's order; rows with
    // no row-list index, like the empty placeholder rows, are skipped.
    const int index = RowIndexOf(*ui->sgLTPlan, r);
    if (index < 0) continue;
    // The note is read from the grid, so an edit not yet saved elsewhere still reaches the sheet.
    const QTableWidgetItem *note = ui->sgLTPlan->item(r, lcNote - 1);
    // Points into m_ltRows, so the result is valid only until the next FillLTPlan.
    rows.append({&m_ltRows->Rows().at(size_t(index)), note ? note->text() : QString()});
  }
  return rows;
}

void TfrmLTPlanManager::sgLTPlanSelectCell(int row, int column) {
  QTableWidget &grid = *ui->sgLTPlan;
  if (row < 0) return;
  // Any other column is sent to the note column; the setCurrentCell fires this handler again with
  // the note column, which then reaches the edit below.
  if (column != lcNote - 1) return grid.setCurrentCell(row, lcNote - 1);
  QTableWidgetItem *note = grid.item(row, column);
  // The editor follows the selection while the grid has the focus (opening
  // it would otherwise take the focus from the tree or the search edit).
  if (note && (note->flags() & Qt::ItemIsEditable) && grid.hasFocus()) grid.editItem(note);
}

QString TfrmLTPlanManager::sgLTPlanGetCellHint(int row) const {
  const int index = RowIndexOf(*ui->sgLTPlan, row);
  // A row with no index, or no row list yet, gives no hint and is logged.
  if (index < 0 || !m_ltRows) {
    LogDebug(Format(kNoPlanRow, {row + 1}));
    return {};
  }
  return CoveredYarnsText(*m_ltRows->Rows().at(size_t(index)).Item, true);
}

QString TfrmLTPlanManager::CoveredYarnsText(const TLTPlanItem &item, bool onePerLine) const {
  // Empty while the plans are stale, since the rows then hold card pointers freed by a reload.
  if (!m_ltPlan || !m_bfRows || !CardsCurrent()) return {};
  return ::CoveredYarnsText(item, *m_ltPlan, *m_bfRows, onePerLine);
}

bool TfrmLTPlanManager::ValidateAttendance() { return m_attendance->Validate(); }

// ---------------------------------------------------------------- printing

// The sheet as the page shows it: the grid's order, the notes as edited,
// the total row, the remark memo and the attendance panel.
TPlanSheet TfrmLTPlanManager::ShownPlanSheet() const {
  TPlanSheet sheet;
  // Expects loaded plans and rows; sbtPrintLTPlanClick checks for them first.
  sheet.TakePlanState(*m_bfPlan);
  sheet.title = ui->pnLTPlanTitle->text();
  // With no selected name, the workshop name stands in.
  sheet.dept = SelectedDeptName().isEmpty() ? LTWorkshopName() : SelectedDeptName();
  for (const TLTPlanSheetRow &shown : LTPlanSheetRows())
    sheet.AddRow(*shown.Row, shown.Note, CoveredYarnsText(*shown.Row->Item, false));
  sheet.TakeSums(*m_ltRows);
  sheet.remarkLines = RemarkLines();
  // The leader and head count are taken per shift as the panel shows them.
  for (int k = 0; k < TAttendancePanel::kShiftCount; ++k) {
    sheet.leaders[size_t(k)] = m_attendance->Shift(k).leader->currentText();
    sheet.headCounts[size_t(k)] = m_attendance->Shift(k).headCount->text();
  }
  sheet.extraBlankRows = ui->speExtraBlanRows->value();
  return sheet;
}

void TfrmLTPlanManager::sbtPrintLTPlanClick() {
  CommitNoteEditor();
  // An empty first grid row means no plan rows at all.
  if (RowIndexOf(*ui->sgLTPlan, 0) < 0 || !m_bfPlan || !m_ltPlan) {
    ShowMessage(kEmptyLTPlan, MsgIcon::None);
    return;
  }
  if (LTWorkshopName().isEmpty()) {
    ShowMessage(kChooseDept, MsgIcon::Information);
    return;
  }
  // The attendance check runs last, once there is a plan and a workshop.
  if (!ValidateAttendance()) return;
  const TPlanSheet shown = ShownPlanSheet();
  QStringList programRemark = m_programRemark;
  // The preview may renew programRemark. A false return leaves everything as it was.
  if (!PreviewPlanSheet(shown, *m_bfPlan, *m_ltPlan, LTWorkshopName(), programRemark, this))
    return;
  // Printing can change the plan's print status, so the label is redrawn.
  ShowPrintStatus();
  // The memo's change notice follows the printed plan unless the user
  // wrote the memo.
  if (shown.remarkLines == m_programRemark)
    SetRemarkLines(programRemark);
  m_programRemark = programRemark;
}

// The tube sheet covers the whole day's plan as loaded (any department), in
// the grid's order.
void TfrmLTPlanManager::sbtPrintNylonTubesSwapClick() {
  CommitNoteEditor();
  const TBFMachinePlans *plans = m_bfPlan ? m_bfPlan->MachinePlans() : nullptr;
  QList<int> order;
  for (int r = 0; r < ui->sgBFPlan->rowCount(); ++r)
    if (const int index = RowIndexOf(*ui->sgBFPlan, r); index >= 0) order.append(index);
  // The empty-plan messages are checked first; an empty order then means only that the filtered
  // grid shows no machines.
  if (!plans || !m_bfPlan->Exists() || plans->Count() == 0 || !m_bfRows) {
    ShowMessage(kEmptyBFPlan, MsgIcon::Information);
    return;
  }
  if (order.isEmpty()) {
    ShowMessage(Format(kDeptWithoutPlan, {SelectedDeptName()}), MsgIcon::Information);
    return;
  }
  PreviewTubeSheet(TTubeSheet::FromRows(*m_bfPlan, *m_bfRows, SelectedDeptName(), order), this);
}

void TfrmLTPlanManager::getGroupLeaders(QComboBox *sender) {
  // Fills the list from the winding workshop of the selected branch, or from an empty name when
  // nothing is selected.
  FillLeaderList(*sender, LTWorkshopName());
}

void TfrmLTPlanManager::cbxGroupLeader0EditingDone() {
  // The leader of shift 0 is copied into shift 3's text.
  ui->cbxGroupLeader3->setEditText(ui->cbxGroupLeader0->currentText());
}

void TfrmLTPlanManager::cbxGroupLeader1EditingDone() {
  // The leader of shift 1 is copied into shift 4's text.
  ui->cbxGroupLeader4->setEditText(ui->cbxGroupLeader1->currentText());
}

// Registers the module with AppModules.
void registerLTPlanModule() { AppModules().RegisterModule<TfrmLTPlanManager>(); }
