#include "ui/techcards/techcardsviewer.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTreeWidget>
#include <QValidator>
#include <algorithm>

#include "cards/techcards.h"
#include "gui/glyph.h"
#include "modules/appmodules.h"
#include "modules/stringssearcher.h"
#include "ui/techcards/cardlistdelegate.h"
#include "ui/techcards/paramlinesmodel.h"
#include "ui/techcards/paramtree.h"
#include "ui/techcards/techcardlistmodel.h"
#include "ui_techcardsviewer.h"
#include "users/privilegenames.h"

namespace {

const QString kCaption = QStringLiteral("工艺参数");
const QString kIconName = QStringLiteral("TECHCARDS_VIEWER_ICON");
const QString kNextGlyph = QStringLiteral("SORTASC");
const QString kPrevGlyph = QStringLiteral("SORTDESC");
const QString kRefreshGlyph = QStringLiteral("BTN_RETRY");

// Captions of the header fields among a card's parameters.
const QString kNumberCaption = QStringLiteral("工艺编号");
const QString kAuthorCaption = QStringLiteral("制表");
const QString kApproverCaption = QStringLiteral("审核");
const QString kUpdatedCaption = QStringLiteral("修改");

const QChar kNameValueSeparator = QLatin1Char('=');

// Batch numbers are typed in upper case, whatever the keyboard sends.
class TUpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString &input, int &) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

QString RawValue(const TTechCardParams &params, const QString &caption) {
  const TTechCardParam param = params.FindByCaption(caption);
  return param ? param.Value() : QString();
}

QString DisplayValue(const TTechCardParams &params, const QString &caption) {
  const TTechCardParam param = params.FindByCaption(caption);
  return param ? param.DisplayValue() : QString();
}

// The names of "name=value" lines, as views into the lines.
QList<QStringView> LineNames(const QStringList &lines) {
  QList<QStringView> names;
  names.reserve(lines.size());
  for (const QString &line : lines)
    names.append(QStringView(line).left(line.indexOf(kNameValueSeparator)));
  return names;
}

QStringList ParamLines(const TTechCard &card, const QString &prefix) {
  TStringList<TTechCardParam> lines;
  card.ListParams(lines, prefix);
  return lines.Texts();
}

}  // namespace

TfrmTechCardsViewer::TfrmTechCardsViewer(QWidget *parent)
    : TfrmModuleBase(ModuleCaption(), parent),
      ui(std::make_unique<Ui::frmTechCardsViewer>()),
      m_cards(TechCards()) {
  setObjectName(QStringLiteral("frmTechCardsViewer"));
  auto *content = new QWidget;
  ui->setupUi(content);
  SetWorkAreaContent(content);
  SetUpWidgets();
  CreateSearchers();
  m_reloadListener = m_cards.AddReloadListener([this] { OnCardsReloaded(); });
  TfrmTechCardsViewer::LoadButtonGlyphs();
}

TfrmTechCardsViewer::~TfrmTechCardsViewer() {
  m_cards.RemoveReloadListener(m_reloadListener);
  // The searchers go before the widgets they watch.
  m_cardSearcher.reset();
  m_paramSearcher.reset();
}

QString TfrmTechCardsViewer::ModuleCaption() { return kCaption; }
QString TfrmTechCardsViewer::ModulePrivileges() { return TechCardsViewerPrivileges; }
QString TfrmTechCardsViewer::ModuleIconName() { return kIconName; }

void TfrmTechCardsViewer::SetUpWidgets() {
  m_listModel = new TTechCardListModel(this);
  ui->lbxTechCards->setModel(m_listModel);
  ui->lbxTechCards->setItemDelegate(new TCardListDelegate(
      [this](int row) { return m_cardSearcher && m_cardSearcher->IsFound(row); },
      ui->lbxTechCards));
  connect(ui->lbxTechCards->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TfrmTechCardsViewer::lbxTechCardsSelectionChange);
  ui->edSearchCard->setValidator(new TUpperCaseValidator(ui->edSearchCard));
  connect(ui->sbtRefreshTechCards, &QToolButton::clicked, this,
          &TfrmTechCardsViewer::sbtRefreshTechCardsClick);

  connect(ui->tvParams, &QTreeWidget::itemSelectionChanged, this,
          &TfrmTechCardsViewer::tvParamsSelectionChanged);

  m_paramModel = new TParamLinesModel(this);
  ui->vle->setModel(m_paramModel);
  ui->vle->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  ui->vle->viewport()->installEventFilter(this);
}

