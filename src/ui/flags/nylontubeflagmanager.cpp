/*
 * Runs the nylon tube flag module frame, which has three views over the tech cards. The usage tree
 * lists flagged yarns on running cards and offers reassign, clear and stop from its menu. The
 * no-flag grid holds running-card yarns without a flag, where flags are picked with
 * TdlgNylonTubeFlagMaker. The stopped-card grid is where cards are marked for resumption. Rows and
 * nodes keep only slot indexes into m_treeSlots, m_noFlagSlots and m_outdatedSlots, which map them
 * to yarns or cards. Edits wait in grid cells until a save button walks them through SaveRows, and
 * a card reload drops every slot table, after asking first when edits are pending.
 */
#include "ui/flags/nylontubeflagmanager.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <algorithm>

#include "cards/techcard.h"
#include "core/format.h"
#include "core/messagebox.h"
#include "data/operationlog.h"
#include "gui/glyph.h"
#include "gui/waitscope.h"
#include "modules/appmodules.h"
#include "modules/gridfixedcells.h"
#include "ui/flags/conflictflaghandler.h"
#include "ui/flags/flagdelegates.h"
#include "ui/flags/nylontubeflagmaker.h"
#include "ui/flags/usagetreesearcher.h"
#include "ui_nylontubeflagmanager.h"
#include "users/privilegenames.h"
#include "users/usersession.h"

namespace {
const QString kCaption = QStringLiteral("铝管标识");
const QString kIconName = QStringLiteral("BASIC_PARAMS_ICON");
// Privilege names checked with HasPrivilege. Create gates double-click and Delete on the no-flag
// grid. Modify gates the conflict panel and the enabling of the tree menu's reassign and clear
// items. The third gates stop and resume marks.
const QString kCreatePrivilege = QStringLiteral("铝管标识.创建铝管标识");
const QString kModifyPrivilege = QStringLiteral("铝管标识.修改铝管标识");
const QString kOutdatedPrivilege = QStringLiteral("铝管标识.修改停产状态");
// Message boxes say 没有, captions and hints say 未.
const QString kNoCreateBox = QStringLiteral("您没有被授权：创建铝管标识");
const QString kNoOutdatedBox = QStringLiteral("您没有被授权：修改停产状态");
const QString kNoModifyHint = QStringLiteral("您未被授权：修改铝管标识");
// The %d and %s holes are filled by Format: the conflict count, the yarn name for reassign and
// clear, and the card's BatchNum for the stop caption.
const QString kConflictCaption = QStringLiteral("%d个铝管标识有冲突，点击这里手工处理");
const QString kConflictRefused = QStringLiteral("所选标识有冲突，请选择其它标识");
const QString kReassignCaption = QStringLiteral("重新指定包纱 %s 的铝管标识");
const QString kClearCaption = QStringLiteral("清除包纱 %s 的铝管标识");
const QString kMarkCaption = QStringLiteral("包纱 %s 标记为停产");
const QString kReassignRefused = QStringLiteral("重新指定铝管标识(您未被授权：修改铝管标识)");
const QString kClearRefused = QStringLiteral("清除铝管标识(您未被授权：修改铝管标识)");
const QString kMarkRefused = QStringLiteral("包纱标记为停产(您未被授权：修改停产状态)");
// Shown in the latest-flag column when no earlier yarn with the same full label has a flag; a
// double-click never offers it as the initial flag.
const QString kNeverAssigned = QStringLiteral("<未曾指定>");
// AssignedFlag reads an empty Assigned cell as this text. A row is therefore unchanged while the
// yarn's Flag() equals it, and the save skips the label conflict check for it.
const QString kNoFlag = QStringLiteral("无");
// Any non-empty text in the resumed column counts as a mark; a double-click toggles between this
// and empty.
const QString kResumedMark = QStringLiteral("是");
const QString kLineBreak = QStringLiteral("\r\n");
const QString kDropPendingQuestion =
    QStringLiteral("铝管标识有尚未保存的修改（指定的标识或复产标记），重新加载工艺单将放弃这些修改。\r\n是否放弃并继续？");

// No-flag grid columns (0 is the row number).
enum { ColNumber, ColCard, ColYarn, ColTube, ColNylon, ColLatest, ColAssigned };
// SetUpGrid reads one width per grid column, so this array needs an entry for each of the grid's
// columns, row-number column included.
const int kNoFlagWidths[] = {48, 140, 180, 100, 180, 180, 180};
// Stopped-card grid columns.
enum { ColResumed = 7 };
const int kOutdatedWidths[] = {48, 140, 180, 72, 100, 180, 180, 72};
constexpr int kOutdatedRowHeight = 48;

const QColor kNoFlagAlternate(236, 236, 255);
const QColor kOutdatedBase(238, 238, 238);
const QColor kOutdatedAlternate(221, 221, 221);

// "<value of yarn 0>\r\n<value of yarn 1>", trimmed.
QString BothYarns(const TTechCard &card, QString (TTechCard::*text)(int) const) {
  // Calls the given per-yarn getter for yarn 0 and yarn 1 and joins them. Example: "S" and "" give
  // "S\r\n", trimmed to "S", so a one-yarn card shows one line.
  return ((card.*text)(0) + kLineBreak + (card.*text)(1)).trimmed();
}

// The stopped-card rows hold a line per yarn: 48 pixels, or more where the
// Chinese fallback font's lines are taller than two in 48.
int OutdatedRowHeight(const QTableWidget &grid) {
  // Measures a two-line sample in a large box so nothing wraps. If the two lines measure 56 pixels
  // the rows get 58, otherwise they keep the 48 minimum.
  const QRect twoLines = grid.fontMetrics().boundingRect(
      QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("S捻\nZ捻"));
  return std::max(kOutdatedRowHeight, twoLines.height() + 2);
}

// The slot lives on the column-0 item under kSlotRole; a missing item gives -1, which callers hand
// straight to a slot table.
int SlotOf(const QTableWidget *grid, int row) {
  const QTableWidgetItem *item = grid->item(row, 0);
  return item ? item->data(kSlotRole).toInt() : -1;
}
}  // namespace

