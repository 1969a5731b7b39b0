/*
 * Runs the dialog that clears the flags of covered yarns, or stops their cards, for flag labels in
 * conflict. The left list holds the conflicting labels; choosing one fills the right list with the
 * yarns carrying it. Each yarn line stores a TCardSlots slot number under Qt::UserRole, and
 * LineYarn and SelectedYarns turn that number back into a yarn through m_slots, so after a reload
 * they get null. Both button handlers do the same steps in order: collect the selected yarns,
 * disable the controls, run RunBatch under a wait scope and a busy scope, call ReloadConflicts,
 * and enable the controls again.
 */
#include "ui/flags/conflictflaghandler.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "cards/techcard.h"
#include "core/messagebox.h"
#include "data/operationlog.h"
#include "data/sqlerror.h"
#include "gui/busy.h"
#include "gui/glyph.h"
#include "gui/waitscope.h"
#include "ui/flags/shopfont.h"

namespace {
const QString kTitle = QStringLiteral("处理冲突的铝管标识");
const QString kClearDesc = QStringLiteral("批量调整有冲突的铝管标识：清除有冲突的工艺单的铝管标识");
const QString kStopDesc = QStringLiteral("批量调整有冲突的铝管标识：把有冲突的工艺单设为停产状态");
const QString kLineTail = QStringLiteral(" [锦纶：%1]");
// Width in UTF-8 bytes that YarnLine pads a yarn name to.
constexpr int kNameBytes = 30;
// Row height in pixels, applied to the yarn list through its stylesheet.
constexpr int kLineHeight = 36;
constexpr int kBusyFrom = 3;  // stopping fewer cards shows no busy animation

// Switches the busy animation on for its scope when asked to.
class TBusyScope {
 public:
  // AppBusy(true) runs here only when on is true, and the destructor calls AppBusy(false) only in
  // that case, so a scope built with false leaves the animation alone. Copying is deleted so the
  // pair of calls runs once.
  explicit TBusyScope(bool on) : m_on(on) {
    if (m_on) AppBusy(true);
  }
  ~TBusyScope() {
    if (m_on) AppBusy(false);
  }
  TBusyScope(const TBusyScope &) = delete;
  TBusyScope &operator=(const TBusyScope &) = delete;

 private:
  bool m_on;
};
}  // namespace

TdlgConflictNylonTubeFlagHandler::TdlgConflictNylonTubeFlagHandler(QWidget *parent)
    : QDialog(parent) {
  BuildForm();
  // FormCreate
  LoadGlyph(bbtClose, QStringLiteral("BTN_CLOSE"));
  // BuildForm has already connected currentRowChanged, so selecting row 0 here also fills the yarn
  // list for the first label. An empty label list leaves both lists empty.
  TStringList<> labels;
  TechCards().ListConflictingLabels(labels);
  lbxConflictNylonTubeFlags->addItems(labels.Texts());
  if (lbxConflictNylonTubeFlags->count() > 0) lbxConflictNylonTubeFlags->setCurrentRow(0);
}

TdlgConflictNylonTubeFlagHandler::~TdlgConflictNylonTubeFlagHandler() = default;

