// The incremental searcher: word splitting, the Enter / next / previous
// flow with its label texts and colours (driven through the real edit,
// buttons and label, offscreen), the grid's column slots over fixed and
// hidden columns, and the tree's flat node order.
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include "modules/gridfixedcells.h"
#include "modules/stringgridsearcher.h"
#include "modules/stringssearcher.h"
#include "modules/treeviewsearcher.h"

namespace {

// The label's background when nothing is found and when results exist; kRed also picks the label's
// text colour in searchFlow.
const QColor kRed(255, 0, 0);
const QColor kSkyBlue(166, 202, 240);

// The search controls of a screen, and what the searcher told it.
struct TSearchForm {
  // The window parents the controls so they are freed with it; located and searchedCount record
  // the locate and searched callbacks in order.
  QWidget window;
  QLineEdit *edit = new QLineEdit(&window);
  QToolButton *prev = new QToolButton(&window);
  QToolButton *next = new QToolButton(&window);
  QLabel *label = new QLabel(&window);
  QList<int> located;
  int searchedCount = 0;

  TSearcher::TSearchedFunc OnSearched() {
    return [this](TSearcher *) { ++searchedCount; };
  }
  TSearcher::TLocateFunc OnLocate() {
    return [this](TSearcher *, int index) { located.append(index); };
  }
  // Steps: "text:<edit text>", "enter", "next", "prev", "clear".
  void Run(TSearcher &searcher, const QStringList &steps) {
    for (const QString &step : steps) {
      // mid(5) drops the "text:" prefix; blanks after it are kept, as the quoted-words case needs.
      if (step.startsWith("text:"))
        edit->setText(step.mid(5));
      else if (step == "enter")
        QTest::keyClick(edit, Qt::Key_Return);
      else if (step == "next")
        QTest::mouseClick(next, Qt::LeftButton);
      else if (step == "prev")
        QTest::mouseClick(prev, Qt::LeftButton);
      else if (step == "clear")
        searcher.Clear();
      else
        QFAIL(qPrintable("unknown step " + step));
    }
  }
};

// Grid rows written as "cell|cell|..."; each cell's object is "row,column".
void FillGrid(QTableWidget &grid, const QStringList &rows) {
  grid.setRowCount(int(rows.size()));
  grid.setColumnCount(rows.isEmpty() ? 0 : int(rows[0].split('|').size()));
  for (int r = 0; r < rows.size(); ++r) {
    const QStringList cells = rows[r].split('|');
    for (int c = 0; c < cells.size(); ++c) {
      auto *item = new QTableWidgetItem(cells[c]);
      // Each cell's object is its own "row,column", so gridSlots can tell which cells a result
      // index points to.
      item->setData(Qt::UserRole, QStringLiteral("%1,%2").arg(r).arg(c));
      grid.setItem(r, c, item);
    }
  }
}

// The searcher returns std::vector; QCOMPARE needs the QList type the data columns use.
QList<int> ToList(const std::vector<int> &values) {
  return QList<int>(values.begin(), values.end());
}

}  // namespace

class TestSearcher : public QObject {
  Q_OBJECT

 private slots:
  void splitWords_data();
  void splitWords();
  void searchFlow_data();
  void searchFlow();
  void gridSlots_data();
  void gridSlots();
  void gridAskedAtEachSearch();
  void treeFlatOrder();
  void stringsOfSeveralColumns();
  void onMatchReplacesTextTest();
};