TfrmNylonTubeFlagManager::TfrmNylonTubeFlagManager(QWidget *parent)
    : TfrmModuleBase(ModuleCaption(), parent), ui(std::make_unique<Ui::frmNylonTubeFlagManager>()) {
  setObjectName(QStringLiteral("frmNylonTubeFlagManager"));
  // The designer form is built on a plain widget that the base class places in its work area, so
  // ui's widgets are children of that content.
  auto *content = new QWidget;
  ui->setupUi(content);
  SetWorkAreaContent(content);
  // The conflict "panel" is a push button styled as a panel; the disabled rule greys it when the
  // modify privilege is missing.
  content->setStyleSheet(QStringLiteral(
      "#pnConflictNylonFlag { background: palette(tooltip-base); color: red; font: bold 16px; "
      "border: 3px outset palette(tooltip-base); }\n"
      "#pnConflictNylonFlag:disabled { background: rgb(192, 192, 192); }\n"
      "#lbNoFlagTitle { color: red; font: bold 21px; }\n"
      "#lbOutdatedTitle { color: black; font: bold 21px; }\n"
      "#lbSGHint, #lbSGHint2, #lbSGHint1 { background: palette(tooltip-base); color: red; }\n"
      "#Panel5 { background: rgb(255, 151, 255); }"));

  m_levelIcons = UsageLevelIcons();
  QTreeWidget *tree = ui->tvNylonTubeUsage;
  // Tree nodes carry slot indexes into m_treeSlots; the delegate resolves a slot to its card while
  // painting.
  m_usageTree = new TLazyUsageTree(tree, m_treeSlots, m_levelIcons);
  tree->setItemDelegate(
      new TUsageTreeDelegate([this](int slot) { return m_treeSlots.Card(slot); }, tree));
  ui->lbTVSearchResult->hide();
  m_searcher = std::make_unique<TUsageTreeSearcher>(
      *m_usageTree, tree, ui->edSearchTreeView, ui->sbtTVSearchPrev, ui->sbtTVSearchNext,
      ui->lbTVSearchResult,
      [this](TSearcher *, int index) { SelectNode(m_searcher->Node(index)); });

  // The delegate asks per row whether the Assigned cell differs from the yarn's flag (changed
  // look) and whether the yarn is stopped (struck look).
  SetUpGrid(ui->sgNoNylonTubeFlag, kNoFlagWidths, {ColTube});
  ui->sgNoNylonTubeFlag->setItemDelegate(new TFlagGridDelegate(
      [this](int row) {
        TRowLook look;
        look.changed = RowChanged(row);
        const TCoveredYarn *yarn = NoFlagRowYarn(row);
        look.struck = yarn && yarn->IsOutdated();
        return look;
      },
      true, ui->sgNoNylonTubeFlag));
  QPalette noFlag = ui->sgNoNylonTubeFlag->palette();
  noFlag.setColor(QPalette::AlternateBase, kNoFlagAlternate);
  ui->sgNoNylonTubeFlag->setPalette(noFlag);
  // Lets eventFilter catch the Delete key before the grid handles it.
  ui->sgNoNylonTubeFlag->installEventFilter(this);

  // Columns 3, 4 and 7 (twist, tube, resume mark) are centred; rows with a mark get the resumed
  // look.
  SetUpGrid(ui->sgOutdatedCY, kOutdatedWidths, {3, 4, ColResumed});
  ui->sgOutdatedCY->setItemDelegate(new TFlagGridDelegate(
      [this](int row) {
        TRowLook look;
        const QTableWidgetItem *mark = ui->sgOutdatedCY->item(row, ColResumed);
        look.resumed = mark && !mark->text().isEmpty();
        return look;
      },
      false, ui->sgOutdatedCY));
  QPalette outdated = ui->sgOutdatedCY->palette();
  outdated.setColor(QPalette::Base, kOutdatedBase);
  outdated.setColor(QPalette::AlternateBase, kOutdatedAlternate);
  ui->sgOutdatedCY->setPalette(outdated);
  ui->sgOutdatedCY->verticalHeader()->setDefaultSectionSize(OutdatedRowHeight(*ui->sgOutdatedCY));

  // The actions start without text: pmNylonTubeFlagPopup finds them by object name and sets texts
  // and states each time the menu opens.
  m_popup = new QMenu(this);
  m_popup->setObjectName(QStringLiteral("pmNylonTubeFlag"));
  auto addItem = [this](const char *name, void (TfrmNylonTubeFlagManager::*slot)()) {
    QAction *action = m_popup->addAction(QString());
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  addItem("miReassignNylonTubeFlag", &TfrmNylonTubeFlagManager::miReassignNylonTubeFlagClick)
      ->setIcon(m_levelIcons[2]);
  addItem("miClearNylonTubeFlag", &TfrmNylonTubeFlagManager::miClearNylonTubeFlagClick);
  addItem("miMarkCyOutdated", &TfrmNylonTubeFlagManager::miMarkCyOutdatedClick);
  // The menu opens only when pmNylonTubeFlagPopup accepts the node, that is when a yarn node is
  // selected.
  connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint &pos) {
    // A right click selects the node under the pointer first.
    if (QTreeWidgetItem *node = tree->itemAt(pos)) tree->setCurrentItem(node);
    if (pmNylonTubeFlagPopup()) m_popup->popup(tree->viewport()->mapToGlobal(pos));
  });

  connect(ui->sgNoNylonTubeFlag, &QTableWidget::cellDoubleClicked, this,
          &TfrmNylonTubeFlagManager::sgNoNylonTubeFlagDblClick);
  connect(ui->sgOutdatedCY, &QTableWidget::cellDoubleClicked, this,
          &TfrmNylonTubeFlagManager::sgOutdatedCYDblClick);
  connect(ui->sbtSaveNylonTubeFlag, &QToolButton::clicked, this,
          &TfrmNylonTubeFlagManager::sbtSaveNylonTubeFlagClick);
  connect(ui->sbtDiscardNylonTubeFlag, &QToolButton::clicked, this,
          &TfrmNylonTubeFlagManager::sbtDiscardNylonTubeFlagClick);
  connect(ui->sbtSaveOutdatedFlag, &QToolButton::clicked, this,
          &TfrmNylonTubeFlagManager::sbtSaveOutdatedFlagClick);
  connect(ui->sbtDiscardOutdatedFlag, &QToolButton::clicked, this,
          &TfrmNylonTubeFlagManager::sbtDiscardOutdatedFlagClick);
  connect(ui->pnConflictNylonFlag, &QPushButton::clicked, this,
          &TfrmNylonTubeFlagManager::pnConflictNylonFlagClick);
  // Save and discard stay disabled until a cell holds a pending change.
  EnableNoFlagButtons(false);
  EnableOutdatedButtons(false);

  // A reload (the conflict handler's, the card viewer's) frees every card
  // the rows and nodes stand for: they are dropped at once so nothing
  // paints from a freed card, and the new list is shown now or when the
  // frame is shown again. Pending assignments and resume marks go only
  // when the user lets them go before the reload.
  m_reloadListener = TechCards().AddReloadListener([this] { OnCardsReloaded(); });
  m_reloadGuard = TechCards().AddReloadGuard([this] { return MayDropPendingChanges(); });
  TfrmNylonTubeFlagManager::LoadButtonGlyphs();
}