void TfrmTechCardsViewer::CreateSearchers() {
  auto locate = [this](TSearcher *searcher, int index) { LocateSearchItem(searcher, index); };
  m_cardSearcher = std::make_unique<TStringsSearcher>(
      m_listModel, ui->edSearchCard, ui->sbtSearchCardPrev, ui->sbtSearchCardNext,
      ui->lbSearchCardResult, [this] { return m_listModel; },
      [this](TSearcher *) { ui->lbxTechCards->viewport()->update(); }, locate);
  m_paramSearcher = std::make_unique<TStringsSearcher>(
      m_paramModel, ui->edSearchParam, ui->sbtSearchParamPrev, ui->sbtSearchParamNext,
      ui->lbSearchParamResult, TStringsSearcher::TGetControlFunc(), TSearcher::TSearchedFunc(),
      locate);
}

void TfrmTechCardsViewer::LoadButtonGlyphs() {
  TfrmModuleBase::LoadButtonGlyphs();
  LoadGlyph(ui->sbtSearchCardNext, kNextGlyph);
  LoadGlyph(ui->sbtSearchCardPrev, kPrevGlyph);
  LoadGlyph(ui->sbtRefreshTechCards, kRefreshGlyph);
  LoadGlyph(ui->sbtSearchParamNext, kNextGlyph);
  LoadGlyph(ui->sbtSearchParamPrev, kPrevGlyph);
}

void TfrmTechCardsViewer::LoadData() {
  TfrmModuleBase::LoadData();
  FillList(QString(), true);
}