void TdlgConflictNylonTubeFlagHandler::BuildForm() {
  setObjectName(QStringLiteral("dlgConflictNylonTubeFlagHandler"));
  setWindowTitle(kTitle);
  setFont(ShopFont(font(), 21));
  resize(933, 554);
  auto *rows = new QVBoxLayout(this);
  auto *columns = new QHBoxLayout;
  rows->addLayout(columns, 1);

  auto *gbxCurr = new QGroupBox(QStringLiteral("有冲突的铝管标识"));
  gbxCurr->setObjectName(QStringLiteral("gbxCurr"));
  auto *labels = new QVBoxLayout(gbxCurr);
  lbxConflictNylonTubeFlags = new QListWidget;
  lbxConflictNylonTubeFlags->setObjectName(QStringLiteral("lbxConflictNylonTubeFlags"));
  labels->addWidget(lbxConflictNylonTubeFlags);
  columns->addWidget(gbxCurr, 2);

  auto *GroupBox2 = new QGroupBox(QStringLiteral("标识应用到的工艺卡"));
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto *yarns = new QVBoxLayout(GroupBox2);
  lbxAppliedCy = new QListWidget;
  lbxAppliedCy->setObjectName(QStringLiteral("lbxAppliedCy"));
  // Shift and Ctrl selections can cover many lines, and SelectedYarns collects all of them.
  lbxAppliedCy->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Sorting moves lines away from their insertion order, so a line finds its yarn through the
  // stored slot number and not through its row.
  lbxAppliedCy->setSortingEnabled(true);
  lbxAppliedCy->setUniformItemSizes(true);
  lbxAppliedCy->setStyleSheet(
      QStringLiteral("QListWidget { font: 16px \"华文中宋\"; } QListWidget::item { height: %1px; }")
          .arg(kLineHeight));
  yarns->addWidget(lbxAppliedCy, 1);
  auto *Panel1 = new QWidget;
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto *panel = new QVBoxLayout(Panel1);
  panel->setContentsMargins(0, 0, 0, 0);
  auto *Label1 = new QLabel(QStringLiteral("按住Shift或者Ctrl可以用鼠标多选"));
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setStyleSheet(QStringLiteral("background: palette(tooltip-base); font: 14px \"楷体\";"));
  panel->addWidget(Label1);
  auto *actions = new QHBoxLayout;
  sbtMarkOutdated = new QPushButton(QStringLiteral("停产所选的工艺卡"));
  sbtMarkOutdated->setObjectName(QStringLiteral("sbtMarkOutdated"));
  sbtClearNylonFlags = new QPushButton(QStringLiteral("清除所选工艺卡的标识"));
  sbtClearNylonFlags->setObjectName(QStringLiteral("sbtClearNylonFlags"));
  for (QPushButton *button : {sbtMarkOutdated, sbtClearNylonFlags}) {
    button->setStyleSheet(QStringLiteral("font-size: 16px;"));
    // With auto-default off, a focused batch button does not take Enter; Enter still goes to
    // bbtClose, which is the default button.
    button->setAutoDefault(false);
    actions->addWidget(button);
  }
  panel->addLayout(actions);
  yarns->addWidget(Panel1);
  columns->addWidget(GroupBox2, 3);

  auto *closeRow = new QHBoxLayout;
  closeRow->addStretch();
  bbtClose = new QPushButton(QStringLiteral("关闭"));
  bbtClose->setObjectName(QStringLiteral("bbtClose"));
  bbtClose->setDefault(true);
  closeRow->addWidget(bbtClose);
  rows->addLayout(closeRow);

  // A change of row in the label list refills the yarn list. ReloadConflicts blocks this signal
  // while it rebuilds the list.
  connect(lbxConflictNylonTubeFlags, &QListWidget::currentRowChanged, this,
          &TdlgConflictNylonTubeFlagHandler::lbxConflictNylonTubeFlagsSelectionChange);
  connect(sbtClearNylonFlags, &QPushButton::clicked, this,
          &TdlgConflictNylonTubeFlagHandler::sbtClearNylonFlagsClick);
  connect(sbtMarkOutdated, &QPushButton::clicked, this,
          &TdlgConflictNylonTubeFlagHandler::sbtMarkOutdatedClick);
  connect(bbtClose, &QPushButton::clicked, this, &QDialog::accept);
}

// A name of 4 Chinese characters is 12 bytes, so 18 spaces follow it before the tail. A name of 30
// bytes or more gets no padding and is not cut.
QString TdlgConflictNylonTubeFlagHandler::YarnLine(const QString &name, const QString &twistSpec) {
  // The width counts bytes, as the shop's other screens do: a Chinese
  // character takes three.
  const qsizetype bytes = name.toUtf8().size();
  const QString padding(std::max<qsizetype>(0, kNameBytes - bytes), QLatin1Char(' '));
  return name + padding + kLineTail.arg(twistSpec);
}