// Both callbacks capture this, so they are removed before the frame goes away.
TfrmNylonTubeFlagManager::~TfrmNylonTubeFlagManager() {
  TechCards().RemoveReloadListener(m_reloadListener);
  TechCards().RemoveReloadGuard(m_reloadGuard);
}

QString TfrmNylonTubeFlagManager::ModuleCaption() { return kCaption; }
QString TfrmNylonTubeFlagManager::ModulePrivileges() { return NylonTubeFlagPrivileges; }
QString TfrmNylonTubeFlagManager::ModuleIconName() { return kIconName; }

void TfrmNylonTubeFlagManager::LoadButtonGlyphs() {
  TfrmModuleBase::LoadButtonGlyphs();
  LoadGlyph(ui->sbtTVSearchNext, QStringLiteral("SORTASC"));
  LoadGlyph(ui->sbtTVSearchPrev, QStringLiteral("SORTDESC"));
  LoadGlyph(ui->sbtSaveNylonTubeFlag, QStringLiteral("BTN_OK"));
  LoadGlyph(ui->sbtDiscardNylonTubeFlag, QStringLiteral("BTN_CANCEL"));
  LoadGlyph(ui->sbtSaveOutdatedFlag, QStringLiteral("BTN_OK"));
  LoadGlyph(ui->sbtDiscardOutdatedFlag, QStringLiteral("BTN_CANCEL"));
}

void TfrmNylonTubeFlagManager::LoadData() {
  TfrmModuleBase::LoadData();
  RefreshAll();
}