int TfrmTechCardsViewer::SelectedRow() const {
  const QModelIndexList selected = ui->lbxTechCards->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

TTechCard *TfrmTechCardsViewer::SelectedCard() const {
  return m_listModel->CardAt(m_cards, SelectedRow());
}

void TfrmTechCardsViewer::ClearList() {
  m_listModel->Clear();
  m_cardSearcher->Clear();
  m_paramSearcher->Clear();
  ShowCard(nullptr);
}

void TfrmTechCardsViewer::FillList(const QString &batchNum, bool selectFirst) {
  m_listModel->Fill(m_cards);
  int row = batchNum.isEmpty() ? -1 : m_listModel->RowOfBatchNum(batchNum);
  if (row < 0 && selectFirst && m_listModel->rowCount() > 0) row = 0;
  SelectRow(row);
}

// Selects a line and shows its card (or, for -1, nothing). A reset model
// has no selection and gives no signal for losing it, so the card is shown
// here rather than left to the selection signal.
void TfrmTechCardsViewer::SelectRow(int row) {
  QItemSelectionModel *selection = ui->lbxTechCards->selectionModel();
  {
    const QSignalBlocker blocker(selection);
    if (row < 0) {
      selection->clear();
    } else {
      const QModelIndex index = m_listModel->index(row);
      selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
      ui->lbxTechCards->scrollTo(index);
    }
  }
  ui->lbxTechCards->viewport()->update();
  lbxTechCardsSelectionChange();
}

void TfrmTechCardsViewer::sbtRefreshTechCardsClick() {
  // Another module's unsaved card changes are kept when the user says so.
  if (!m_cards.MayReload()) return;
  const QString remembered = m_listModel->BatchNum(SelectedRow());
  // Nothing may point into the list while it is read again.
  ClearList();
  m_refreshing = true;
  // Also when the load fails: the list kept its cards, shown again.
  const auto refill = qScopeGuard([&] {
    m_refreshing = false;
    FillList(remembered, false);
  });
  LoadCardsWithProgress();
}

// LoadAll under the busy animation, the status bar counting the cards read
// against the count the list had before.
void TfrmTechCardsViewer::LoadCardsWithProgress() {
  const int maximum = m_cards.Count();
  int position = 0;
  auto previousObserver = std::exchange(m_cards.OnPageLoaded, [&](int rows) {
    position += rows;
    ReportProgress(std::min(position, maximum), maximum);
  });
  SetBusy(true);
  const auto restore = qScopeGuard([&] {
    m_cards.OnPageLoaded = std::move(previousObserver);
    SetBusy(false);
  });
  m_cards.LoadAll();
}

void TfrmTechCardsViewer::OnCardsReloaded() {
  // A refresh of our own refills the list itself; before LoadData there is
  // no list to follow.
  if (m_refreshing || !Loaded()) return;
  const QString remembered = m_listModel->BatchNum(SelectedRow());
  m_cardSearcher->Clear();
  m_paramSearcher->Clear();
  FillList(remembered, false);
}

void TfrmTechCardsViewer::lbxTechCardsSelectionChange() { ShowCard(SelectedCard()); }

void TfrmTechCardsViewer::ShowCard(const TTechCard *card) {
  if (!card) {
    for (QLineEdit *edit : {ui->leNumber, ui->leAuthor, ui->leApprover, ui->leUpdatedAt})
      edit->clear();
    ui->tvParams->clear();
    ShowParams({});
    return;
  }
  const TTechCardParams &params = card->Params();
  ui->leNumber->setText(RawValue(params, kNumberCaption));
  ui->leAuthor->setText(RawValue(params, kAuthorCaption));
  ui->leApprover->setText(RawValue(params, kApproverCaption));
  ui->leUpdatedAt->setText(DisplayValue(params, kUpdatedCaption));

  // The root stands for every parameter: the lines read for the tree are
  // the ones it lists, so they are shown without a second reading.
  const QStringList lines = ParamLines(*card, QString());
  ShowGroupTree(card->BatchNum(), LineNames(lines));
  ShowParams(lines);
}

// The new tree with its root current and selected, as one change, painted
// once at the next paint. A view answers a change of its current item (the
// old tree's dropped, the root made current) by laying its whole tree out
// at once to repaint that line; so the selection model changes without
// telling the view, and the tree, whose updates are off meanwhile, is put
// at its top (where the root is) and laid out when it is painted. Showing
// several cards before a paint (a key held down in the list) lays out only
// the last. The tree's own selection signal stays blocked as well: the
// caller shows the root's lines.
void TfrmTechCardsViewer::ShowGroupTree(const QString &batchNum,
                                        const QList<QStringView> &paramNames) {
  QTreeWidget *tree = ui->tvParams;
  QItemSelectionModel *selection = tree->selectionModel();
  tree->setUpdatesEnabled(false);
  {
    const QSignalBlocker blocker(tree);
    const QSignalBlocker quiet(selection);
    QTreeWidgetItem *root = BuildParamTree(*tree, batchNum, paramNames);
    selection->setCurrentIndex(tree->indexFromItem(root), QItemSelectionModel::ClearAndSelect);
    root->setSelected(true);  // the item's own mark, which the tree keeps from those signals
  }
  tree->scrollToTop();
  tree->horizontalScrollBar()->setValue(0);
  tree->setUpdatesEnabled(true);
}

void TfrmTechCardsViewer::tvParamsSelectionChanged() {
  const QList<QTreeWidgetItem *> nodes = ui->tvParams->selectedItems();
  const TTechCard *card = nodes.isEmpty() ? nullptr : SelectedCard();
  ShowParams(card ? ParamLines(*card, ParamGroupPath(nodes.first())) : QStringList());
}

// Shows "name=value" lines in the value table (the text before the first
// "=" is the name). The table's content changes, so its searcher starts
// over.
void TfrmTechCardsViewer::ShowParams(const QStringList &lines) {
  m_paramModel->SetLines(lines);
  m_paramSearcher->Clear();
}

// The value table keeps its titles in its header, so search item i is
// table row i.
void TfrmTechCardsViewer::LocateSearchItem(TSearcher *searcher, int index) {
  if (searcher == m_cardSearcher.get()) {
    SelectRow(index);
  } else if (searcher == m_paramSearcher.get() && index < m_paramModel->rowCount()) {
    const QModelIndex cell = m_paramModel->index(index, TParamLinesModel::ColName);
    ui->vle->setCurrentIndex(cell);
    ui->vle->scrollTo(cell);
  }
}

void TfrmTechCardsViewer::vleResize() {
  // Name and value share the width: no horizontal scroll bar.
  const int width = ui->vle->viewport()->width();
  ui->vle->horizontalHeader()->resizeSection(0, width / 2);
  ui->vle->horizontalHeader()->resizeSection(1, width - width / 2);
}

bool TfrmTechCardsViewer::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ui->vle->viewport() && event->type() == QEvent::Resize) vleResize();
  return TfrmModuleBase::eventFilter(watched, event);
}

void registerTechCardsViewerModule() { AppModules().RegisterModule<TfrmTechCardsViewer>(); }