void TestSearcher::splitWords_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("words");

  // Control characters such as tab, CR, LF and 0x01 split words as blanks do.
  QTest::newRow("blanks and control characters")
      << "  ab\tcd\r\n ef \x01gh" << QStringList{"ab", "cd", "ef", "gh"};
  QTest::newRow("only blanks") << "   " << QStringList{};
  QTest::newRow("double-quoted section keeps blanks and quotes")
      << R"(x "a b" y)" << QStringList{"x", R"("a b")", "y"};
  QTest::newRow("single-quoted section runs into the word")
      << "'a b'c d" << QStringList{"'a b'c", "d"};
  // Inside a double-quoted section a doubled quote stands for one, so the section runs on to the
  // quote after b.
  QTest::newRow("doubled quote does not end the section")
      << R"("a"" b" c)" << QStringList{R"("a"" b")", "c"};
  QTest::newRow("the other quote kind inside") << R"("a ' b" c)" << QStringList{R"("a ' b")", "c"};
  QTest::newRow("quote inside a word") << R"(ab"c d"e f)" << QStringList{R"(ab"c d"e)", "f"};
  // With no closing quote the section takes the rest of the text, blanks included.
  QTest::newRow("unmatched quote runs to the end") << R"(x "a b)" << QStringList{"x", R"("a b)"};
}

void TestSearcher::splitWords() {
  QFETCH(QString, text);
  QFETCH(QStringList, words);
  QCOMPARE(TSearcher::SplitWords(text), words);
}

// Each row sets the items, the steps, the indices located in order, the final label and colours,
// the number of OnSearched calls and Searched() at the end.
void TestSearcher::searchFlow_data() {
  QTest::addColumn<QStringList>("items");
  QTest::addColumn<bool>("noControl");  // OnGetControl answers none
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QList<int>>("located");
  QTest::addColumn<QString>("label");  // "" = hidden
  QTest::addColumn<QColor>("background");
  QTest::addColumn<int>("searchedCount");
  QTest::addColumn<bool>("searched");

  const QStringList three{"xa", "b", "ya", "za"};
  const QColor none;
  // Enter on a text of blanks clears: label hidden and Searched() false, yet OnSearched still runs
  // once.
  QTest::newRow("Enter on blanks clears")
      << QStringList{"a b"} << false << QStringList{"text:   ", "enter"} << QList<int>{} << ""
      << none << 1 << false;
  QTest::newRow("Enter, nothing found")
      << QStringList{"abc"} << false << QStringList{"text:zz", "enter"} << QList<int>{}
      << "没有找到" << kRed << 2 << true;
  QTest::newRow("Enter, three found")
      << three << false << QStringList{"text:a", "enter"} << QList<int>{0} << "共找到3个，当前第1个"
      << kSkyBlue << 1 << true;
  // "a" matches 0, 2 and 3; the previous button with no search yet searches and locates the last,
  // 3.
  QTest::newRow("previous first locates the last")
      << three << false << QStringList{"text:a", "prev"} << QList<int>{3} << "共找到3个，当前第3个"
      << kSkyBlue << 1 << true;
  // The third next is at the last result already: nothing is located, only the label changes.
  QTest::newRow("next stops at the last")
      << three << false << QStringList{"text:a", "enter", "next", "next", "next"}
      << QList<int>{0, 2, 3} << "已经是最后一个" << kSkyBlue << 1 << true;
  QTest::newRow("previous stops at the first")
      << three << false << QStringList{"text:a", "enter", "prev"} << QList<int>{0} << "已经是第一个"
      << kSkyBlue << 1 << true;
  QTest::newRow("next then previous")
      << three << false << QStringList{"text:a", "enter", "next", "prev"} << QList<int>{0, 2, 0}
      << "共找到3个，当前第1个" << kSkyBlue << 1 << true;
  // The words widen: "ab" matches 0 and 3, "cd" matches 1 and 3, giving 0, 1, 3 with 3 counted
  // once.
  QTest::newRow("two words widen the search")
      << QStringList{"xaby", "cd", "ef", "abcd"} << false
      << QStringList{"text:ab cd", "enter", "next", "next"} << QList<int>{0, 1, 3}
      << "共找到3个，当前第3个" << kSkyBlue << 1 << true;
  QTest::newRow("ASCII letters fold")
      << QStringList{"xaby"} << false << QStringList{"text:AB", "enter"} << QList<int>{0}
      << "共找到1个，当前第1个" << kSkyBlue << 1 << true;
  // Only ASCII folds: "ä" does not match "Ä", so only index 1 is found.
  QTest::newRow("other letters compare as they are")
      << QStringList{"Äpfel", "äpfel", "红三角"} << false << QStringList{"text:ä", "enter"}
      << QList<int>{1} << "共找到1个，当前第1个" << kSkyBlue << 1 << true;
  // The word is "a b" with its quotes, found only in item 1; next on the single result gives the
  // last-one text.
  QTest::newRow("quoted words keep blanks and quotes")
      << QStringList{"a b", R"(say "a b")", "a"} << false
      << QStringList{R"(text: "a b" )", "enter", "next"} << QList<int>{1} << "已经是最后一个"
      << kSkyBlue << 1 << true;
  // The buttons do not read the edit: after the text changes to b, next still walks the results
  // for a, from 0 to 2.
  QTest::newRow("buttons keep the old results")
      << QStringList{"xa", "b", "ya"} << false << QStringList{"text:a", "enter", "text:b", "next"}
      << QList<int>{0, 2} << "共找到2个，当前第2个" << kSkyBlue << 1 << true;
  QTest::newRow("Enter picks up a new text")
      << QStringList{"xa", "b", "ya"} << false << QStringList{"text:a", "enter", "text:b", "enter"}
      << QList<int>{0, 1} << "共找到1个，当前第1个" << kSkyBlue << 2 << true;
  // After Clear there are no results, so next searches the current text b and locates 1.
  QTest::newRow("next searches again after Clear")
      << QStringList{"xa", "b", "ya"} << false
      << QStringList{"text:a", "enter", "clear", "text:b", "next"} << QList<int>{0, 1}
      << "共找到1个，当前第1个" << kSkyBlue << 2 << true;
  QTest::newRow("next with nothing found keeps the label")
      << QStringList{"abc"} << false << QStringList{"text:zz", "next", "next"} << QList<int>{}
      << "没有找到" << kRed << 1 << true;
  // With no control nothing is searched: "没有找到" shows but Searched() stays false.
  QTest::newRow("no control") << three << true << QStringList{"text:a", "enter"} << QList<int>{}
                              << "没有找到" << kRed << 1 << false;
  QTest::newRow("control without items") << QStringList{} << false << QStringList{"text:a", "enter"}
                                         << QList<int>{} << "没有找到" << kRed << 2 << true;
}