void TdlgConflictNylonTubeFlagHandler::ShowAppliedYarns(const QString &flagLabel) {
  // The lines and the slots are cleared together, so slot numbers start again at 0 and the first
  // AddYarn records the current reload count.
  lbxAppliedCy->clear();
  m_slots.Clear();
  TStringList<TCoveredYarn *> yarns;
  // The lambda builds the text of each line, and the yarn pointer is kept as that line's object.
  TechCards().ListYarnsByFlagLabel(flagLabel, yarns, [](TCoveredYarn *yarn) {
    return YarnLine(yarn->Name(), yarn->TwistSpec());
  });
  for (const auto &line : yarns.Lines()) {
    auto *item = new QListWidgetItem(line.text);
    item->setData(Qt::UserRole, m_slots.AddYarn(line.object));
    lbxAppliedCy->addItem(item);
  }
}

// TCardSlots::Yarn gives null for an unknown slot and for every slot once the card list has been
// reloaded. A row with no item also gives null.
TCoveredYarn *TdlgConflictNylonTubeFlagHandler::LineYarn(int line) const {
  const QListWidgetItem *item = lbxAppliedCy->item(line);
  return item ? m_slots.Yarn(item->data(Qt::UserRole).toInt()) : nullptr;
}

void TdlgConflictNylonTubeFlagHandler::lbxConflictNylonTubeFlagsSelectionChange() {
  // When there is no current label, the yarn list is left as it is.
  if (const QListWidgetItem *label = lbxConflictNylonTubeFlags->currentItem())
    ShowAppliedYarns(label->text());
}

// Lines whose yarn is gone are skipped, so the result can be shorter than the selection.
QList<TCoveredYarn *> TdlgConflictNylonTubeFlagHandler::SelectedYarns() const {
  QList<TCoveredYarn *> yarns;
  for (int line = 0; line < lbxAppliedCy->count(); ++line)
    if (lbxAppliedCy->item(line)->isSelected())
      if (TCoveredYarn *yarn = LineYarn(line)) yarns.append(yarn);
  return yarns;
}

// Both lists and all three buttons are switched together, Close included.
void TdlgConflictNylonTubeFlagHandler::SetControlsEnabled(bool enabled) {
  for (QWidget *control :
       {static_cast<QWidget *>(lbxConflictNylonTubeFlags), static_cast<QWidget *>(lbxAppliedCy),
        static_cast<QWidget *>(sbtMarkOutdated), static_cast<QWidget *>(sbtClearNylonFlags),
        static_cast<QWidget *>(bbtClose)})
    control->setEnabled(enabled);
}

namespace {
// One batch over the selected yarns: one operation group, a failed yarn
// reported (by the update) and skipped, the window kept painted between
// yarns. The caller holds a wait: the yarns must outlive the batch.
void RunBatch(const QList<TCoveredYarn *> &yarns, const QString &description,
              const std::function<void(TCoveredYarn *, std::unique_ptr<TOperationRec> &)> &step) {
  // One record serves the whole batch. NewOperationGroup opens the group on it, and each step
  // receives it by reference to the unique_ptr.
  auto rec = std::make_unique<TOperationRec>();
  NewOperationGroup(*rec);
  rec->op_desc = description;
  for (TCoveredYarn *yarn : yarns) {
    step(yarn, rec);
    // Pending events run after each yarn so the window repaints during a long batch. The caller
    // has disabled the lists and buttons, so these events cannot start a second batch.
    QCoreApplication::processEvents();
  }
}
}  // namespace

