// "铝管标识" against the private MariaDB and the substitute ERP web service:
// the usage tree, the no-flag grid and its save run, the stopped-card grid,
// the popup menu, the conflict panel and the privilege rules.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>
#include <algorithm>

#include "cards/erpparamservice.h"
#include "cards/techcards.h"
#include "flagtest.h"
#include "gui/busy.h"
#include "modules/appmodules.h"
#include "modules/searchwords.h"
#include "support/windowinput.h"
#include "ui/flags/nylontubeflagmaker.h"
#include "ui/flags/nylontubeflagmanager.h"
#include "ui/flags/usagetexts.h"
#include "ui/flags/usagetree.h"

namespace {
// Tube 8: card 1's yarns carry 红三角+蓝A (nylon N1) and 本色; card 2's yarn 0
// the same 红三角+蓝A for nylon N3, a conflict. Tubes 9, 10, A and b hold one
// flagged yarn each. Cards 3 and 4 have yarns without a flag; 5 and 6 are
// stopped.
QList<TFlagCard> DemoCards() {
  return {
      {1, "8", "N1", "红三角+蓝A", "N2", "本色"},
      {2, "8", "N3", "红三角+蓝A"},
      {3, "12", "N4", "", "N5", ""},
      {4, "12", "N6", ""},
      {5, "8", "N1", "白点", {}, {}, true},
      {6, "8", "N7", "黄点", "N8", "黄A", true},
      {7, "10", "N9", "绿点"},
      {8, "9", "N9", "绿点"},
      {9, "b", "N9", "绿点"},
      {10, "A", "N9", "绿点"},
  };
}

// The demo cards and more: tubes 08 and a join 8 and A (the first yarn's
// text names the root); 本白 joins the plain colour group; small letters in
// nylons and flags; a flag that begins with a letter.
QList<TFlagCard> SearchCards() {
  return DemoCards() << TFlagCard{11, "a", "n10", "红点", "N11", "蓝点"}
                     << TFlagCard{12, "08", "N12", "本白"}
                     << TFlagCard{13, "9", "n1", "红三角+蓝a", "N9", "黄点"}
                     << TFlagCard{14, "10", "N14", "g绿A"};
}

// A branch's nodes are made when it is first expanded, as the user does.
void Expand(QTreeWidgetItem *node) {
  if (node) node->setExpanded(true);
}

QStringList ChildTexts(const QTreeWidget *tree, QTreeWidgetItem *parent) {
  Expand(parent);
  QStringList texts;
  const int count = parent ? parent->childCount() : tree->topLevelItemCount();
  for (int i = 0; i < count; ++i)
    texts.append((parent ? parent->child(i) : tree->topLevelItem(i))->text(0));
  return texts;
}

// The node at a path of texts from the roots, or null.
QTreeWidgetItem *NodeAt(const QTreeWidget *tree, const QStringList &path) {
  QTreeWidgetItem *node = nullptr;
  for (const QString &text : path) {
    Expand(node);
    const int count = node ? node->childCount() : tree->topLevelItemCount();
    QTreeWidgetItem *next = nullptr;
    for (int i = 0; i < count && !next; ++i) {
      QTreeWidgetItem *child = node ? node->child(i) : tree->topLevelItem(i);
      if (child->text(0) == text) next = child;
    }
    if (!next) return nullptr;
    node = next;
  }
  return node;
}

QStringList Column(const QTableWidget *grid, int column) {
  QStringList texts;
  for (int row = 0; row < grid->rowCount(); ++row) texts.append(grid->item(row, column)->text());
  return texts;
}

const QString kRedLabel = QStringLiteral("红三角+蓝A@8管");

// Whether wanted's opaque pixels stand in area with its corner at (left, top).
bool PictureAt(const QImage &area, const QImage &wanted, int left, int top) {
  for (int y = 0; y < wanted.height(); ++y)
    for (int x = 0; x < wanted.width(); ++x) {
      const QRgb pixel = wanted.pixel(x, y);
      if (qAlpha(pixel) == 255 && area.pixel(left + x, top + y) != pixel) return false;
    }
  return true;
}

// Whether picture stands somewhere in image.
bool HoldsPicture(const QImage &image, const QImage &picture) {
  const QImage area = image.convertToFormat(QImage::Format_ARGB32);
  const QImage wanted = picture.convertToFormat(QImage::Format_ARGB32);
  for (int top = 0; top + wanted.height() <= area.height(); ++top)
    for (int left = 0; left + wanted.width() <= area.width(); ++left)
      if (PictureAt(area, wanted, left, top)) return true;
  return false;
}
}  // namespace