void TestSearcher::searchFlow() {
  QFETCH(QStringList, items);
  QFETCH(bool, noControl);
  QFETCH(QStringList, steps);
  QFETCH(QList<int>, located);
  QFETCH(QString, label);
  QFETCH(QColor, background);
  QFETCH(int, searchedCount);
  QFETCH(bool, searched);

  TSearchForm form;
  QStringListModel model(items);
  const auto getControl = [&]() -> QAbstractItemModel * { return noControl ? nullptr : &model; };
  TStringsSearcher searcher(&model, form.edit, form.prev, form.next, form.label, getControl,
                            form.OnSearched(), form.OnLocate());
  // The label is hidden until a search has something to say.
  QVERIFY(form.label->isHidden());
  QSignalSpy returnPressed(form.edit, &QLineEdit::returnPressed);

  form.Run(searcher, steps);
  QCOMPARE(form.located, located);
  QCOMPARE(form.label->isHidden(), label.isEmpty());
  if (!label.isEmpty()) {
    QCOMPARE(form.label->text(), label);
    QCOMPARE(form.label->palette().color(QPalette::Window), background);
    // On red the text takes the tooltip base colour; on sky blue it is black.
    const QColor text =
        background == kRed ? QToolTip::palette().color(QPalette::ToolTipBase) : QColor(0, 0, 0);
    QCOMPARE(form.label->palette().color(QPalette::WindowText), text);
  }
  QCOMPARE(form.searchedCount, searchedCount);
  QCOMPARE(searcher.Searched(), searched);
  QCOMPARE(returnPressed.count(), 0);  // Enter is consumed by the searcher
}