// For each selected yarn the current flag is remembered, then cleared and saved. An empty
// selection returns before anything is disabled.
void TdlgConflictNylonTubeFlagHandler::sbtClearNylonFlagsClick() {
  const QList<TCoveredYarn *> yarns = SelectedYarns();
  if (yarns.isEmpty()) return;
  SetControlsEnabled(false);
  {
    // Both scopes close at the brace below, after ReloadConflicts, so the rebuild also runs under
    // the wait and the animation.
    TWaitScope wait;
    TBusyScope busy(true);
    try {
      RunBatch(yarns, kClearDesc, [](TCoveredYarn *yarn, std::unique_ptr<TOperationRec> &rec) {
        const QString old = yarn->Flag();
        yarn->ClearFlag();
        // When the save fails, the old flag goes back on the yarn in memory, so the yarn keeps the
        // flag that is stored.
        if (!yarn->SaveFlag(rec)) yarn->SetFlag(old);
      });
    } catch (...) {
      // On an exception the controls are enabled again before it is rethrown. ReloadConflicts is
      // skipped, and the two scopes still close as the stack unwinds.
      SetControlsEnabled(true);
      throw;
    }
    ReloadConflicts();
  }
  SetControlsEnabled(true);
}

// Each selected yarn stops its own card through SetOutdated. When two selected yarns belong to one
// card, that card is stopped twice.
void TdlgConflictNylonTubeFlagHandler::sbtMarkOutdatedClick() {
  const QList<TCoveredYarn *> yarns = SelectedYarns();
  if (yarns.isEmpty()) return;
  SetControlsEnabled(false);
  {
    // Fewer cards show no animation, but input still waits for the batch.
    TWaitScope wait;
    // With kBusyFrom at 3, two selected yarns run without the animation; three or more show it.
    TBusyScope busy(yarns.size() >= kBusyFrom);
    try {
      RunBatch(yarns, kStopDesc, [](TCoveredYarn *yarn, std::unique_ptr<TOperationRec> &rec) {
        yarn->Card()->SetOutdated(true, rec);
      });
    } catch (...) {
      SetControlsEnabled(true);
      throw;
    }
    ReloadConflicts();
  }
  SetControlsEnabled(true);
}

// The selected label's text is remembered first. The yarn lines and slots are emptied before the
// card list may be read again, then the label list is rebuilt. The remembered label is reselected,
// or row 0 when it is gone, and its yarns are shown.
void TdlgConflictNylonTubeFlagHandler::ReloadConflicts() {
  const QListWidgetItem *current = lbxConflictNylonTubeFlags->currentItem();
  const QString remembered = current ? current->text() : QString();
  // The lines stand for cards about to be freed.
  lbxAppliedCy->clear();
  m_slots.Clear();
  try {
    // Kept when the user keeps the flag module's pending rows: the changes
    // made here are in the list already, the lines are rebuilt from it.
    if (TechCards().MayReload()) TechCards().LoadAll();
  } catch (const std::exception &e) {
    // The list kept its cards; the lines are rebuilt from them.
    ShowMessage(QString::fromUtf8(e.what()), MsgIcon::Error);
  }
  // With signals blocked, clear and setCurrentRow do not trigger a yarn refill partway through the
  // rebuild; the single refill happens at the end.
  lbxConflictNylonTubeFlags->blockSignals(true);
  lbxConflictNylonTubeFlags->clear();
  TStringList<> labels;
  TechCards().ListConflictingLabels(labels);
  lbxConflictNylonTubeFlags->addItems(labels.Texts());
  // indexOf returns -1 when the remembered label no longer conflicts or when none was selected.
  // Row 0 is used then. With no labels the row stays -1, which leaves the list with no current
  // row.
  int row = int(labels.Texts().indexOf(remembered));
  if (row < 0 && lbxConflictNylonTubeFlags->count() > 0) row = 0;
  lbxConflictNylonTubeFlags->setCurrentRow(row);
  lbxConflictNylonTubeFlags->blockSignals(false);
  // With row -1 the yarn list stays empty, as it was cleared above.
  if (row >= 0) ShowAppliedYarns(lbxConflictNylonTubeFlags->item(row)->text());
}