// Column 0 is fixed and holds row numbers. The centred list is stored as a property that FillRows
// applies to each new item, and header clicks sort through SortGrid.
void TfrmNylonTubeFlagManager::SetUpGrid(QTableWidget *grid, const int *widths,
                                         const QList<int> &centred) {
  SetFixedColumnCount(*grid, 1);
  grid->setAlternatingRowColors(true);
  for (int column = 0; column < grid->columnCount(); ++column)
    grid->setColumnWidth(column, widths[column]);
  grid->setProperty("centredColumns", QVariant::fromValue(centred));
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid->horizontalHeader()->setSectionsClickable(true);
  connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this, grid](int column) { SortGrid(grid, column); });
}

// ---- whole screen ----

void TfrmNylonTubeFlagManager::RefreshAll() {
  m_cardsReplaced = false;
  ClearTreeSearch();
  UpdateConflictPanel();
  BuildUsageTree(QString());
  FillNoFlagGrid();
  FillOutdatedGrid();
}

// A visible, loaded frame refreshes at once. Otherwise only the freed card references are dropped,
// and the flag makes showEvent refresh later.
void TfrmNylonTubeFlagManager::OnCardsReloaded() {
  if (isVisible() && Loaded()) return RefreshAll();
  DropCardReferences();
  m_cardsReplaced = true;
}

void TfrmNylonTubeFlagManager::showEvent(QShowEvent *event) {
  TfrmModuleBase::showEvent(event);
  if (m_cardsReplaced && Loaded()) RefreshAll();
}

// Returning false vetoes the reload. That happens on No or when the box is closed without Yes.
bool TfrmNylonTubeFlagManager::MayDropPendingChanges() {
  if (!AnyRowChanged() && !AnyRowResumed()) return true;
  if (ShowMessage(kDropPendingQuestion, MsgIcon::Question, int(MsgButton::Yes) | int(MsgButton::No),
                  MsgButton::No) != MsgButton::Yes)
    return false;
  // Let go at once: a second reload of the same action asks no more.
  sbtDiscardNylonTubeFlagClick();
  sbtDiscardOutdatedFlagClick();
  return true;
}

// Empties widgets and slot tables together, so no row or node keeps an index into a cleared table;
// each grid keeps one empty row.
void TfrmNylonTubeFlagManager::DropCardReferences() {
  ClearTreeSearch();
  m_usageTree->Clear();
  m_treeSlots.Clear();
  ResetGrid(ui->sgNoNylonTubeFlag);
  m_noFlagSlots.Clear();
  ResetGrid(ui->sgOutdatedCY);
  m_outdatedSlots.Clear();
  EnableNoFlagButtons(false);
  EnableOutdatedButtons(false);
}

void TfrmNylonTubeFlagManager::ClearTreeSearch() {
  m_searcher->Clear();
  ui->lbTVSearchResult->clear();
}

// Hidden when nothing conflicts. For example, three conflicts show the caption with 3, and the
// button is clickable only with the modify privilege.
void TfrmNylonTubeFlagManager::UpdateConflictPanel() {
  QPushButton *panel = ui->pnConflictNylonFlag;
  const int conflicts = TechCards().CountConflictingLabels();
  if (conflicts < 1) {
    panel->hide();
    return;
  }
  panel->setText(Format(kConflictCaption, {conflicts}));
  const bool allowed = HasPrivilege(kModifyPrivilege);
  panel->setEnabled(allowed);
  panel->setToolTip(allowed ? QString() : kNoModifyHint);
  panel->show();
}

// ---- usage tree ----

void TfrmNylonTubeFlagManager::BuildUsageTree(const QString &yarnToSelect) {
  ClearTreeSearch();
  m_usageTree->Clear();
  m_treeSlots.Clear();
  std::vector<int> yarnSlots;
  int selected = -1;
  TTechCards &cards = TechCards();
  for (int i = 0; i < cards.Count(); ++i) {
    TTechCard *card = cards.At(i);
    if (card->Outdated()) continue;
    for (int y = 0; y < 2; ++y) {
      if (!card->HasFlag(y)) continue;
      TCoveredYarn *yarn = card->Yarn(y);
      yarnSlots.push_back(m_treeSlots.AddYarn(yarn));
      if (selected < 0 && !yarnToSelect.isEmpty() && yarn->Name() == yarnToSelect)
        selected = yarnSlots.back();
    }
  }
  m_usageTree->Fill(std::move(yarnSlots));
  if (selected >= 0) SelectNode(m_usageTree->MakePathTo(selected));
}

// Builds any nodes the lazy tree has deferred, under a wait cursor, and returns at once when none
// are pending.
void TfrmNylonTubeFlagManager::MakeAllUsageNodes() {
  if (!m_usageTree->HasPending()) return;
  // About a second at 50,000 cards.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_usageTree->MakeAll();
  QApplication::restoreOverrideCursor();
}

// Tolerates null, so the results of MakePathTo and RemoveYarnNode can be passed straight in.
void TfrmNylonTubeFlagManager::SelectNode(QTreeWidgetItem *node) {
  if (!node) return;
  ui->tvNylonTubeUsage->scrollToItem(node);
  ui->tvNylonTubeUsage->setCurrentItem(node);
}