// A result index is row × slotCount + slot: in the first row 4 is row 1 slot 1 and 8 is row 2 slot
// 2.
void TestSearcher::gridSlots_data() {
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<int>("fixedRows");
  QTest::addColumn<int>("fixedColumns");
  QTest::addColumn<QList<int>>("hidden");
  QTest::addColumn<int>("slotCount");
  QTest::addColumn<QList<int>>("colToSlot");
  QTest::addColumn<QList<int>>("results");
  QTest::addColumn<QStringList>("cells");  // "row,column" of each result

  // Row 0 and column 0 are fixed, so their "ab" cells are never found, though slots still span all
  // three columns.
  QTest::newRow("title row and fixed column never found")
      << QStringList{"ab|ab|ab", "ab|ab|x", "ab|x|ab"} << 1 << 1 << QList<int>{} << 3
      << QList<int>{0, 1, 2} << QList<int>{4, 8} << QStringList{"1,1", "2,2"};
  // Hidden column 1 gets no slot (-1) and the rest are numbered on: index 5 is row 1, slot 2,
  // which is column 3.
  QTest::newRow("hidden column skipped, indices consecutive")
      << QStringList{"x|ab|ab|x", "ab|ab|x|ab"} << 0 << 0 << QList<int>{1} << 3
      << QList<int>{0, -1, 1, 2} << QList<int>{1, 3, 5} << QStringList{"0,2", "1,0", "1,3"};
  // Hidden column 0 is fixed and keeps slot 0; only the non-fixed hidden column 2 loses its slot.
  QTest::newRow("hidden fixed column keeps its slot")
      << QStringList{"ab|ab|ab|ab"} << 0 << 1 << QList<int>{0, 2} << 3 << QList<int>{0, 1, -1, 2}
      << QList<int>{1, 2} << QStringList{"0,1", "0,3"};
  // With every column hidden none is dropped, so the grid still has two slots.
  QTest::newRow("every column hidden: all keep a slot")
      << QStringList{"ab|x"} << 0 << 0 << QList<int>{0, 1} << 2 << QList<int>{0, 1} << QList<int>{0}
      << QStringList{"0,0"};
}

void TestSearcher::gridSlots() {
  QFETCH(QStringList, rows);
  QFETCH(int, fixedRows);
  QFETCH(int, fixedColumns);
  QFETCH(QList<int>, hidden);
  QFETCH(int, slotCount);
  QFETCH(QList<int>, colToSlot);
  QFETCH(QList<int>, results);
  QFETCH(QStringList, cells);

  QTableWidget grid;
  FillGrid(grid, rows);
  SetFixedRowCount(grid, fixedRows);
  SetFixedColumnCount(grid, fixedColumns);
  for (int c : hidden) grid.setColumnHidden(c, true);
  TStringGridSearcher searcher(&grid);

  searcher.Search(QStringLiteral("ab"), false);
  QCOMPARE(searcher.SlotCount(), slotCount);
  QCOMPARE(ToList(searcher.ColToSlot()), colToSlot);
  QCOMPARE(ToList(searcher.Results()), results);
  QStringList found;
  for (int index : searcher.Results()) {
    const TGridCell cell = searcher.IndexToCell(index);
    // Index to cell and back gives the same index for each result.
    QCOMPARE(searcher.CellToIndex(cell.column, cell.row), index);
    found << searcher.GetItemObject(index).toString();
  }
  QCOMPARE(found, cells);
  // A column without a slot maps to no index at all.
  for (int c : hidden)
    if (colToSlot[c] < 0) QCOMPARE(searcher.CellToIndex(c, 0), -1);
}

