// "络筒计划" against the private MariaDB: what the screen adds to the row
// classes — rows to cells, roles, spans and the delegates' colours in every
// state (also after a header-click sort and a department change), the
// department tree and its filters, the remembered choices, the winding plan
// page's editor and attendance panel, and a failed date load.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "cards/techcards.h"
#include "core/appclock.h"
#include "core/appconfig.h"
#include "data/productiondata.h"
#include "gui/busy.h"
#include "ltplantest.h"
#include "modules/stringgridsearcher.h"
#include "production/bfplan.h"
#include "production/bfplanrows.h"
#include "production/ltplan.h"
#include "production/ltplanrows.h"
#include "production/machines.h"
#include "production/nylonsummary.h"
#include "production/nylontubestats.h"
#include "production/tst_bfplanfixture.h"
#include "support/apptest.h"
#include "support/windowinput.h"
#include "ui/ltplan/attendancepanel.h"
#include "ui/ltplan/depttree.h"
#include "ui/ltplan/ltplanmanager.h"
#include "ui/ltplan/nylontubestatspage.h"
#include "ui/ltplan/plangriddelegates.h"
#include "ui/ltplan/plangrids.h"
#include "ui/ltplan/planlook.h"

namespace {

const QString kDeptKey = QStringLiteral("查看包覆计划.部门");
const QString kBlankRowsKey = QStringLiteral("LT_PLAN.PRINT.EXTRA_BLANK_ROWS");

// A day with every state the grids paint. Department 一部: BF101 (right),
// BF102 (a second nylon pair in the same time slot), BF103 (a tube change
// without tubes: grey and red), BF104 (a stop: grey), BF106 (tubes without a
// tube change: red). Department 三部: BF105, whose nylon N40 shares the tube
// marking 6/红 with BF101's N20 (a conflict). BF107 in 二部 has no plan.
void EveryStateDay(PlanFixture &f) {
  f.Shifts();
  f.Card(1, "C1", CardJson("N20", "红", "N20", "红", "6"));
  f.Card(2, "C2", CardJson("N30", "蓝", "N31", "绿", "8"));
  f.Card(3, "C3", CardJson("N40", "红", "N41", "紫", "6"));
  for (int m : {101, 102, 103, 104, 106}) f.Machine(m, 240);
  f.Machine(105, 240, QStringLiteral("总部.包覆三部.五车间"));
  f.Machine(107, 240, QStringLiteral("总部.包覆二部"));
  f.Plan();
  f.Detail(101, 1, 1, 2, 7, 2, f.At(10));
  f.Detail(102, 2, 1, 2, 7, 2, f.At(11));
  f.Detail(103, 1, 1, 2, 7, 1, f.At(9));
  f.Detail(104, 0, 0, 0, 11, 0, f.At(8, 30));
  f.Detail(105, 3, 1, 2, 7, 2, f.At(15));
  f.Detail(106, 2, 1, 2, 11, 2, f.At(14, 30));
}

TPlanGridDelegate *DelegateOf(QTableWidget *grid) {
  return dynamic_cast<TPlanGridDelegate *>(grid->itemDelegate());
}

int RowOf(const QTableWidget &grid, int column, const QString &text) {
  return int(ColumnTexts(grid, column).indexOf(text));
}

}  // namespace