TCoveredYarn *TfrmNylonTubeFlagManager::NodeYarn(const QTreeWidgetItem *node) const {
  return node ? m_treeSlots.Yarn(node->data(0, kSlotRole).toInt()) : nullptr;
}

// Only a selected node at yarn level whose slot still maps to a yarn counts; anything else gives
// null, and the menu and its actions then do nothing.
QTreeWidgetItem *TfrmNylonTubeFlagManager::SelectedYarnNode() const {
  QTreeWidgetItem *node = ui->tvNylonTubeUsage->currentItem();
  if (!node || !node->isSelected() || node->data(0, kLevelRole).toInt() != kYarnLevel)
    return nullptr;
  return NodeYarn(node) ? node : nullptr;
}

// Returning false keeps the menu closed. The stop item is hidden for an already stopped yarn, and
// without a privilege an item stays visible but disabled with a refusal caption.
bool TfrmNylonTubeFlagManager::pmNylonTubeFlagPopup() {
  QTreeWidgetItem *node = SelectedYarnNode();
  if (!node) return false;
  TCoveredYarn *yarn = NodeYarn(node);
  auto item = [this](const char *name) {
    return m_popup->findChild<QAction *>(QString::fromLatin1(name));
  };
  QAction *reassign = item("miReassignNylonTubeFlag");
  QAction *clear = item("miClearNylonTubeFlag");
  QAction *mark = item("miMarkCyOutdated");
  const bool mayModify = HasPrivilege(kModifyPrivilege);
  reassign->setText(mayModify ? Format(kReassignCaption, {yarn->Name()}) : kReassignRefused);
  clear->setText(mayModify ? Format(kClearCaption, {yarn->Name()}) : kClearRefused);
  reassign->setEnabled(mayModify);
  clear->setEnabled(mayModify);
  const bool stopped = yarn->IsOutdated();
  mark->setVisible(!stopped);
  if (!stopped) {
    const bool mayStop = HasPrivilege(kOutdatedPrivilege);
    mark->setText(mayStop ? Format(kMarkCaption, {yarn->Card()->BatchNum()}) : kMarkRefused);
    mark->setEnabled(mayStop);
  }
  return true;
}

void TfrmNylonTubeFlagManager::miReassignNylonTubeFlagClick() {
  ClearTreeSearch();
  QTreeWidgetItem *node = SelectedYarnNode();
  if (!node) return;
  TCoveredYarn *yarn = NodeYarn(node);
  const std::unique_ptr<TdlgNylonTubeFlagMaker> maker = TdlgNylonTubeFlagMaker::CreateForYarn(yarn);
  // The slot check after the modal dialog catches a reload during it; after one, yarn may point at
  // a freed card and is not touched.
  if (maker->exec() != QDialog::Accepted || !m_treeSlots.Valid()) return;
  const QString flag = maker->FlagText();
  if (flag == yarn->Flag()) return;
  TWaitScope wait;  // the yarn is held across the web-service call
  const QString old = yarn->Flag();
  yarn->SetFlag(flag);
  // On a failed save the old flag goes back into the yarn, so memory matches what was stored.
  if (!yarn->SaveFlag()) {
    yarn->SetFlag(old);
    return;
  }
  // Rebuilt from scratch and the yarn found again by name, since its node may now sit elsewhere.
  BuildUsageTree(yarn->Name());
  UpdateConflictPanel();
}

void TfrmNylonTubeFlagManager::miClearNylonTubeFlagClick() {
  ClearTreeSearch();
  QTreeWidgetItem *node = SelectedYarnNode();
  if (!node) return;
  TCoveredYarn *yarn = NodeYarn(node);
  TWaitScope wait;  // the yarn and its node are held across the call
  const QString old = yarn->Flag();
  yarn->ClearFlag();
  if (yarn->SaveFlag()) {
    // The node goes without a tree rebuild, and the node RemoveYarnNode returns is selected.
    SelectNode(m_usageTree->RemoveYarnNode(node));
    UpdateConflictPanel();
  } else {
    // The screen never shows a flag other than the one the ERP holds.
    yarn->SetFlag(old);
  }
  // Refilled in both cases, so a cleared yarn appears among the yarns without a flag.
  FillNoFlagGrid();
}

void TfrmNylonTubeFlagManager::miMarkCyOutdatedClick() {
  QTreeWidgetItem *node = SelectedYarnNode();
  if (!node) return;
  TWaitScope wait;  // the node is held across the call
  // A refused stop changes nothing on screen.
  if (!NodeYarn(node)->Card()->SetOutdated(true)) return;
  ClearTreeSearch();
  SelectNode(m_usageTree->RemoveYarnNode(node));
  UpdateConflictPanel();
  FillOutdatedGrid();
}

void TfrmNylonTubeFlagManager::pnConflictNylonFlagClick() {
  // The handler reloads the list after its changes and the frame is
  // rebuilt after it: pending rows would be lost either way.
  if (!TechCards().MayReload()) return;
  {
    // Scoped so the handler is destroyed before the frame rebuilds from the reloaded cards.
    TdlgConflictNylonTubeFlagHandler handler;
    handler.exec();
  }
  RefreshAll();
}