// The winding plan asks for the grid of its active page at every search.
void TestSearcher::gridAskedAtEachSearch() {
  QTableWidget first;
  QTableWidget second;
  FillGrid(first, {"ab|x"});
  FillGrid(second, {"x|x", "x|ab"});
  QTableWidget *active = &first;
  TSearchForm form;
  // No grid is given; the getter is called at each search, so the second Enter searches whichever
  // grid is active then.
  TStringGridSearcher searcher(
      nullptr, form.edit, form.prev, form.next, form.label, [&] { return active; }, {},
      form.OnLocate());
  form.edit->setText("ab");

  QTest::keyClick(form.edit, Qt::Key_Return);
  active = &second;
  QTest::keyClick(form.edit, Qt::Key_Return);
  // 0 is row 0 column 0 of the first grid; 3 is row 1 column 1 of the two-column second grid, 1 ×
  // 2 + 1.
  QCOMPARE(form.located, (QList<int>{0, 3}));
  QCOMPARE(searcher.IndexToCell(3), (TGridCell{1, 1}));
  QCOMPARE(searcher.Control(), &second);
}

void TestSearcher::treeFlatOrder() {
  QTreeWidget tree;
  auto *root1 = new QTreeWidgetItem(&tree, {"r1"});
  auto *child1 = new QTreeWidgetItem(root1, {"ab"});
  auto *child2 = new QTreeWidgetItem(root1, {"c2"});
  auto *grandchild = new QTreeWidgetItem(child2, {"xab"});
  grandchild->setData(0, Qt::UserRole, 42);
  new QTreeWidgetItem(&tree, {"ABc"});
  // Collapsing hides nothing from the search: nodes are numbered in depth-first order r1 0, ab 1,
  // c2 2, xab 3, ABc 4.
  tree.collapseAll();
  TTreeViewSearcher searcher(&tree);

  searcher.Search(QStringLiteral("ab"), false);
  // "ABc" matches through ASCII folding, so 4 is found along with 1 and 3.
  QCOMPARE(ToList(searcher.Results()), (QList<int>{1, 3, 4}));
  QCOMPARE(searcher.Node(3), grandchild);
  QCOMPARE(searcher.GetItemObject(3), QVariant(42));

  delete child1;  // a reload without Clear must not leave stale nodes behind
  // The flat order is read from the live tree: with ab gone, index 1 is c2 even before searching
  // again.
  QCOMPARE(searcher.GetItemText(1), QStringLiteral("c2"));
  searcher.Search(QStringLiteral("ab"), false);
  // Renumbered as r1 0, c2 1, xab 2, ABc 3.
  QCOMPARE(ToList(searcher.Results()), (QList<int>{2, 3}));

  tree.clear();
  searcher.Search(QStringLiteral("ab"), false);
  // An empty tree still counts as searched, with no results and no node at index 0.
  QVERIFY(searcher.Searched());
  QCOMPARE(searcher.ResultCount(), 0);
  QCOMPARE(searcher.Node(0), nullptr);
}

// A name/value table searched as "name=value" lines.
void TestSearcher::stringsOfSeveralColumns() {
  QStandardItemModel model(0, 2);
  model.appendRow({new QStandardItem("锦纶批号"), new QStandardItem("N1")});
  model.appendRow({new QStandardItem("铝管规格"), new QStandardItem("号=N1")});
  TStringsSearcher searcher(&model);

  searcher.Search(QStringLiteral("号=N"), false);
  // Each row's text is "name=value", so "号=N" matches "锦纶批号=N1" across the separator and
  // "铝管规格=号=N1" inside the value.
  QCOMPARE(ToList(searcher.Results()), (QList<int>{0, 1}));
  QCOMPARE(searcher.GetItemText(1), QStringLiteral("铝管规格=号=N1"));
}

void TestSearcher::onMatchReplacesTextTest() {
  QStringListModel model({"a", "b", "c", "d"});
  TStringsSearcher searcher(&model);
  // The match function replaces text matching: it gets an index and a word, here true when index %
  // 2 equals the word's number.
  searcher.SetOnMatch([](int index, const QString &word) { return index % 2 == word.toInt(); });

  searcher.Search(QStringLiteral("7 1"), false);
  // Word 7 matches nothing and word 1 matches the odd indices, so 1 and 3.
  QCOMPARE(ToList(searcher.Results()), (QList<int>{1, 3}));
  QVERIFY(searcher.IsFound(3));
  QVERIFY(!searcher.IsFound(2));
}

QTEST_MAIN(TestSearcher)
#include "tst_searcher.moc"
