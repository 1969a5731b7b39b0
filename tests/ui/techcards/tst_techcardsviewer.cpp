// "工艺参数" against the private MariaDB: the card list and its search with
// the found-line colours, the header fields, the group tree and the value
// table with its search, refreshing (kept, vanished and failed), and a
// reload of the card list by another module while the viewer is open.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "cards/techcards.h"
#include "data/dm.h"
#include "data/productiondata.h"
#include "data/sqlerror.h"
#include "modules/appmodules.h"
#include "modules/stringssearcher.h"
#include "support/userstest.h"
#include "ui/techcards/techcardlistmodel.h"
#include "ui/techcards/techcardsviewer.h"

namespace {

const int kViewerIndex = 4;

// Captions of the fixture dictionary, in ord order: the header fields
// without a group, then groups that first appear as 基本信息, the two yarns,
// 工艺参数 (牵伸, then 卷绕) and 质量要求; 预牵伸 comes last but joins 牵伸.
const char *const kDictionary[][3] = {
    {"number", "工艺编号", "文字"},
    {"author", "制表", "文字"},
    {"checker", "审核", "文字"},
    {"updated_at", "修改", "时间戳"},
    {"batch_num", "基本信息.包纱批号", "文字"},
    {"parameters_json.p302", "基本信息.分层包覆", "映射"},
    {"parameters_json.p15", "<X>.锦纶批号", "文字"},
    {"parameters_json.p132", "<Y>.锦纶批号", "文字"},
    {"parameters_json.p901", "工艺参数.牵伸.总牵伸", "文字"},
    {"parameters_json.p902", "工艺参数.卷绕.卷绕张力", "文字"},
    {"parameters_json.p903", "质量要求.强力", "文字"},
    {"parameters_json.p904", "工艺参数.牵伸.预牵伸", "文字"},
};

void InsertDictionary(const TestDatabase &db) {
  QStringList rows;
  for (int i = 0; i < int(std::size(kDictionary)); ++i)
    rows.append(QStringLiteral("('ct_technology', '%1', '%2', '%3', '%4', %5)")
                    .arg(kDictionary[i][0], kDictionary[i][1],
                         i == 5 ? QStringLiteral("0=否|1=是") : QString(), kDictionary[i][2])
                    .arg(i + 1));
  db.ExecApp(
      "insert into db_dict(table_name, field_name, field_caption, picklist, data_type, "
      "ord) values " +
      rows.join(','));
}

// An ordinary card (S and Z yarn) or a layered one; batch numbers ascend
// with the id, so the list shows the highest id first.
QString CardSql(int id, const QString &batchNum, bool layered) {
  const QString json = layered
                           ? QStringLiteral(
                                 "{\"p302\":\"1\",\"p15\":\"UP%1\",\"p132\":\"LOW%1\","
                                 "\"p901\":\"3.%1\",\"p902\":\"12\",\"p903\":\"A\"}")
                                 .arg(id)
                           : QStringLiteral(
                                 "{\"p294\":\"1\",\"p300\":\"2\",\"p15\":\"N%1\",\"p132\":\"M%1\","
                                 "\"p901\":\"2.%1\",\"p902\":\"10\",\"p903\":\"B\","
                                 "\"p904\":\"1.%1\"}")
                                 .arg(id);
  return QStringLiteral(
             "insert into ct_technology(id, number, batch_num, author, checker, "
             "updated_at, parameters_json) values (%1, 'GY-%1', '%2', '作者%1', "
             "'审核%1', %3, '%4');")
      .arg(id)
      .arg(batchNum)
      .arg(1700000000 + id)
      .arg(json);
}

}  // namespace