// ---- grids ----

void TfrmNylonTubeFlagManager::ResetGrid(QTableWidget *grid) { FillRows(grid, {}); }

// Sizes the grid once and fills it; no rows leaves one empty row.
void TfrmNylonTubeFlagManager::FillRows(QTableWidget *grid, const std::vector<TGridRow> &rows) {
  grid->setUpdatesEnabled(false);
  grid->clearContents();
  // Never zero rows: no data still gives one row filled from a default TGridRow. Three rows give
  // three.
  grid->setRowCount(std::max<int>(1, int(rows.size())));
  const QList<int> centred = grid->property("centredColumns").value<QList<int>>();
  const TGridRow empty;
  for (int row = 0; row < grid->rowCount(); ++row) {
    const TGridRow &data = rows.empty() ? empty : rows[size_t(row)];
    for (int column = 0; column < grid->columnCount(); ++column) {
      // Column 0 starts empty and gets its number from NumberRows; texts[0] goes to column 1, and
      // so on.
      auto *item = new QTableWidgetItem(column > 0 ? data.texts.value(column - 1) : QString());
      if (centred.contains(column)) item->setTextAlignment(Qt::AlignCenter);
      grid->setItem(row, column, item);
    }
    // The slot rides on the column-0 item, so a sort that moves the row carries it along.
    grid->item(row, 0)->setData(kSlotRole, data.slot);
  }
  NumberRows(grid);
  grid->setUpdatesEnabled(true);
}

void TfrmNylonTubeFlagManager::NumberRows(QTableWidget *grid) {
  // Numbers by current position, so after a sort the top data row shows 1 again; rows whose slot
  // is negative stay blank.
  for (int row = 0; row < grid->rowCount(); ++row)
    if (SlotOf(grid, row) >= 0) grid->item(row, 0)->setText(QString::number(row + 1));
}

void TfrmNylonTubeFlagManager::SortGrid(QTableWidget *grid, int column) {
  // The row-number column does not sort.
  if (column <= 0) return;
  // A second click on an ascending column turns it descending; any other click sorts ascending.
  // For example, clicking column 2 three times gives ascending, descending, ascending.
  const Qt::SortOrder order =
      grid->horizontalHeader()->sortIndicatorSection() == column &&
              grid->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder
          ? Qt::DescendingOrder
          : Qt::AscendingOrder;
  grid->horizontalHeader()->setSortIndicator(column, order);
  grid->sortItems(column, order);
  NumberRows(grid);
}

void TfrmNylonTubeFlagManager::FillNoFlagGrid() {
  // Cleared first so the slots AddYarn hands out match the rows built below.
  m_noFlagSlots.Clear();
  std::vector<TGridRow> rows;
  TTechCards &cards = TechCards();
  for (int i = 0; i < cards.Count(); ++i) {
    TTechCard *card = cards.At(i);
    if (card->Outdated()) continue;
    for (int y = 0; y < 2; ++y) {
      if (!card->HasYarnNoFlag(y)) continue;
      TCoveredYarn *yarn = card->Yarn(y);
      // The suggestion column: the flag of the latest yarn with the same full label that has one.
      const TCoveredYarn *latest = cards.FindLatestSameFullLabelWithFlag(yarn);
      rows.push_back({{card->Number(), yarn->Name(), card->TubeSpec(), yarn->TwistSpec(),
                       latest ? latest->Flag() : kNeverAssigned, QString()},
                      m_noFlagSlots.AddYarn(yarn)});
    }
  }
  FillRows(ui->sgNoNylonTubeFlag, rows);
  // The buttons stay on if any filled row already differs from its yarn's flag.
  EnableNoFlagButtons(AnyRowChanged());
}

void TfrmNylonTubeFlagManager::FillOutdatedGrid() {
  m_outdatedSlots.Clear();
  std::vector<TGridRow> rows;
  TTechCards &cards = TechCards();
  for (int i = 0; i < cards.Count(); ++i) {
    TTechCard *card = cards.At(i);
    // One row per stopped card, both yarns shown as two lines in one cell.
    if (!card->Outdated()) continue;
    rows.push_back(
        {{card->Number(), card->BatchNum(), BothYarns(*card, &TTechCard::Twist), card->TubeSpec(),
          BothYarns(*card, &TTechCard::TwistSpec), BothYarns(*card, &TTechCard::Flag), QString()},
         m_outdatedSlots.AddCard(card)});
  }
  FillRows(ui->sgOutdatedCY, rows);
  EnableOutdatedButtons(AnyRowResumed());
}

TCoveredYarn *TfrmNylonTubeFlagManager::NoFlagRowYarn(int row) const {
  return m_noFlagSlots.Yarn(SlotOf(ui->sgNoNylonTubeFlag, row));
}

TTechCard *TfrmNylonTubeFlagManager::OutdatedRowCard(int row) const {
  return m_outdatedSlots.Card(SlotOf(ui->sgOutdatedCY, row));
}