class TestLTPlanManager : public TPlanScreenTest {
  Q_OBJECT
  void page(const char *button) { QTest::mouseClick(child<QToolButton>(button), Qt::LeftButton); }
  void selectDept(const QString &path) {
    QTreeWidgetItem *node = FindNodeByPath(*child<QTreeWidget>("tvDepts"), path, "/");
    QVERIFY2(node, qPrintable(path));
    child<QTreeWidget>("tvDepts")->setCurrentItem(node);
  }
  // Opens the module on the day, showing every department.
  void openDay() {
    OpenOnDay();
    activate();
    QCOMPARE(m_frame->BFPlan()->Date(), m_day->date);
  }
  // Each load runs the busy animation, which takes the activation away.
  void activate() {
    m_screen->window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), m_screen->window.get());
  }
  void clickHeader(QTableWidget *g, int column) {
    QHeaderView *header = g->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  }

 private slots:
  void initTestCase() { InitLTPlanTest(); }
  void init() {
    QVERIFY(TestDatabase::Available());
    m_day = std::make_unique<PlanFixture>();
    EveryStateDay(*m_day);
  }
  void cleanup() {
    m_screen.reset();
    m_day.reset();
    FreeProductionData();
  }

  // A first opening that failed (the attendance table out of reach) and
  // its retry once the table is back: the retry shows the day as loaded
  // then, although the department node was current already.
  void aRetriedFirstOpeningShowsTheDay() {
    TMessageResponder boxes;
    const QDateTime eve(m_day->date.addDays(-1), QTime(8, 0));
    SetClockForTests([eve] { return eve; });
    AppConfig().SetValue(kDeptKey, QStringLiteral("总部"));
    m_day->db.ExecApp("rename table attendance_master to attendance_master_away");
    m_screen = std::make_unique<TPlanScreen>();
    QVERIFY_THROWS_EXCEPTION(std::exception, m_screen->Open());
    m_frame = m_screen->frame;
    m_day->db.ExecApp("rename table attendance_master_away to attendance_master");
    m_day->DeleteDetail(6);  // BF106 leaves the plan meanwhile

    m_frame->LoadData();
    SetClockForTests(nullptr);
    QCOMPARE(m_frame->BFPlan()->Date(), m_day->date);
    const QStringList shown = ColumnTexts(*grid("sgBFPlan"), 0);
    QCOMPARE(shown.size(), int(m_frame->BFPlanRows()->Rows().size()));
    QVERIFY2(shown.contains("BF101") && !shown.contains("BF106"), qPrintable(shown.join(',')));
  }

  // Each grid shows its row list cell for cell, numbered by the vertical
  // header; the items carry the row index and flags the delegates paint by.
  void gridsShowTheRowLists() {
    TMessageResponder boxes;
    openDay();
    QTableWidget *bf = grid("sgBFPlan");
    const TBFPlanRows &bfRows = *m_frame->BFPlanRows();
    QCOMPARE(bf->rowCount(), 6);
    for (int r = 0; r < bf->rowCount(); ++r) {
      const TBFPlanRow &row = bfRows.Rows().at(size_t(r));
      QCOMPARE(RowTexts(*bf, r), QStringList(row.Cells.begin() + 1, row.Cells.end()));
      QCOMPARE(bf->item(r, 0)->data(kRowIndexRole).toInt(), r);
    }
    QCOMPARE(ColumnTexts(*bf, 0),
             QStringList({"BF101", "BF102", "BF106", "BF105", "BF104", "BF103"}));
    QCOMPARE(RowNumbers(*bf), QStringList({"1", "2", "3", "4", "5", "6"}));
    QVERIFY(bf->isColumnHidden(bcUpdatedAt - 1));
    QCOMPARE(m_frame->BFErrorCount(), 2);
    QCOMPARE(child<QLabel>("pnBFPlanTitle")->text(),
             QStringLiteral("2024年05月10日总部包覆开机计划"));

    QTableWidget *summary = grid("SummaryGrid");
    const TNylonSummary summaryRows(*m_frame->LTPlan());
    QCOMPARE(summary->rowCount(), int(summaryRows.Rows().size()));
    for (int r = 0; r < summary->rowCount(); ++r) {
      const auto &cells = summaryRows.Rows().at(size_t(r)).Cells;
      QCOMPARE(RowTexts(*summary, r), QStringList(cells.begin() + 1, cells.end()));
    }
    const QList<TRowRun> runs = summaryRows.MergedRuns();
    QVERIFY(!runs.isEmpty());
    for (const TRowRun &run : runs)
      QCOMPARE(summary->rowSpan(run.first, 0), run.last - run.first + 1);

    QTableWidget *lt = grid("sgLTPlan");
    const TLTPlanRows &ltRows = *m_frame->LTPlanRows();
    for (int r = 0; r < lt->rowCount(); ++r) {
      QStringList cells;
      for (int c = lcTwistSpec; c < lcColumnCount; ++c)
        cells.append(ltRows.Rows().at(size_t(r)).Cell(c));
      QCOMPARE(RowTexts(*lt, r), cells);
    }
    QCOMPARE(lt->horizontalHeaderItem(lcShift1 - 1)->text(), QStringLiteral("9日中班"));
    QCOMPARE(lt->horizontalHeaderItem(lcShift3 - 1)->text(), QStringLiteral("10日早班"));
    QTableWidget *sum = grid("sgLTPlanSum");
    QVERIFY(!sum->isHidden());
    const QStringList totals = ltRows.TotalCells();
    QCOMPARE(sum->model()->headerData(0, Qt::Vertical).toString(), totals.at(0));
    QCOMPARE(RowTexts(*sum, 0).mid(0, 5), totals.mid(1));
    QVERIFY(!child<QLabel>("lbFlagConflict")->isHidden());
    QCOMPARE(child<QLabel>("pnFrameStatus")->text(), PlanStatusText(2, *m_frame->LTPlan()));
    QCOMPARE(child<QLabel>("lbBFPlanChanged")->text(), QStringLiteral(" 络筒生产计划未曾打印 "));

    // A print, then a change of the ERP plan: the remark list and the status.
    m_frame->BFPlan()->MarkPrinted();
    m_day->db.ExecErp("update ct_plan_detail set plan_action_technology_id=3 where machine_id=102");
    QTest::mouseClick(child<QToolButton>("sbtNextDay"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>("sbtPriorDay"), Qt::LeftButton);
    QCOMPARE(child<QPlainTextEdit>("mmLTPlanRemark")->toPlainText().split('\n'),
             m_frame->LTPlanRows()->RemarkLines());
    QVERIFY(child<QPlainTextEdit>("mmLTPlanRemark")->toPlainText().startsWith("自上次打印后"));
    QVERIFY(child<QLabel>("lbBFPlanChanged")->text().contains("包覆计划有变化"));
  }

  // The colours of every state, as the delegates compute them, before and
  // after a header-click sort and a department change.
  void delegatesPaintEveryState() {
    TMessageResponder boxes;
    openDay();
    QTableWidget *bf = grid("sgBFPlan");
    page("sbtBFPlan");
    m_frame->Searcher()->Search(QStringLiteral("BF101"), false);
    const QColor tip = QApplication::palette().color(QPalette::ToolTipBase);
    const QColor red(255, 0, 0), yellow(255, 255, 0), navy(0, 0, 128);
    const QColor grey(128, 128, 128), lightGrey(192, 192, 192);
    const int note = bcNote - 1;
    struct TCase {
      const char *machine;
      int column;
      bool selected;
      TCellLook look;
    };
    const auto checkBF = [&] {
      const QList<TCase> cases = {
          {"BF102", 0, false, {}},
          {"BF102", 0, true, {}},
          {"BF106", 2, false, {red, {}, false}},
          {"BF106", 2, true, {yellow, red, false}},
          {"BF104", 0, false, {{}, grey, true}},
          {"BF104", 0, true, {{}, lightGrey, true}},
          {"BF104", note, false, {}},
          {"BF103", 0, false, {red, grey, true}},
          {"BF103", 0, true, {yellow, red, true}},
          {"BF103", note, false, {red, {}, false}},
          {"BF101", 0, false, {tip, navy, false}},
          {"BF101", 0, true, {tip, navy, false}},
          {"BF101", 1, false, {}},
      };
      for (const TCase &c : cases) {
        const int row = RowOf(*bf, 0, c.machine);
        QVERIFY(row >= 0);
        const TCellLook look = DelegateOf(bf)->Look(bf->model()->index(row, c.column), c.selected);
        QVERIFY2(
            look == c.look,
            qPrintable(
                QStringLiteral("%1 column %2 %3").arg(c.machine).arg(c.column).arg(c.selected)));
      }
    };
    checkBF();
    // A header click sorts; the numbers stay 1 … n and the flags move
    // with their rows.
    clickHeader(bf, bcMachine - 1);
    QCOMPARE(ColumnTexts(*bf, 0),
             QStringList({"BF101", "BF102", "BF103", "BF104", "BF105", "BF106"}));
    QCOMPARE(RowNumbers(*bf), QStringList({"1", "2", "3", "4", "5", "6"}));
    m_frame->Searcher()->Search(QStringLiteral("BF101"), false);
    checkBF();
    clickHeader(bf, bcMachine - 1);
    QCOMPARE(ColumnTexts(*bf, 0).first(), QStringLiteral("BF106"));
    // A department change re-sorts the grid in view by its column.
    selectDept(QStringLiteral("总部/四车间络筒区"));
    QCOMPARE(SortColumn(*bf), bcMachine - 1);
    QCOMPARE(ColumnTexts(*bf, 0), QStringList({"BF106", "BF104", "BF103", "BF102", "BF101"}));
    QCOMPARE(bf->currentRow(), 0);

    // The summary: each row in its window's colour, the time slot also when
    // selected; search hits yellow when selected.
    selectDept(QStringLiteral("总部"));
    page("sbtNylonSummary");
    QTableWidget *summary = grid("SummaryGrid");
    TPlanGridDelegate *sd = DelegateOf(summary);
    for (int r = 0; r < summary->rowCount(); ++r) {
      const QColor window =
          ToColour(TNylonSummary::PeriodColour(summary->item(r, 0)->data(kPeriodRole).toInt()));
      const TCellLook slot{window, {}, false, false};
      const TCellLook other{{}, {}, false, false};
      QCOMPARE(sd->Look(summary->model()->index(r, 0), true), slot);
      QCOMPARE(sd->Look(summary->model()->index(r, 0), false), slot);
      QCOMPARE(sd->Look(summary->model()->index(r, 2), true), other);
      QCOMPARE(sd->Look(summary->model()->index(r, 2), false),
               (TCellLook{window, {}, false, false}));
    }
    m_frame->Searcher()->Search(QStringLiteral("N40"), false);
    const int hit = RowOf(*summary, ncTwistSpec - 1, QStringLiteral("N40*S捻"));
    QVERIFY2(hit >= 0, qPrintable(ColumnTexts(*summary, ncTwistSpec - 1).join('|')));
    QCOMPARE(sd->Look(summary->model()->index(hit, ncTwistSpec - 1), true),
             (TCellLook{yellow, navy, false, false}));
    QCOMPARE(sd->Look(summary->model()->index(hit, ncTwistSpec - 1), false),
             (TCellLook{tip, navy, false, false}));
    // After a sort the merged slots follow the order shown.
    clickHeader(summary, ncFlag - 1);
    QCOMPARE(SortColumn(*summary), ncFlag - 1);
    const QList<TRowRun> runs = TNylonSummary::MergedRuns(ColumnTexts(*summary, 0));
    for (int r = 0; r < summary->rowCount(); ++r) {
      int span = 1;
      for (const TRowRun &run : runs)
        if (run.first <= r && r <= run.last) span = run.last - run.first + 1;
      QCOMPARE(summary->rowSpan(r, 0), span);
    }

    // The winding plan: conflict rows red, the note column white.
    page("sbtLTPlan");
    QTableWidget *lt = grid("sgLTPlan");
    TPlanGridDelegate *ld = DelegateOf(lt);
    const QColor white(255, 255, 255), conflict(240, 0, 0);
    for (int r = 0; r < lt->rowCount(); ++r) {
      const bool isConflict = lt->item(r, 0)->data(kRowFlagsRole).toInt() & rfConflict;
      QCOMPARE(isConflict, m_frame->LTPlanRows()->Rows().at(size_t(RowIndexOf(*lt, r))).Conflict);
      if (lt->item(r, 0)->text() == QStringLiteral("N40*S捻")) QVERIFY(isConflict);
      QCOMPARE(ld->Look(lt->model()->index(r, 0), false).background,
               isConflict ? conflict : QColor());
      QCOMPARE(ld->Look(lt->model()->index(r, 0), true).background, isConflict ? red : QColor());
      QCOMPARE(ld->Look(lt->model()->index(r, lcNote - 1), false).background,
               isConflict ? conflict : white);
    }
  }

  // Filter, name and workshop of each node in both tree forms; the plans
  // take the filter.
  void departmentFilters() {
    TMessageResponder boxes;
    openDay();
    struct TCase {
      bool byBFDept;
      QString path;  // "" = no node selected
      QString filter;
      QString name;
      QString workshop;
    };
    const QList<TCase> cases = {
        {false, "总部", "总部", "总部", "总部\\络筒车间"},
        {false, "总部/四车间络筒区", "总部.包覆一部|总部.包覆二部|总部.包覆四部", "四车间络筒区",
         "总部\\络筒车间"},
        {false, "总部/五,六车间络筒区", "总部.包覆三部", "五,六车间络筒区", "总部\\络筒车间"},
        {false, "", "", "总部", ""},
        {true, "总部", "总部", "总部", "总部\\络筒车间"},
        {true, "总部/包覆二部", "总部.包覆二部", "包覆二部", "总部\\络筒车间"},
        {true, "总部/包覆一部/一车间", "总部.包覆一部.一车间", "一车间", "总部\\络筒车间"},
        {true, "", "", "总部", ""},
    };
    QTreeWidget *tree = child<QTreeWidget>("tvDepts");
    for (const TCase &c : cases) {
      QTest::mouseClick(child<QRadioButton>(c.byBFDept ? "rbByBFDept" : "rbByLTDept"),
                        Qt::LeftButton);
      QVERIFY(tree->selectedItems().isEmpty());  // a rebuild selects nothing
      if (!c.path.isEmpty()) selectDept(c.path);
      QCOMPARE(m_frame->DeptFilter(), c.filter);
      QCOMPARE(m_frame->BFPlan()->Filter(), c.filter);
      QCOMPARE(m_frame->LTPlan()->Filter(), c.filter);
      QCOMPARE(m_frame->SelectedDeptName(), c.name);
      QCOMPARE(m_frame->LTWorkshopName(), c.workshop);
      QCOMPARE(AppConfig().GetValue(kDeptKey), c.path);
    }
    // The covering-department tree: every position, in machine order.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->childCount(), 3);
    QVERIFY(tree->topLevelItem(0)->isExpanded());
    // 二部 has no plan: one empty, unnumbered row in each grid, no total
    // row, no note to edit.
    selectDept(QStringLiteral("总部/包覆二部"));
    for (const char *name : {"sgBFPlan", "SummaryGrid", "sgLTPlan"}) {
      QCOMPARE(grid(name)->rowCount(), 1);
      QCOMPARE(RowNumbers(*grid(name)), QStringList({""}));
      QCOMPARE(grid(name)->item(0, 0)->data(kRowFlagsRole).toInt(), 0);
    }
    QVERIFY(grid("sgLTPlanSum")->isHidden());
    QVERIFY(!(grid("sgLTPlan")->item(0, lcNote - 1)->flags() & Qt::ItemIsEditable));
    QCOMPARE(child<QLabel>("pnFrameStatus")->text(),
             QStringLiteral("包覆有0台数据错误；需备管机台数：0；锦纶品种数：0；备管量：0"));
  }

  // The module reopens on the department and blank rows it was left with; a
  // department that no longer exists selects the first node.
  void remembersItsChoices() {
    TMessageResponder boxes;
    openDay();
    selectDept(QStringLiteral("总部/五,六车间络筒区"));
    child<QSpinBox>("speExtraBlanRows")->setValue(3);
    m_frame = m_screen->Open();
    QCOMPARE(m_frame->SelectedDeptPath("/"), QStringLiteral("总部/五,六车间络筒区"));
    QCOMPARE(m_frame->LTPlan()->Filter(), QStringLiteral("总部.包覆三部"));
    QCOMPARE(child<QSpinBox>("speExtraBlanRows")->value(), 3);
    QCOMPARE(AppConfig().GetValue(kBlankRowsKey), QStringLiteral("3"));
    AppConfig().SetValue(kDeptKey, QStringLiteral("总部/七车间络筒区"));
    m_frame = m_screen->Open();
    QCOMPARE(m_frame->SelectedDeptPath("/"), QStringLiteral("总部"));
  }

  // Leaving the statistics page brings back the date bar, the search, the
  // departments and the status bar.
  void statisticsPageHidesTheDayControls() {
    TMessageResponder boxes;
    openDay();
    const QStringList dayControls = {"sbtPriorDay", "dtpPlanDate",   "sbtNextDay",
                                     "edSearch",    "sbtSearchNext", "sbtSearchPrev",
                                     "gbDepts",     "pnFrameStatus"};
    page("sbtNylonTubeStats");
    QCOMPARE(m_frame->ActiveGrid(), nullptr);
    for (const QString &name : dayControls)
      QVERIFY2(m_frame->findChild<QWidget *>(name)->isHidden(), qPrintable(name));
    QVERIFY(child<QWidget>("NylonTubeStatsPage")->isVisible());
    page("sbtNylonSummary");
    QCOMPARE(m_frame->ActiveGrid(), grid("SummaryGrid"));
    for (const QString &name : dayControls)
      QVERIFY2(!m_frame->findChild<QWidget *>(name)->isHidden(), qPrintable(name));
    QVERIFY(child<QToolButton>("sbtNylonSummary")->isChecked());
    QVERIFY(!child<QToolButton>("sbtNylonTubeStats")->isChecked());
  }

  // Selecting any cell puts the editor on the note of that row; the notes as
  // edited are what a print sheet reads, in the order shown.
  void noteEditorFollowsTheSelection() {
    TMessageResponder boxes;
    openDay();
    QTableWidget *lt = grid("sgLTPlan");
    lt->setFocus();
    lt->setCurrentCell(1, 0);
    QCOMPARE(lt->currentColumn(), lcNote - 1);
    QTRY_VERIFY(lt->viewport()->findChild<QLineEdit *>() &&
                lt->viewport()->findChild<QLineEdit *>()->isVisible());
    auto *editor = lt->viewport()->findChild<QLineEdit *>();
    editor->setText(QStringLiteral("先做这个"));
    lt->setCurrentCell(2, 3);  // commits the note, edits the next
    QCOMPARE(lt->currentColumn(), lcNote - 1);
    QCOMPARE(lt->item(1, lcNote - 1)->text(), QStringLiteral("先做这个"));
    clickHeader(lt, lcFlag - 1);
    const QList<TLTPlanSheetRow> sheet = m_frame->LTPlanSheetRows();
    QCOMPARE(sheet.size(), lt->rowCount());
    for (int r = 0; r < lt->rowCount(); ++r) {
      QCOMPARE(sheet[r].Row->TwistSpec, lt->item(r, 0)->text());
      QCOMPARE(sheet[r].Note, lt->item(r, lcNote - 1)->text());
    }
    // Each row's hint lists the covered yarns of its nylon.
    const int n20 = RowOf(*lt, 0, QStringLiteral("N20*S捻"));
    QVERIFY(n20 >= 0);
    QCOMPARE(
        m_frame->sgLTPlanGetCellHint(n20),
        CoveredYarnsText(*sheet[n20].Row->Item, *m_frame->LTPlan(), *m_frame->BFPlanRows(), true));
    QVERIFY(!m_frame->sgLTPlanGetCellHint(n20).isEmpty());
  }

  // The attendance panel: records of the day, leaders copied to the
  // two-shift system, and the checks in panel order.
  void attendancePanel() {
    m_day->db.ExecApp(
        "insert into attendance_master(att_date, dept, att_shift, work_group, plan_nop) values "
        "('2024-05-10', '总部\\\\络筒车间', 1, '王中', 7), "
        "('2024-05-09', '总部\\\\络筒车间', 0, '赵前', 9)");
    TMessageResponder boxes;
    openDay();
    const auto leader = [this](int k) {
      return child<QComboBox>(qPrintable(QStringLiteral("cbxGroupLeader%1").arg(k)));
    };
    const auto count = [this](int k) {
      return child<QLineEdit>(qPrintable(QStringLiteral("leAttendance%1").arg(k)));
    };
    QCOMPARE(leader(1)->currentText(), QStringLiteral("王中"));
    QCOMPARE(count(1)->text(), QStringLiteral("7"));
    QCOMPARE(leader(0)->currentText(), QString());
    // The choice list is read when it opens.
    m_frame->getGroupLeaders(leader(2));
    QCOMPARE(leader(2)->count(), 2);
    QCOMPARE(leader(2)->itemText(0), QStringLiteral("王中"));

    // Each step fills what the previous message asked for.
    struct TStep {
      std::function<void()> fill;
      QString message;  // "" = passes
      const char *focus;
    };
    const QList<TStep> steps = {
        {[] {}, "早班组长 没有填", "cbxGroupLeader0"},
        {[&] { leader(0)->setEditText("张早"); }, "早班计划出勤人数 不是整数", "leAttendance0"},
        {[&] { count(0)->setText(" 12 "); }, "中班计划出勤人数 必须是0～9999的整数",
         "leAttendance1"},
        {[&] { count(1)->setText("-3"); }, "中班计划出勤人数 必须是0～9999的整数", "leAttendance1"},
        {[&] { count(1)->setText("8"); }, "晚班组长 没有填", "cbxGroupLeader2"},
        {[&] {
           leader(2)->setEditText("李晚");
           count(2)->setText("3.5");
         },
         "晚班计划出勤人数 不是整数", "leAttendance2"},
        {[&] { count(2)->setText("5"); }, "白班计划出勤人数 不是整数", "leAttendance3"},
        {[&] {
           count(3)->setText("20");
           count(4)->setText("99999");
         },
         "夜班计划出勤人数 必须是0～9999的整数", "leAttendance4"},
        {[&] { count(4)->setText("0"); }, "", nullptr},
    };
    count(1)->setText("10000");
    for (const TStep &step : steps) {
      step.fill();
      boxes.requests.clear();
      const bool passed = m_frame->ValidateAttendance();
      QCOMPARE(passed, step.message.isEmpty());
      if (passed) continue;
      QCOMPARE(boxes.requests.size(), 1);
      QCOMPARE(boxes.requests[0].text, step.message);
      QCOMPARE(boxes.requests[0].icon, MsgIcon::Error);
      QWidget *field = m_frame->findChild<QWidget *>(step.focus);
      QVERIFY2(field->hasFocus(), step.focus);
      if (auto *edit = qobject_cast<QLineEdit *>(field))
        QCOMPARE(edit->selectedText(), edit->text());
    }
    // Empty two-shift leaders were completed from 早班 and 中班.
    QCOMPARE(leader(3)->currentText(), QStringLiteral("张早"));
    QCOMPARE(leader(4)->currentText(), QStringLiteral("王中"));
    // Finishing the edit of 早班's and 中班's leader copies it; not back.
    leader(0)->setEditText("孙早");
    emit leader(0)->lineEdit()->editingFinished();
    leader(4)->setEditText("周夜");
    emit leader(4)->lineEdit()->editingFinished();
    QCOMPARE(leader(3)->currentText(), QStringLiteral("孙早"));
    QCOMPARE(leader(1)->currentText(), QStringLiteral("王中"));
  }

  void headCountRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString notInteger = QStringLiteral("人数 不是整数");
    const QString range = QStringLiteral("人数 必须是0～9999的整数");
    QTest::newRow("blanks around") << " 12 "
                                   << "";
    QTest::newRow("zero") << "0"
                          << "";
    QTest::newRow("largest") << "9999"
                             << "";
    QTest::newRow("leading zeros") << "0012"
                                   << "";
    QTest::newRow("empty") << "" << notInteger;
    QTest::newRow("fraction") << "3.5" << notInteger;
    QTest::newRow("letters") << "12a" << notInteger;
    QTest::newRow("negative") << "-3" << range;
    QTest::newRow("too many") << "10000" << range;
    QTest::newRow("beyond 32 bits") << "99999999999" << range;
  }
  void headCountRule() {
    QFETCH(QString, text);
    QTEST(TAttendancePanel::HeadCountError(text, QStringLiteral("人数")), "message");
  }

  // A date that fails to load leaves the previous day on screen, the
  // picker back on it and the busy animation off; the error goes on to the
  // program's error display.
  void failedDateLoadKeepsThePreviousDay() {
    TMessageResponder boxes;
    openDay();
    const QStringList shown = ColumnTexts(*grid("sgBFPlan"), 0);
    m_day->db.ExecErp("drop table ct_plan_detail");
    m_day->db.ExecErp(
        QStringLiteral("insert into ct_plan(id, name, date_time, updated_at) values (2, '次日', "
                       "'%1', 1700000000)")
            .arg(m_day->date.addDays(1).toString(Qt::ISODate)));
    bool thrown = false;
    try {
      m_frame->sbtNextDayClick();
    } catch (const std::exception &) {
      thrown = true;
    }
    QVERIFY(thrown);
    QVERIFY(!AppBusyActive());
    QCOMPARE(child<QDateEdit>("dtpPlanDate")->date(), m_day->date);
    QCOMPARE(m_frame->BFPlan()->Date(), m_day->date);
    QCOMPARE(m_frame->LTPlan()->Date(), m_day->date);
    QCOMPARE(ColumnTexts(*grid("sgBFPlan"), 0), shown);
  }

  // A double click on 后一天 moves one day: the second click comes while the
  // first one's load waits and is dropped, and the picker shows the date of
  // the plans on screen.
  void doubleClickOnNextDayLoadsOneDay() {
    TMessageResponder boxes;
    openDay();
    const QDate next = m_day->date.addDays(1);
    QueueDoubleClick(child<QToolButton>("sbtNextDay"));
    QTRY_COMPARE(m_frame->BFPlan()->Date(), next);
    QTest::qWait(50);  // whatever input is left would arrive now
    QCOMPARE(m_frame->BFPlan()->Date(), next);
    QCOMPARE(m_frame->LTPlan()->Date(), next);
    QCOMPARE(child<QDateEdit>("dtpPlanDate")->date(), next);
    QVERIFY(!AppBusyActive());
  }

  // The statistics page fills at its first showing, for the clock's month,
  // under the department chosen on the other pages (二部's only machine has
  // no plan); the department box is hidden there.
  void theStatisticsPageCountsTheChosenDepartments() {
    TMessageResponder boxes;
    SetClockForTests([this] { return QDateTime(m_day->date, QTime(9, 0)); });
    const auto systemClock = qScopeGuard([] { SetClockForTests({}); });
    openDay();
    QTest::mouseClick(child<QRadioButton>("rbByBFDept"), Qt::LeftButton);
    selectDept(QStringLiteral("总部/包覆二部"));
    page("sbtNylonTubeStats");
    auto *stats = child<TNylonTubeStatsPage>("NylonTubeStatsPage");
    QVERIFY(stats->isVisible());
    QVERIFY(!child<QWidget>("gbDepts")->isVisible());
    QCOMPARE(stats->StatsMonth(), QDate(2024, 5, 1));
    QVERIFY(stats->Stats()->Rows().empty());
    page("sbtBFPlan");
    selectDept(QStringLiteral("总部"));
    page("sbtNylonTubeStats");
    QVERIFY(stats->Stats()->Rows().empty());  // no refill on showing again
    QTest::mouseClick(stats->findChild<QToolButton *>(QStringLiteral("sbtNextMonth")),
                      Qt::LeftButton);
    QTest::mouseClick(stats->findChild<QToolButton *>(QStringLiteral("sbtPrevMonth")),
                      Qt::LeftButton);
    QVERIFY(!stats->Stats()->Rows().empty());
  }

  // After the cards were reloaded elsewhere the module loads its date
  // again before it uses the plans.
  void reloadsAfterACardReload() {
    TMessageResponder boxes;
    openDay();
    const TBFPlan *before = m_frame->BFPlan();
    TechCards().LoadAll();
    // The date is loaded again: new plans holding the cards of the new list.
    QTRY_VERIFY(m_frame->BFPlan() != before);
    const auto plannedCard = [this] {
      for (const auto &plan : m_frame->BFPlan()->MachinePlans()->Items())
        if (plan->Machine->MachineNum == QStringLiteral("BF101")) return plan->Planned.Card();
      return static_cast<TTechCard *>(nullptr);
    };
    QCOMPARE(plannedCard(), TechCards().FindById(1));
    QCOMPARE(ColumnTexts(*grid("sgBFPlan"), 0).size(), 6);
    QVERIFY(!m_frame->sgLTPlanGetCellHint(0).isEmpty());
  }
};

QTEST_MAIN(TestLTPlanManager)
#include "tst_ltplanmanager.moc"