class TestTechCardsViewer : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TestDatabase> m_db;
  std::unique_ptr<TModuleHost> m_host;
  QPointer<TfrmTechCardsViewer> m_frame;
  std::unique_ptr<QAbstractItemModelTester> m_modelTester;
  std::unique_ptr<QAbstractItemModelTester> m_tableTester;

  template <class T = QLineEdit>
  T *child(const char *name) const {
    T *widget = m_frame->findChild<T *>(QString::fromLatin1(name));
    if (!widget) qFatal("no widget %s", name);
    return widget;
  }
  QListView *list() const { return child<QListView>("lbxTechCards"); }
  QTreeWidget *tree() const { return child<QTreeWidget>("tvParams"); }
  QTableView *vle() const { return child<QTableView>("vle"); }
  int tableRows() const { return vle()->model()->rowCount(); }
  QString cell(int row, int column) const {
    return vle()->model()->index(row, column).data().toString();
  }

  QStringList listTexts() const {
    QStringList texts;
    const QAbstractItemModel *model = list()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      texts.append(model->index(row, 0).data().toString());
    return texts;
  }
  QString selectedBatch() const {
    const QModelIndexList selected = list()->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
  }
  void selectBatch(const QString &batchNum) {
    const int row = int(listTexts().indexOf(batchNum));
    QVERIFY2(row >= 0, qPrintable(batchNum));
    list()->setCurrentIndex(list()->model()->index(row, 0));
  }
  QStringList header() const {
    QStringList texts;
    for (const char *name : {"leNumber", "leAuthor", "leApprover", "leUpdatedAt"})
      texts.append(child(name)->text());
    return texts;
  }
  // The value table as "name=value" lines.
  QStringList tableLines() const {
    QStringList lines;
    for (int row = 0; row < tableRows(); ++row) lines.append(cell(row, 0) + '=' + cell(row, 1));
    return lines;
  }
  // The tree as indented lines, two spaces per level.
  QStringList treeLines() const {
    QStringList lines;
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *node, int depth) {
      lines.append(QString(depth * 2, ' ') + node->text(0));
      for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
    };
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) walk(tree()->topLevelItem(i), 0);
    return lines;
  }
  // The node reached by texts below the root ("工艺参数/牵伸").
  QTreeWidgetItem *node(const QString &path) const {
    QTreeWidgetItem *node = tree()->topLevelItem(0);
    for (const QString &text : path.split('/', Qt::SkipEmptyParts)) {
      QTreeWidgetItem *next = nullptr;
      for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text) next = node->child(i);
      node = next;
    }
    return node;
  }
  // The colour of a list line at its right end (away from the text).
  QColor lineColour(int row) const {
    const QRect rect = list()->visualRect(list()->model()->index(row, 0));
    return list()->viewport()->grab().toImage().pixelColor(rect.right() - 4, rect.center().y());
  }
  void openViewer() {
    m_frame = qobject_cast<TfrmTechCardsViewer *>(AppModules().ShowModule(kViewerIndex));
    QVERIFY(m_frame);
    m_modelTester = std::make_unique<QAbstractItemModelTester>(
        list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_tableTester = std::make_unique<QAbstractItemModelTester>(
        vle()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  }

 private slots:
  void initTestCase() {
    InitUsersTest();
    RegisterModulesOnce();
    QVERIFY2(TestDatabase::Available(), "the private MariaDB is needed");
    m_host = std::make_unique<TModuleHost>(QSize(1115, 761));
  }
  void cleanupTestCase() { m_host.reset(); }

  // Cards C001..C003 (ordinary) and L004 (layered): the list shows L004
  // first. The engineer may open only this module.
  void init() {
    m_db = std::make_unique<TestDatabase>();
    InsertDictionary(*m_db);
    m_db->ExecErp(CardSql(1, "C001", false) + CardSql(2, "C002", false) +
                  CardSql(3, "C003", false) + CardSql(4, "L004", true));
    InsertUser(
        *m_db,
        {QStringLiteral("eng"), {}, QStringLiteral("工程师"), {}, 0, QStringLiteral("工艺参数")});
    TechCards().LoadAll();
    QVERIFY(m_host->LogIn(QStringLiteral("eng")));
    openViewer();
  }
  void cleanup() {
    m_modelTester.reset();
    m_tableTester.reset();
    AppModules().CloseAll();
    FreeProductionData();
    m_db.reset();
  }

  void opensWithTheFirstCardShown() {
    QCOMPARE(m_frame->Caption(), QStringLiteral("工艺参数"));
    QCOMPARE(listTexts(), (QStringList{"L004", "C003", "C002", "C001"}));
    QCOMPARE(selectedBatch(), QStringLiteral("L004"));
    // Raw values, but the display value of the update time.
    QCOMPARE(header(), (QStringList{"GY-4", "作者4", "审核4", DateTimeToText(1700000004)}));
    QCOMPARE(treeLines(), (QStringList{"L004 所有参数", "  基本信息", "  上层包纱", "  下层包纱",
                                       "  工艺参数", "    牵伸", "    卷绕", "  质量要求"}));
    // The root is current and the one selected, expanded with every
    // descendant.
    QCOMPARE(tree()->currentItem(), tree()->topLevelItem(0));
    QCOMPARE(tree()->selectedItems(), QList<QTreeWidgetItem *>{tree()->topLevelItem(0)});
    QVERIFY(tree()->topLevelItem(0)->isSelected());
    QVERIFY(node("工艺参数")->isExpanded());
    QCOMPARE(
        tableLines(),
        (QStringList{"工艺编号=GY-4", "制表=作者4", "审核=审核4",
                     "修改=" + DateTimeToText(1700000004), "基本信息.包纱批号=L004",
                     "基本信息.分层包覆=是", "上层包纱.锦纶批号=UP4", "下层包纱.锦纶批号=LOW4",
                     "工艺参数.牵伸.总牵伸=3.4", "工艺参数.卷绕.卷绕张力=12", "质量要求.强力=A"}));
    QCOMPARE(vle()->model()->columnCount(), 2);
    QCOMPARE(vle()->model()->headerData(0, Qt::Horizontal), QStringLiteral("参数名称"));
    QCOMPARE(vle()->model()->headerData(1, Qt::Horizontal), QStringLiteral("参数值"));
    QCOMPARE(vle()->horizontalHeader()->sectionSize(0), vle()->viewport()->width() / 2);
  }

  // A group lists only its own parameters, its path removed from the names.
  void groupNodeListsOnlyItsParameters_data() {
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("layered yarn") << "L004"
                                  << "上层包纱" << QStringList{"锦纶批号=UP4"};
    QTest::newRow("ordinary yarn") << "C002"
                                   << "Z捻包纱" << QStringList{"锦纶批号=M2"};
    QTest::newRow("sub-group gathers a late member")
        << "C002"
        << "工艺参数/牵伸" << QStringList{"总牵伸=2.2", "预牵伸=1.2"};
    QTest::newRow("group with sub-groups")
        << "C002"
        << "工艺参数" << QStringList{"牵伸.总牵伸=2.2", "卷绕.卷绕张力=10", "牵伸.预牵伸=1.2"};
  }
  void groupNodeListsOnlyItsParameters() {
    QFETCH(QString, batch);
    QFETCH(QString, path);
    QFETCH(QStringList, lines);
    selectBatch(batch);
    QTreeWidgetItem *group = node(path);
    QVERIFY2(group, qPrintable(path));
    tree()->setCurrentItem(group);
    QCOMPARE(tableLines(), lines);
    // Back to the root: every parameter again.
    tree()->setCurrentItem(tree()->topLevelItem(0));
    QCOMPARE(tableRows(), 11);
  }

  // Typed text turns upper case; any of the words finds a line. Found lines
  // are navy on the tooltip colour, the selected found line on yellow.
  void cardSearchFindsAnyWordAndPaintsTheFound() {
    child("edSearchCard")->setFocus();
    QTest::keyClicks(child("edSearchCard"), "c002 l0");
    QCOMPARE(child("edSearchCard")->text(), QStringLiteral("C002 L0"));
    QTest::keyClick(child("edSearchCard"), Qt::Key_Return);
    QCOMPARE(m_frame->CardSearcher()->Results(), (std::vector<int>{0, 2}));
    QCOMPARE(child<QLabel>("lbSearchCardResult")->text(), QStringLiteral("共找到2个，当前第1个"));
    QCOMPARE(selectedBatch(), QStringLiteral("L004"));
    QTest::mouseClick(child<QToolButton>("sbtSearchCardNext"), Qt::LeftButton);
    QCOMPARE(selectedBatch(), QStringLiteral("C002"));
    QCOMPARE(header().first(), QStringLiteral("GY-2"));
    QCOMPARE(lineColour(2), QColor(255, 255, 0));
    QCOMPARE(lineColour(0), QToolTip::palette().color(QPalette::ToolTipBase));
    QCOMPARE(lineColour(1), QColor(128, 192, 192));
    // No match: nothing is found or painted, the selection stays.
    child("edSearchCard")->setText("X9");
    QTest::keyClick(child("edSearchCard"), Qt::Key_Return);
    QCOMPARE(child<QLabel>("lbSearchCardResult")->text(), QStringLiteral("没有找到"));
    QCOMPARE(lineColour(0), QColor(128, 192, 192));
    QCOMPARE(selectedBatch(), QStringLiteral("C002"));
  }

  // A line is searched as "name=value": one word finds a value, another a
  // name; locating makes the table row current.
  void paramSearchMatchesNamesAndValues() {
    selectBatch("C003");
    child("edSearchParam")->setText(QStringLiteral("M3 强力"));
    QTest::keyClick(child("edSearchParam"), Qt::Key_Return);
    QCOMPARE(m_frame->ParamSearcher()->Results(), (std::vector<int>{6, 9}));
    QCOMPARE(vle()->currentIndex().row(), 6);
    QVERIFY(vle()->selectionModel()->isRowSelected(6));
    QTest::mouseClick(child<QToolButton>("sbtSearchParamNext"), Qt::LeftButton);
    QCOMPARE(vle()->currentIndex().row(), 9);
    QCOMPARE(vle()->selectionModel()->selectedRows(), QModelIndexList{vle()->model()->index(9, 0)});
    QCOMPARE(child<QLabel>("lbSearchParamResult")->text(), QStringLiteral("共找到2个，当前第2个"));
    // A new group refills the table: the old results are dropped.
    tree()->setCurrentItem(node("质量要求"));
    QVERIFY(!m_frame->ParamSearcher()->Searched());
    QVERIFY(!child<QLabel>("lbSearchParamResult")->isVisible());
  }

  // Refresh keeps the selected batch; a batch that has gone leaves the
  // fields empty; a failed load shows the list it kept.
  void refreshReselectsTheBatch() {
    QTest::keyClicks(child("edSearchCard"), "C");
    QTest::keyClick(child("edSearchCard"), Qt::Key_Return);
    selectBatch("C002");
    // A card appended by a look-up elsewhere is read again, not doubled.
    m_db->ExecErp(CardSql(5, "C005", false));
    QVERIFY(TechCards().FindById(5));
    QTest::mouseClick(child<QToolButton>("sbtRefreshTechCards"), Qt::LeftButton);
    QCOMPARE(listTexts(), (QStringList{"L004", "C005", "C003", "C002", "C001"}));
    QCOMPARE(selectedBatch(), QStringLiteral("C002"));
    QCOMPARE(header().first(), QStringLiteral("GY-2"));
    QVERIFY(!m_frame->CardSearcher()->Searched());
    QCOMPARE(lineColour(0), QColor(128, 192, 192));

    m_db->ExecErp("delete from ct_technology where id = 2");
    QTest::mouseClick(child<QToolButton>("sbtRefreshTechCards"), Qt::LeftButton);
    QCOMPARE(listTexts(), (QStringList{"L004", "C005", "C003", "C001"}));
    QCOMPARE(selectedBatch(), QString());
    QCOMPARE(header(), QStringList(4, QString()));
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QCOMPARE(tableRows(), 0);

    selectBatch("C003");
    m_db->ExecErp("drop table ct_technology");
    QVERIFY_THROWS_EXCEPTION(ESqlError, m_frame->sbtRefreshTechCardsClick());
    QCOMPARE(listTexts(), (QStringList{"L004", "C005", "C003", "C001"}));
    QCOMPARE(selectedBatch(), QStringLiteral("C003"));
    QCOMPARE(header().first(), QStringLiteral("GY-3"));
  }

  // Another module reloads the list while the viewer is open (hidden or
  // not): the viewer follows the new list, and nothing of the old one is
  // touched again (AddressSanitizer would see it).
  void followsAReloadByAnotherModule() {
    selectBatch("C001");
    tree()->setCurrentItem(node("工艺参数/牵伸"));
    m_db->ExecErp(CardSql(6, "A006", false) + "delete from ct_technology where id = 3;");
    TechCards().LoadAll();
    QCOMPARE(listTexts(), (QStringList{"L004", "C002", "C001", "A006"}));
    QCOMPARE(selectedBatch(), QStringLiteral("C001"));
    QCOMPARE(m_frame->SelectedCard(), TechCards().At(2));
    tree()->setCurrentItem(node("工艺参数/牵伸"));
    QCOMPARE(tableLines(), (QStringList{"总牵伸=2.1", "预牵伸=1.1"}));
    m_db->ExecErp("delete from ct_technology where id = 1");
    TechCards().LoadAll();
    QCOMPARE(selectedBatch(), QString());
    QCOMPARE(tableRows(), 0);
  }

  // Without dotted names the tree is the root alone, which lists every
  // parameter; a card without "工艺编号" shows an empty number.
  void cardWithoutGroupsOrNumber() {
    cleanup();
    m_db = std::make_unique<TestDatabase>();
    m_db->ExecApp(
        "insert into db_dict(table_name, field_name, field_caption, data_type, ord) "
        "values ('ct_technology', 'batch_num', '批号', '文字', 1),"
        "('ct_technology', 'author', '制表', '文字', 2),"
        "('ct_technology', 'parameters_json.p901', '总牵伸', '文字', 3)");
    m_db->ExecErp(CardSql(1, "C001", false));
    InsertUser(*m_db, {QStringLiteral("eng"), {}, {}, {}, 0, QStringLiteral("工艺参数")});
    TechCards().LoadAll();
    QVERIFY(m_host->LogIn(QStringLiteral("eng")));
    openViewer();
    QCOMPARE(header(), (QStringList{"", "作者1", "", ""}));
    QCOMPARE(treeLines(), QStringList{"C001 所有参数"});
    QCOMPARE(tableLines(), (QStringList{"批号=C001", "制表=作者1", "总牵伸=2.1"}));
  }
};

QTEST_MAIN(TestTechCardsViewer)
#include "tst_techcardsviewer.moc"