QString TfrmNylonTubeFlagManager::AssignedFlag(int row) const {
  const QTableWidgetItem *item = ui->sgNoNylonTubeFlag->item(row, ColAssigned);
  // A missing or empty cell reads as kNoFlag.
  return item && !item->text().isEmpty() ? item->text() : kNoFlag;
}

bool TfrmNylonTubeFlagManager::RowChanged(int row) const {
  const TCoveredYarn *yarn = NoFlagRowYarn(row);
  // Example: yarn flag "红三角" with cell "红三角" is unchanged; after Delete the cell reads "无" and the
  // row counts as changed.
  return yarn && yarn->Flag() != AssignedFlag(row);
}

bool TfrmNylonTubeFlagManager::AnyRowChanged() const {
  for (int row = 0; row < ui->sgNoNylonTubeFlag->rowCount(); ++row)
    if (RowChanged(row)) return true;
  return false;
}

bool TfrmNylonTubeFlagManager::AnyRowResumed() const {
  for (int row = 0; row < ui->sgOutdatedCY->rowCount(); ++row) {
    const QTableWidgetItem *mark = ui->sgOutdatedCY->item(row, ColResumed);
    if (mark && !mark->text().isEmpty()) return true;
  }
  return false;
}

void TfrmNylonTubeFlagManager::EnableNoFlagButtons(bool enabled) {
  ui->sbtSaveNylonTubeFlag->setEnabled(enabled);
  ui->sbtDiscardNylonTubeFlag->setEnabled(enabled);
}

void TfrmNylonTubeFlagManager::EnableOutdatedButtons(bool enabled) {
  ui->sbtSaveOutdatedFlag->setEnabled(enabled);
  ui->sbtDiscardOutdatedFlag->setEnabled(enabled);
}

int TfrmNylonTubeFlagManager::RowUnderMouse(QTableWidget *grid, int row) const {
  // Accepts the clicked row only when it is also the current row, and gives -1 otherwise; for -1
  // the handlers find no yarn or card and return.
  return row >= 0 && row == grid->currentRow() ? row : -1;
}

void TfrmNylonTubeFlagManager::sgNoNylonTubeFlagDblClick(int row, int) {
  if (!HasPrivilege(kCreatePrivilege)) {
    ShowMessage(kNoCreateBox);
    return;
  }
  QTableWidget *grid = ui->sgNoNylonTubeFlag;
  row = RowUnderMouse(grid, row);
  TCoveredYarn *yarn = NoFlagRowYarn(row);
  if (!yarn) return;
  QString initial = grid->item(row, ColAssigned)->text();
  // The initial flag is the pending assignment, else the suggestion, unless the suggestion is the
  // never-assigned marker.
  if (initial.isEmpty() && grid->item(row, ColLatest)->text() != kNeverAssigned)
    initial = grid->item(row, ColLatest)->text();
  const std::unique_ptr<TdlgNylonTubeFlagMaker> maker = TdlgNylonTubeFlagMaker::CreateForSpec(
      yarn->TwistSpec(), yarn->TubeSpec(), yarn->DirectionText(), initial);
  // Checked after the modal dialog, since a reload during it clears the slot table and row may
  // then be stale.
  if (maker->exec() != QDialog::Accepted || !m_noFlagSlots.Valid()) return;
  // Only the cell changes; the yarn is written when the save button runs.
  grid->item(row, ColAssigned)->setText(maker->FlagText());
  EnableNoFlagButtons(true);
}

bool TfrmNylonTubeFlagManager::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ui->sgNoNylonTubeFlag && event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    // Shift, Control and Alt count; other modifiers such as keypad are ignored, so Delete on the
    // keypad also clears.
    const Qt::KeyboardModifiers held =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key->key() == Qt::Key_Delete && held == Qt::NoModifier) return NoFlagDeleteKey();
  }
  return TfrmModuleBase::eventFilter(watched, event);
}

// True when the key was used up here; without the privilege the key goes
// on to the grid.
bool TfrmNylonTubeFlagManager::NoFlagDeleteKey() {
  if (!HasPrivilege(kCreatePrivilege)) {
    ShowMessage(kNoCreateBox);
    return false;
  }
  QTableWidget *grid = ui->sgNoNylonTubeFlag;
  const int row = grid->currentRow();
  // An emptied cell reads as kNoFlag, so the row becomes a pending "no flag" unless the yarn
  // already matches.
  if (row >= 0) grid->item(row, ColAssigned)->setText(QString());
  EnableNoFlagButtons(AnyRowChanged());
  return true;
}