class TestFlagManager : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TFlagWorld> m_world;
  TfrmNylonTubeFlagManager *m_frame = nullptr;

  template <class T>
  T *child(const char *name) const {
    T *found = m_frame->findChild<T *>(QString::fromLatin1(name));
    if (!found) qWarning("no %s", name);
    return found;
  }
  QTreeWidget *tree() const { return child<QTreeWidget>("tvNylonTubeUsage"); }
  QTableWidget *noFlag() const { return child<QTableWidget>("sgNoNylonTubeFlag"); }
  QTableWidget *outdated() const { return child<QTableWidget>("sgOutdatedCY"); }
  QPushButton *panel() const { return child<QPushButton>("pnConflictNylonFlag"); }
  QAction *menuItem(const char *name) const {
    return m_frame->PopupMenu()->findChild<QAction *>(QString::fromLatin1(name));
  }
  void open(const QList<TFlagCard> &cards, const QString &privileges = kAllFlagPrivileges,
            const QStringList &serviceSwitches = {}) {
    m_world = std::make_unique<TFlagWorld>(cards, privileges, serviceSwitches);
    m_frame = m_world->OpenManager();
    QVERIFY(m_frame);
    QVERIFY(m_frame->Loaded());
  }
  void selectNode(const QStringList &path) {
    QTreeWidgetItem *node = NodeAt(tree(), path);
    QVERIFY2(node, qPrintable(path.join('/')));
    tree()->setCurrentItem(node);
  }
  // Double-clicks a data cell, as the operator does (the press makes it current).
  void doubleClick(QTableWidget *grid, int row, int column) {
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
  }
  // The path of node from its root, texts joined by "/".
  static QString PathOf(const QTreeWidgetItem *node) {
    QStringList texts;
    for (; node; node = node->parent()) texts.prepend(node->text(0));
    return texts.join('/');
  }
  static int MadeNodes(QTreeWidget *tree) {
    int count = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) ++count;
    return count;
  }
  // Enter, then "next" up to the last hit: the path of each node selected.
  QStringList searchHits(const QString &text) {
    auto *edit = child<QLineEdit>("edSearchTreeView");
    auto *label = child<QLabel>("lbTVSearchResult");
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    QStringList hits;
    if (label->text() == QStringLiteral("没有找到")) return hits;
    while (label->text() != QStringLiteral("已经是最后一个")) {
      hits.append(PathOf(tree()->currentItem()));
      QTest::mouseClick(child<QToolButton>("sbtTVSearchNext"), Qt::LeftButton);
    }
    return hits;
  }
  int rowOfYarn(const QString &name) const { return int(Column(noFlag(), 2).indexOf(name)); }
  void assign(const QString &yarnName, const QString &flag) {
    const int row = rowOfYarn(yarnName);
    QVERIFY2(row >= 0, qPrintable(yarnName));
    noFlag()->item(row, 6)->setText(flag);
  }

 private slots:
  void initTestCase() {
    InitUsersTest();
    RegisterModulesOnce();
    QVERIFY2(TestDatabase::Available(), "the private MariaDB is not set up (run scripts/test)");
  }
  void cleanup() {
    m_frame = nullptr;
    m_world.reset();
  }

  void showsTreeGridsAndConflictPanel() {
    open(DemoCards());
    QVERIFY(panel()->isVisible());
    QVERIFY(panel()->isEnabled());
    QCOMPARE(panel()->text(), QStringLiteral("1个铝管标识有冲突，点击这里手工处理"));
    // Numbers numerically, texts case-insensitively; stopped cards left out.
    QCOMPARE(ChildTexts(tree(), nullptr), (QStringList{"8", "9", "10", "A", "b"}));
    QTreeWidgetItem *tube8 = NodeAt(tree(), {"8"});
    QCOMPARE(ChildTexts(tree(), tube8), (QStringList{"本色", "红"}));
    QTreeWidgetItem *red = NodeAt(tree(), {"8", "红", kRedLabel});
    QVERIFY(red);
    QCOMPARE(ChildTexts(tree(), red), (QStringList{"N1*S捻(逆时针↺)", "N3*S捻(逆时针↺)"}));
    QTreeWidgetItem *yarn = NodeAt(tree(), {"8", "红", kRedLabel, "N1*S捻(逆时针↺)", "B001*S捻"});
    QVERIFY(yarn);
    QCOMPARE(m_frame->NodeYarn(yarn), m_world->Yarn(1, 0));
    // The colour node keeps the yarn that created it, the first in list
    // order (descending batch numbers).
    QCOMPARE(m_frame->NodeYarn(NodeAt(tree(), {"8", "红"})), m_world->Yarn(2, 0));

    QCOMPARE(Column(noFlag(), 1), (QStringList{"GY-4", "GY-3", "GY-3"}));
    QCOMPARE(Column(noFlag(), 2), (QStringList{"B004*S捻", "B003*S捻", "B003*Z捻"}));
    QCOMPARE(Column(noFlag(), 5), (QStringList(3, "<未曾指定>")));
    QCOMPARE(Column(noFlag(), 0), (QStringList{"1", "2", "3"}));
    QCOMPARE(Column(outdated(), 2), (QStringList{"B006", "B005"}));
    QCOMPARE(Column(outdated(), 6), (QStringList{"黄点\r\n黄A", "白点"}));
    // Two lines per row: 48 pixels, taller where the fallback font needs it.
    QVERIFY(outdated()->rowHeight(0) >= 48);
    QVERIFY(outdated()->rowHeight(0) >= 2 * QFontMetrics(outdated()->font()).height());
    QVERIFY(!child<QToolButton>("sbtSaveNylonTubeFlag")->isEnabled());
    QVERIFY(!child<QToolButton>("sbtSaveOutdatedFlag")->isEnabled());
  }

  // Without the privileges: the grey panel, refused captions, the message
  // boxes (没有) apart from the captions and hints (未).
  void withoutPrivileges() {
    open(DemoCards(), QStringLiteral("铝管标识."));
    QVERIFY(panel()->isVisible());
    QVERIFY(!panel()->isEnabled());
    QCOMPARE(panel()->toolTip(), QStringLiteral("您未被授权：修改铝管标识"));
    selectNode({"8", "红", kRedLabel, "N1*S捻(逆时针↺)", "B001*S捻"});
    QVERIFY(m_frame->pmNylonTubeFlagPopup());
    QCOMPARE(menuItem("miReassignNylonTubeFlag")->text(),
             QStringLiteral("重新指定铝管标识(您未被授权：修改铝管标识)"));
    QVERIFY(!menuItem("miClearNylonTubeFlag")->isEnabled());
    QCOMPARE(menuItem("miMarkCyOutdated")->text(),
             QStringLiteral("包纱标记为停产(您未被授权：修改停产状态)"));
    QVERIFY(!menuItem("miMarkCyOutdated")->isEnabled());

    doubleClick(noFlag(), 0, 2);
    noFlag()->setFocus();
    QTest::keyClick(noFlag(), Qt::Key_Delete);
    doubleClick(outdated(), 0, 2);
    QCOMPARE(m_world->responder.Texts(),
             (QStringList{"您没有被授权：创建铝管标识", "您没有被授权：创建铝管标识",
                          "您没有被授权：修改停产状态"}));
    QCOMPARE(Column(outdated(), 7), (QStringList{"", ""}));
  }

  void popupOnlyOnYarnNodesWithCaptions() {
    open(DemoCards());
    selectNode({"8", "红"});
    QVERIFY(!m_frame->pmNylonTubeFlagPopup());
    tree()->setCurrentItem(nullptr);
    QVERIFY(!m_frame->pmNylonTubeFlagPopup());
    selectNode({"8", "红", kRedLabel, "N3*S捻(逆时针↺)", "B002*S捻"});
    QVERIFY(m_frame->pmNylonTubeFlagPopup());
    QCOMPARE(menuItem("miReassignNylonTubeFlag")->text(),
             QStringLiteral("重新指定包纱 B002*S捻 的铝管标识"));
    QCOMPARE(menuItem("miClearNylonTubeFlag")->text(),
             QStringLiteral("清除包纱 B002*S捻 的铝管标识"));
    QCOMPARE(menuItem("miMarkCyOutdated")->text(), QStringLiteral("包纱 B002 标记为停产"));
    QVERIFY(menuItem("miMarkCyOutdated")->isVisible());
  }

  // Opening makes the roots only, each with its expand control; a search
  // reaches a yarn in a branch never expanded and selects its node.
  void branchesMadeOnDemand() {
    open(DemoCards());
    QTreeWidgetItem *tube9 = tree()->topLevelItem(1);
    QCOMPARE(tube9->text(0), QStringLiteral("9"));
    QCOMPARE(tube9->childCount(), 0);
    QCOMPARE(tube9->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    auto *edit = child<QLineEdit>("edSearchTreeView");
    edit->setText(QStringLiteral("B008"));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(tree()->currentItem());
    QCOMPARE(tree()->currentItem()->text(0), QStringLiteral("B008*S捻"));
    QCOMPARE(m_frame->NodeYarn(tree()->currentItem()), m_world->Yarn(8, 0));
    QCOMPARE(tube9->childCount(), 1);
    // Shown: its branch opened and the node in view; the other tubes stay
    // unmade.
    for (QTreeWidgetItem *node = tree()->currentItem()->parent(); node; node = node->parent())
      QVERIFY(node->isExpanded());
    QVERIFY(tree()->viewport()->rect().contains(tree()->visualItemRect(tree()->currentItem())));
    QCOMPARE(NodeAt(tree(), {"8"})->childCount(), 0);
    QCOMPARE(tree()->topLevelItem(2)->childCount(), 0);
  }

  // Expanding a branch between two steps adds nodes before the next hit;
  // the step still lands on that hit.
  void stepAfterExpandingABranch() {
    open(DemoCards());
    auto *edit = child<QLineEdit>("edSearchTreeView");
    edit->setText(QStringLiteral("绿点"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(PathOf(tree()->currentItem()), QStringLiteral("9/绿/绿点@9管"));
    Expand(tree()->currentItem());
    QCOMPARE(tree()->currentItem()->childCount(), 1);
    QTest::mouseClick(child<QToolButton>("sbtTVSearchNext"), Qt::LeftButton);
    QCOMPARE(PathOf(tree()->currentItem()), QStringLiteral("10/绿/绿点@10管"));
  }

  // A search right after opening, when only the roots are made, meets the
  // nodes of the whole tree whose texts hold a word, in the order of a walk
  // over the fully made tree; so does the same search once every branch is
  // made.
  void searchFindsTheHitsOfTheWholeTree_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("colour groups and labels") << "红";
    QTest::newRow("yarn names in small letters") << "b01";
    QTest::newRow("across the parts of a name") << "1*Z捻";
    QTest::newRow("nylon and direction") << "n1*s捻(逆";
    QTest::newRow("label with its tube") << "@9管";
    QTest::newRow("plain colour group") << "本色";
    QTest::newRow("on every level") << "8";
    QTest::newRow("two words") << "N9 黄";
    QTest::newRow("no hit") << "紫";
  }
  void searchFindsTheHitsOfTheWholeTree() {
    QFETCH(QString, text);
    open(SearchCards());
    const QStringList hits = searchHits(text);
    const int made = MadeNodes(tree());
    m_frame->MakeAllUsageNodes();
    QStringList expected;
    const QStringList words = SplitSearchWords(text);
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
      const QString nodeText = FoldAsciiCase((*it)->text(0));
      if (std::any_of(words.begin(), words.end(),
                      [&](const QString &word) { return nodeText.contains(FoldAsciiCase(word)); }))
        expected.append(PathOf(*it));
    }
    QCOMPARE(expected.isEmpty(), text == QStringLiteral("紫"));
    QCOMPARE(hits, expected);
    QVERIFY(made < MadeNodes(tree()));
    QCOMPARE(searchHits(text), expected);
  }

  // The tree puts its node texts together from the cards' UTF-8 bytes; they
  // spell the yarns' texts of each level.
  void nodeTextsFromUtf8() {
    open(SearchCards());
    int compared = 0;
    for (int c = 0; c < TechCards().Count(); ++c)
      for (int y = 0; y < 2; ++y) {
        const TCoveredYarn *yarn = TechCards().At(c)->Yarn(y);
        for (int level = 0; yarn && yarn->HasFlag() && level < kUsageLevels; ++level) {
          std::string utf8;
          QVERIFY(AppendUsageTextUtf8(utf8, *yarn, level));
          QCOMPARE(QString::fromStdString(utf8), UsageText(*yarn, level));
          ++compared;
        }
      }
    QCOMPARE(compared, 16 * kUsageLevels);
  }

  // Clearing the only yarn under tube 9 removes the tube; clearing one of
  // two nylons under a label keeps the label, selected. A failed clear
  // keeps the node and the flag.
  void clearingRemovesEmptyAncestors() {
    open(DemoCards());
    selectNode({"9", "绿", "绿点@9管", "N9*S捻(逆时针↺)", "B008*S捻"});
    m_frame->miClearNylonTubeFlagClick();
    QCOMPARE(ChildTexts(tree(), nullptr), (QStringList{"8", "10", "A", "b"}));
    QCOMPARE(m_world->Stored(8, "p16"), QStringLiteral("无"));
    QVERIFY(Column(noFlag(), 2).contains("B008*S捻"));

    selectNode({"8", "红", kRedLabel, "N3*S捻(逆时针↺)", "B002*S捻"});
    m_frame->miClearNylonTubeFlagClick();
    QCOMPARE(tree()->currentItem(), NodeAt(tree(), {"8", "红", kRedLabel}));
    QVERIFY(panel()->isHidden());

    m_world->DropFromErp(7);
    selectNode({"10", "绿", "绿点@10管", "N9*S捻(逆时针↺)", "B007*S捻"});
    m_frame->miClearNylonTubeFlagClick();
    QVERIFY(NodeAt(tree(), {"10", "绿", "绿点@10管", "N9*S捻(逆时针↺)", "B007*S捻"}));
    QCOMPARE(m_world->Yarn(7, 0)->Flag(), QStringLiteral("绿点"));
    QVERIFY(!Column(noFlag(), 2).contains("B007*S捻"));
  }

  // The maker opens from a double-click on a row; OK puts its flag in the
  // last column and enables the buttons. Double-clicks on the titles do
  // nothing.
  void doubleClickAssignsThroughTheMaker() {
    open(DemoCards());
    QTest::mouseDClick(noFlag()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                       QPoint(200, 5));
    QTest::mouseDClick(outdated()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                       QPoint(200, 5));
    QVERIFY(m_world->responder.Texts().isEmpty());
    QString shown;
    OnNextDialog([&shown](QDialog *dialog) {
      auto *maker = qobject_cast<TdlgNylonTubeFlagMaker *>(dialog);
      shown = maker->FlagText();
      maker->SetFlagText(QStringLiteral("橙五星"));
      maker->accept();
    });
    doubleClick(noFlag(), 0, 2);
    QCOMPARE(shown, QStringLiteral("白点"));
    QCOMPARE(noFlag()->item(0, 6)->text(), QStringLiteral("橙五星"));
    QVERIFY(m_frame->RowChanged(0));
    QVERIFY(child<QToolButton>("sbtSaveNylonTubeFlag")->isEnabled());
    // Delete empties the assignment and, with nothing left, the buttons.
    noFlag()->setFocus();
    QTest::keyClick(noFlag(), Qt::Key_Delete);
    QCOMPARE(noFlag()->item(0, 6)->text(), QString());
    QVERIFY(!child<QToolButton>("sbtSaveNylonTubeFlag")->isEnabled());
  }

  // Three assigned rows, the second refused by the ERP: the first is saved
  // and gone, the others stay (the refused yarn without the new flag in
  // memory), the buttons stay usable, the tree shows the saved yarn.
  void saveStopsAtTheFailedRow() {
    open(DemoCards());
    assign("B004*S捻", "橙五星");
    assign("B003*S捻", "紫一杠");
    assign("B003*Z捻", "紫二杠");
    m_world->DropFromErp(3);
    m_frame->sbtSaveNylonTubeFlagClick();
    QCOMPARE(Column(noFlag(), 2), (QStringList{"B003*S捻", "B003*Z捻"}));
    QCOMPARE(Column(noFlag(), 0), (QStringList{"1", "2"}));
    QCOMPARE(m_world->Stored(4, "p16"), QStringLiteral("橙五星"));
    QCOMPARE(m_world->Yarn(3, 0)->Flag(), QStringLiteral("无"));
    QVERIFY(m_frame->RowChanged(0) && m_frame->RowChanged(1));
    QVERIFY(child<QToolButton>("sbtSaveNylonTubeFlag")->isEnabled());
    QCOMPARE(tree()->currentItem()->text(0), QStringLiteral("B004*S捻"));
    QCOMPARE(m_world->responder.requests.size(), 1);  // the refusal
    QCOMPARE(m_world->OpLogRows(), 1);
  }

  // Two rows given one new flag for different nylons: the first is saved,
  // the second refused before it reaches the ERP and stays changed.
  void pendingRowsConflictingWithEachOther() {
    open(DemoCards());
    assign("B004*S捻", "橙五星");
    assign("B003*S捻", "橙五星");
    assign("B003*Z捻", "橙A");
    m_frame->sbtSaveNylonTubeFlagClick();
    QCOMPARE(m_world->responder.Texts(), (QStringList{"所选标识有冲突，请选择其它标识"}));
    QCOMPARE(Column(noFlag(), 2), (QStringList{"B003*S捻", "B003*Z捻"}));
    QCOMPARE(m_world->Stored(3, "p16"), QStringLiteral("无"));
    QCOMPARE(m_world->Stored(3, "p133"), QStringLiteral("无"));
    QVERIFY(m_frame->RowChanged(0));
    QVERIFY(panel()->isVisible());  // still only the old conflict
    QCOMPARE(panel()->text(), QStringLiteral("1个铝管标识有冲突，点击这里手工处理"));
  }

  // One operation group for one press; the only row saved leaves one
  // empty row.
  void savingEveryRowLeavesOneEmptyRow() {
    open({{1, "8", "N1", "", "N2", ""}});
    assign("B001*S捻", "红点");
    assign("B001*Z捻", "蓝点");
    m_frame->sbtSaveNylonTubeFlagClick();
    QCOMPARE(noFlag()->rowCount(), 1);
    QCOMPARE(Column(noFlag(), 2), (QStringList{""}));
    QVERIFY(!m_frame->NoFlagRowYarn(0));
    QCOMPARE(m_world->db.QueryApp("SELECT COUNT(DISTINCT op_group_id) FROM op_log"),
             QStringLiteral("1"));
    QCOMPARE(m_world->OpLogRows(), 2);
    QVERIFY(!child<QToolButton>("sbtSaveNylonTubeFlag")->isEnabled());
    QCOMPARE(ChildTexts(tree(), NodeAt(tree(), {"8"})), (QStringList{"红", "蓝"}));
  }

  // Clicks and keys made while a save waits on a slow ERP service are
  // dropped: none opens the conflict handler inside the save, re-sorts or
  // edits the rows being saved, starts a second save or frees the module
  // under it. With the program's busy hook, and without it (the progress
  // report between rows keeps the window painted).
  void inputDuringASaveIsDropped_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("busyHook");
    QTest::newRow("conflict panel") << "panel" << true;
    QTest::newRow("column title") << "header" << true;
    QTest::newRow("second press of save") << "save" << true;
    QTest::newRow("delete key on a pending row") << "delete" << true;
    QTest::newRow("close button") << "close" << true;
    QTest::newRow("close button, no busy hook") << "close" << false;
    QTest::newRow("column title, no busy hook") << "header" << false;
  }
  void inputDuringASaveIsDropped() {
    QFETCH(QString, target);
    QFETCH(bool, busyHook);
    open(DemoCards(), kAllFlagPrivileges, {"--silent", "1"});
    const TErpServiceBusyHook previous =
        InstallErpServiceBusyHook(busyHook ? TErpServiceBusyHook(AppBusy) : nullptr);
    const QPointer<TfrmNylonTubeFlagManager> frame = m_frame;
    assign("B004*S捻", "橙五星");
    assign("B003*S捻", "紫一杠");
    assign("B003*Z捻", "紫二杠");
    noFlag()->setFocus();
    noFlag()->setCurrentCell(rowOfYarn("B003*Z捻"), 6);
    auto *save = child<QToolButton>("sbtSaveNylonTubeFlag");
    save->setEnabled(true);  // as the maker leaves it
    {
      TDialogCatcher dialogs;
      QueueClick(save);
      if (target == "panel") QueueClick(panel());
      if (target == "header") {
        QHeaderView *header = noFlag()->horizontalHeader();
        QueueClick(header, {header->sectionViewportPosition(2) + 5, header->height() / 2});
      }
      if (target == "save") QueueClick(save);
      if (target == "delete") QueueKey(noFlag(), Qt::Key_Delete);
      if (target == "close") QueueClick(m_frame->findChild<QWidget *>("sbtCloseModule"));
      QTRY_COMPARE_WITH_TIMEOUT(m_world->OpLogRows(), 3, 60000);
      QTest::qWait(50);  // whatever input is left would arrive now
      QCOMPARE(dialogs.caught, QStringList());
    }
    InstallErpServiceBusyHook(previous);
    QVERIFY(frame && frame->isVisible());
    QCOMPARE(m_world->Stored(4, "p16"), QStringLiteral("橙五星"));
    QCOMPARE(m_world->Stored(3, "p16"), QStringLiteral("紫一杠"));
    QCOMPARE(m_world->Stored(3, "p133"), QStringLiteral("紫二杠"));
    QCOMPARE(m_world->db.QueryApp("SELECT COUNT(DISTINCT op_group_id) FROM op_log"),
             QStringLiteral("1"));
    QCOMPARE(Column(noFlag(), 2), (QStringList{""}));
    QVERIFY(!AppBusyActive());
  }

  // Resume marks toggle; the save resumes the marked cards and stops at a
  // refused one, which stays marked.
  void resumingStoppedCards() {
    open(DemoCards());
    doubleClick(outdated(), 0, 2);
    doubleClick(outdated(), 1, 2);
    doubleClick(outdated(), 1, 2);
    QCOMPARE(Column(outdated(), 7), (QStringList{"是", ""}));
    QVERIFY(child<QToolButton>("sbtSaveOutdatedFlag")->isEnabled());
    doubleClick(outdated(), 1, 2);
    m_world->DropFromErp(5);
    QTest::mouseClick(child<QToolButton>("sbtSaveOutdatedFlag"), Qt::LeftButton);
    QCOMPARE(m_world->Stored(6, "p_outdated"), QStringLiteral("0"));
    QCOMPARE(Column(outdated(), 2), (QStringList{"B005"}));
    QCOMPARE(Column(outdated(), 7), (QStringList{"是"}));
    QVERIFY(child<QToolButton>("sbtSaveOutdatedFlag")->isEnabled());
    QCOMPARE(tree()->currentItem()->text(0), QStringLiteral("B006*S捻"));
  }

  // A rebuild of a grid (a flag cleared or a card stopped from the tree)
  // starts it afresh from the cards: its buttons follow the rows still
  // pending, none.
  void buttonsFollowThePendingRowsAfterARebuild() {
    open(DemoCards());
    assign("B004*S捻", "橙五星");
    child<QToolButton>("sbtSaveNylonTubeFlag")->setEnabled(true);  // as the maker leaves it
    doubleClick(outdated(), 0, 2);
    QVERIFY(child<QToolButton>("sbtSaveOutdatedFlag")->isEnabled());
    selectNode({"9", "绿", "绿点@9管", "N9*S捻(逆时针↺)", "B008*S捻"});
    m_frame->miClearNylonTubeFlagClick();
    QVERIFY(!child<QToolButton>("sbtSaveNylonTubeFlag")->isEnabled());
    QVERIFY(!child<QToolButton>("sbtDiscardNylonTubeFlag")->isEnabled());
    selectNode({"10", "绿", "绿点@10管", "N9*S捻(逆时针↺)", "B007*S捻"});
    m_frame->miMarkCyOutdatedClick();
    QCOMPARE(Column(outdated(), 7), (QStringList{"", "", ""}));
    QVERIFY(!child<QToolButton>("sbtSaveOutdatedFlag")->isEnabled());
    QVERIFY(!child<QToolButton>("sbtDiscardOutdatedFlag")->isEnabled());
  }

  // The selected node shows its level's selected picture, the others the
  // plain one.
  void selectedNodeShowsItsSelectedPicture() {
    open(DemoCards());
    tree()->setCurrentItem(tree()->topLevelItem(0));
    const QIcon icon = tree()->topLevelItem(0)->icon(0);
    const QSize size = tree()->iconSize().isValid() ? tree()->iconSize() : QSize(24, 24);
    const QImage row =
        tree()->viewport()->grab(tree()->visualItemRect(tree()->topLevelItem(0))).toImage();
    QVERIFY(HoldsPicture(row, icon.pixmap(size, QIcon::Selected).toImage()));
    QVERIFY(!HoldsPicture(row, icon.pixmap(size, QIcon::Normal).toImage()));
  }

  // Stopping from the popup removes the node; a refused stop leaves it.
  void stoppingFromTheTree() {
    open(DemoCards());
    m_world->DropFromErp(2);
    const QStringList path{"8", "红", kRedLabel, "N3*S捻(逆时针↺)", "B002*S捻"};
    selectNode(path);
    m_frame->miMarkCyOutdatedClick();
    QVERIFY(NodeAt(tree(), path));
    QCOMPARE(outdated()->rowCount(), 2);

    selectNode({"8", "红", kRedLabel, "N1*S捻(逆时针↺)", "B001*S捻"});
    m_frame->miMarkCyOutdatedClick();
    QVERIFY(!NodeAt(tree(), {"8", "红", kRedLabel, "N1*S捻(逆时针↺)"}));
    QCOMPARE(m_world->Stored(1, "p_outdated"), QStringLiteral("1"));
    QCOMPARE(Column(outdated(), 2), (QStringList{"B006", "B005", "B001"}));
    QVERIFY(panel()->isHidden());
  }

  // 工艺参数's 刷新列表 while this module has pending rows: the user is asked
  // first; yes drops them and the module shows the new list when it is
  // shown again (a card added in the ERP meanwhile, the conflict panel's
  // new count), no keeps the old list and every pending row.
  void reloadElsewhereAsksForPendingRows_data() {
    QTest::addColumn<bool>("assignFlag");
    QTest::addColumn<bool>("markResumed");
    QTest::addColumn<bool>("yes");
    QTest::newRow("nothing pending") << false << false << false;
    QTest::newRow("flag, yes") << true << false << true;
    QTest::newRow("flag, no") << true << false << false;
    QTest::newRow("resume mark, yes") << false << true << true;
    QTest::newRow("resume mark, no") << false << true << false;
  }
  void reloadElsewhereAsksForPendingRows() {
    QFETCH(bool, assignFlag);
    QFETCH(bool, markResumed);
    QFETCH(bool, yes);
    open(DemoCards());
    if (assignFlag) assign("B004*S捻", "橙五星");
    if (markResumed) doubleClick(outdated(), 0, 2);
    m_world->db.ExecErp(CardSql({20, "9", "N20", "绿点"}));
    const quint64 reloads = TechCards().ReloadCount();
    m_world->responder.SetAnswer(yes ? MsgButton::Yes : MsgButton::No);

    AppModules().ShowModuleClass(QStringLiteral("TfrmTechCardsViewer"));
    QVERIFY(m_frame->isHidden());
    QTest::mouseClick(AppModules().ActiveModule()->findChild<QToolButton *>("sbtRefreshTechCards"),
                      Qt::LeftButton);
    AppModules().ShowModuleClass(QStringLiteral("TfrmNylonTubeFlagManager"));
    QVERIFY(m_frame->isVisible());

    const bool pending = assignFlag || markResumed;
    QCOMPARE(m_world->responder.requests.size(), pending ? 1 : 0);
    const bool reloaded = !pending || yes;
    QCOMPARE(TechCards().ReloadCount(), reloads + (reloaded ? 1 : 0));
    QCOMPARE(bool(NodeAt(tree(), {"9", "绿", "绿点@9管", "N20*S捻(逆时针↺)"})), reloaded);
    QCOMPARE(panel()->text(), reloaded ? QStringLiteral("2个铝管标识有冲突，点击这里手工处理")
                                       : QStringLiteral("1个铝管标识有冲突，点击这里手工处理"));
    QStringList noFlagYarns = Column(noFlag(), 2);
    noFlagYarns.sort();
    QCOMPARE(noFlagYarns, (QStringList{"B003*S捻", "B003*Z捻", "B004*S捻"}));
    QCOMPARE(m_frame->RowChanged(rowOfYarn("B004*S捻")), assignFlag && !reloaded);
    QCOMPARE(Column(outdated(), 7).contains(QStringLiteral("是")), markResumed && !reloaded);
    QVERIFY(m_frame->NoFlagRowYarn(0) && m_frame->OutdatedRowCard(0));
  }
};

QTEST_MAIN(TestFlagManager)
#include "tst_flagmanager.moc"