// Saves the pending rows from the top, reporting progress: a saved row is
// removed (the last one emptied), the walk stops at the first row that
// save refuses. One operation group for the whole walk. The walk is one
// wait: row indexes and yarns stay valid only while nothing the operator
// does (a sort, a reload, a second save, closing the module) runs.
void TfrmNylonTubeFlagManager::SaveRows(QTableWidget *grid, const std::function<bool(int)> &pending,
                                        const TSaveRow &save) {
  // A re-entered save returns at once; the rollback resets m_saving on every exit path.
  if (m_saving) return;
  const QScopedValueRollback saving(m_saving, true);
  TWaitScope wait;
  // Every save call gets the same record, so all rows of one walk land in one operation group.
  std::unique_ptr<TOperationRec> rec;
  int row = 0;
  // row stays put after a removal because the next row shifts into its index. Example: rows 0 to 2
  // pending; after saving row 0, the old row 1 is now row 0.
  while (row < grid->rowCount()) {
    ReportProgress(row, grid->rowCount());
    if (!pending(row)) {
      ++row;
      continue;
    }
    if (!save(row, rec)) break;
    // The last remaining row is reset to one empty row rather than removed, and the walk ends.
    if (grid->rowCount() > 1) {
      grid->removeRow(row);
    } else {
      ResetGrid(grid);
      break;
    }
  }
  NumberRows(grid);
  grid->viewport()->update();
}

void TfrmNylonTubeFlagManager::sbtSaveNylonTubeFlagClick() {
  QString firstSaved;
  bool conflict = false;
  SaveRows(
      ui->sgNoNylonTubeFlag, [this](int row) { return RowChanged(row); },
      [&](int row, std::unique_ptr<TOperationRec> &rec) {
        TCoveredYarn *yarn = NoFlagRowYarn(row);
        const QString flag = AssignedFlag(row);
        // Rows waiting here are checked against the rows saved before them.
        if (flag != kNoFlag &&
            TechCards().FlagLabelUsedWithOtherSpec(
                TTechCard::FormatFlagLabel(flag, yarn->TubeSpec()), yarn->TwistSpec())) {
          conflict = true;
          return false;
        }
        const QString old = yarn->Flag();
        yarn->SetFlag(flag);
        if (!yarn->SaveFlag(rec)) {
          yarn->SetFlag(old);  // the failure was shown; the row stays
          return false;
        }
        // The first saved yarn is reselected in the rebuilt tree.
        if (firstSaved.isEmpty()) firstSaved = yarn->Name();
        return true;
      });
  EnableNoFlagButtons(AnyRowChanged());
  BuildUsageTree(firstSaved);
  UpdateConflictPanel();
  // Shown after the tree and panel are current again.
  if (conflict) ShowMessage(kConflictRefused);
}

void TfrmNylonTubeFlagManager::sbtDiscardNylonTubeFlagClick() {
  QTableWidget *grid = ui->sgNoNylonTubeFlag;
  for (int row = 0; row < grid->rowCount(); ++row) {
    const TCoveredYarn *yarn = NoFlagRowYarn(row);
    if (!yarn) continue;
    // Each cell goes back to the yarn's stored flag, or empty when it has none.
    grid->item(row, ColAssigned)->setText(yarn->HasFlag() ? yarn->Flag() : QString());
  }
  grid->viewport()->update();
  EnableNoFlagButtons(false);
}

void TfrmNylonTubeFlagManager::sgOutdatedCYDblClick(int row, int) {
  if (!HasPrivilege(kOutdatedPrivilege)) {
    ShowMessage(kNoOutdatedBox);
    return;
  }
  QTableWidget *grid = ui->sgOutdatedCY;
  row = RowUnderMouse(grid, row);
  if (!OutdatedRowCard(row)) return;
  QTableWidgetItem *mark = grid->item(row, ColResumed);
  // Toggles the mark; nothing is written until the save button.
  mark->setText(mark->text().isEmpty() ? kResumedMark : QString());
  EnableOutdatedButtons(AnyRowResumed());
}

void TfrmNylonTubeFlagManager::sbtSaveOutdatedFlagClick() {
  QTableWidget *grid = ui->sgOutdatedCY;
  QString firstName;
  SaveRows(
      grid,
      [this, grid](int row) {
        return OutdatedRowCard(row) && !grid->item(row, ColResumed)->text().isEmpty();
      },
      [&](int row, std::unique_ptr<TOperationRec> &rec) {
        TTechCard *card = OutdatedRowCard(row);
        // A refused resume leaves the row marked; the walk stops there.
        if (!card->SetOutdated(false, rec)) return false;
        // The tree selects the resumed card's first present yarn, since its flagged yarns return
        // to the tree.
        if (firstName.isEmpty()) firstName = card->HasYarn(0) ? card->Name(0) : card->Name(1);
        return true;
      });
  // Recounted because the resumed cards' labels count again.
  UpdateConflictPanel();
  BuildUsageTree(firstName);
  EnableOutdatedButtons(AnyRowResumed());
}

void TfrmNylonTubeFlagManager::sbtDiscardOutdatedFlagClick() {
  QTableWidget *grid = ui->sgOutdatedCY;
  // Every row's mark is emptied, empty rows included.
  for (int row = 0; row < grid->rowCount(); ++row) grid->item(row, ColResumed)->setText(QString());
  EnableOutdatedButtons(false);
}

// Registers the frame type with the application's module list.
void registerNylonTubeFlagModule() { AppModules().RegisterModule<TfrmNylonTubeFlagManager>(); }
