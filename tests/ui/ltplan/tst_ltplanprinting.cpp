// The print buttons of "络筒计划" against the private MariaDB and the private
// CUPS scheduler of scripts/test: the refusals of an empty day, the plan
// sheet recorded in the order and with the notes the page shows, and the
// tube sheet in a sorted grid's order, recording nothing; the time a
// sheet gives is when it was printed or exported. What the queue received
// is read back with pdftotext.
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

#include "core/appclock.h"
#include "core/appconfig.h"
#include "data/productiondata.h"
#include "gui/printpreviewer.h"
#include "ltplantest.h"
#include "production/bfplan.h"
#include "production/ltplanrows.h"
#include "production/tst_bfplanfixture.h"
#include "support/apptest.h"
#include "support/printqueue.h"
#include "ui/ltplan/depttree.h"
#include "ui/ltplan/ltplanmanager.h"

namespace {

QString Env(const char *name) { return qEnvironmentVariable(name); }

// The text of the job after the first `before` ones.
QString JobText(int before) {
  return RunForText("pdftotext", {"-layout", WaitForPrintJob(before), "-"});
}

// Runs action on the preview window once its modal loop runs, then closes
// it if the print left it open.
void WhenPreviewOpens(const std::function<void(QDialog &)> &action) {
  auto *poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
    for (QWidget *window : QApplication::topLevelWidgets()) {
      auto *preview = qobject_cast<QDialog *>(window);
      if (!preview || preview->objectName() != "fmPrintPreviewer" || !preview->isVisible())
        continue;
      poll->stop();
      poll->deleteLater();
      action(*preview);
      if (preview->isVisible()) preview->reject();
      return;
    }
  });
  poll->start(50);
}

void ClickPrint(QDialog &preview) {
  preview.findChild<QPushButton *>(QStringLiteral("sbtPrint"))->click();
}

// Department 一部: BF101 … BF103 with plans, each a different nylon.
void ThreeMachineDay(PlanFixture &f) {
  f.Shifts();
  f.Card(1, "C1", CardJson("N20", "红", "N20", "红", "6"));
  f.Card(2, "C2", CardJson("N30", "蓝", "N31", "绿", "8"));
  f.Card(3, "C3", CardJson("N40", "黄", "N41", "紫", "7"));
  for (int m : {101, 102, 103}) f.Machine(m, 240);
  f.Plan();
  f.Detail(101, 1, 1, 2, 7, 2, f.At(10));
  f.Detail(102, 2, 1, 2, 7, 2, f.At(11));
  f.Detail(103, 3, 1, 2, 7, 2, f.At(12));
}

}  // namespace

class TestLTPlanPrinting : public TPlanScreenTest {
  Q_OBJECT
  void click(const char *button) { QTest::mouseClick(child<QToolButton>(button), Qt::LeftButton); }
  // Sorts a grid by column, descending (the second header click).
  void sortDescending(const char *gridName, int column) {
    QHeaderView *header = child<QTableWidget>(gridName)->horizontalHeader();
    for (int i = 0; i < 2; ++i)
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  }
  void fillAttendance() {
    for (int k = 0; k < 5; ++k) {
      child<QComboBox>(qPrintable(QStringLiteral("cbxGroupLeader%1").arg(k)))
          ->setEditText(QStringLiteral("组长%1").arg(k));
      child<QLineEdit>(qPrintable(QStringLiteral("leAttendance%1").arg(k)))
          ->setText(QString::number(10 + k));
    }
  }

 private slots:
  void initTestCase() {
    InitLTPlanTest();
    QVERIFY2(!Env("CUPS_SERVER").isEmpty() && !Env("KORVANE_TEST_PRINTER").isEmpty(),
             "the private CUPS scheduler of scripts/test is needed");
  }
  void init() {
    QVERIFY(TestDatabase::Available());
    AppConfig().SetValue("打印机", Env("KORVANE_TEST_PRINTER"));
    AppConfig().SetValue("络筒生产计划打印份数", "1");
    AppConfig().SetValue("打印后关闭预览", "是");
    m_day = std::make_unique<PlanFixture>();
  }
  void cleanup() {
    SetClockForTests(nullptr);
    m_screen.reset();
    m_day.reset();
    FreeProductionData();
  }

  // A day without an ERP plan: each button refuses with its own box (the
  // tube sheet's with the information icon, the plan's plain) and no
  // preview opens.
  void anEmptyDayIsNotPrinted() {
    m_day->Shifts();
    m_day->Machine(101, 240);
    TMessageResponder boxes;
    OpenOnDay();
    const int before = int(boxes.requests.size());
    click("sbtBFPlan");
    click("sbtPrintNylonTubesSwap");
    click("sbtLTPlan");
    click("sbtPrintLTPlan");
    QCOMPARE(boxes.requests.size(), before + 2);
    QCOMPARE(boxes.requests[before].text, QStringLiteral("当前开机计划是空的，不能打印"));
    QCOMPARE(boxes.requests[before].icon, MsgIcon::Information);
    QCOMPARE(boxes.requests[before + 1].text, QStringLiteral("计划是空的，不能打印"));
    QCOMPARE(boxes.requests[before + 1].icon, MsgIcon::None);
  }

  // A day with a plan, a department without a planned machine: the tube
  // sheet's refusal names the department rather than calling the plan empty.
  void aDepartmentWithoutPlannedMachinesIsNotPrinted() {
    ThreeMachineDay(*m_day);
    TMessageResponder boxes;
    OpenOnDay();
    auto *tree = child<QTreeWidget>("tvDepts");
    tree->setCurrentItem(FindNodeByPath(*tree, QStringLiteral("总部/五,六车间络筒区"), "/"));
    click("sbtBFPlan");
    click("sbtPrintNylonTubesSwap");
    QCOMPARE(boxes.requests.size(), 1);
    QCOMPARE(boxes.requests[0].text, QStringLiteral("五,六车间络筒区没有计划开机的包覆机，不能打印"));
  }

  // The printed rows follow the grid's sorted order with the note as edited
  // and the remark row after them; the head counts are recorded, the print
  // status shows the first print, and the queue got the sheet.
  void thePlanSheetIsRecordedAsShown() {
    ThreeMachineDay(*m_day);
    TMessageResponder boxes;
    OpenOnDay();
    click("sbtLTPlan");
    sortDescending("sgLTPlan", 0);
    auto *grid = child<QTableWidget>("sgLTPlan");
    const QStringList shownNylons = ColumnTexts(*grid, 0);
    QVERIFY(shownNylons.size() > 2);
    grid->item(1, lcNote - 1)->setText(QStringLiteral("先上机台"));
    fillAttendance();
    child<QSpinBox>("speExtraBlanRows")->setValue(2);
    const int before = int(PrintQueueJobs().size());

    WhenPreviewOpens(ClickPrint);
    click("sbtPrintLTPlan");

    QVERIFY2(boxes.requests.isEmpty(), qPrintable(boxes.requests.value(0).text));
    const QString date = m_day->date.toString(Qt::ISODate);
    QCOMPARE(m_day->db.QueryApp(QStringLiteral("select group_concat(nylon order by row_ord "
                                               "separator '|') from printed_lt_plan where "
                                               "plan_date='%1'")
                                    .arg(date)),
             (shownNylons + QStringList{QStringLiteral("备注")}).join('|'));
    QCOMPARE(m_day->db.QueryApp(QStringLiteral("select note from printed_lt_plan where "
                                               "plan_date='%1' and row_ord=2")
                                    .arg(date)),
             QStringLiteral("先上机台"));
    QCOMPARE(m_day->db.QueryApp(QStringLiteral("select group_concat(plan_nop order by plan_nop) "
                                               "from attendance_master where att_date='%1'")
                                    .arg(date)),
             QStringLiteral("10,11,12,13,14"));
    QCOMPARE(int(m_frame->BFPlan()->PrintNum()), 1);
    QVERIFY(child<QLabel>("lbBFPlanChanged")->text().contains(QStringLiteral("1")));
    const QString job = JobText(before);
    QVERIFY2(job.contains(QStringLiteral("先上机台")), qPrintable(job));
    QVERIFY2(job.contains(QStringLiteral("组长0")), qPrintable(job));
  }

  // A note still being typed (no Enter) when 打印 is clicked is the one
  // printed and recorded: the tool button takes no focus from the editor.
  void printTakesTheNoteBeingTyped() {
    ThreeMachineDay(*m_day);
    TMessageResponder boxes;
    OpenOnDay();
    click("sbtLTPlan");
    fillAttendance();
    auto *grid = child<QTableWidget>("sgLTPlan");
    grid->setFocus();
    grid->setCurrentCell(0, lcNote - 1);
    grid->editItem(grid->item(0, lcNote - 1));
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->insert(QStringLiteral("急单"));  // typed, no Enter

    WhenPreviewOpens(ClickPrint);
    click("sbtPrintLTPlan");
    QVERIFY2(boxes.requests.isEmpty(), qPrintable(boxes.requests.value(0).text));
    QCOMPARE(m_day->db.QueryApp(QStringLiteral("select note from printed_lt_plan where "
                                               "plan_date='%1' and row_ord=1")
                                    .arg(m_day->date.toString(Qt::ISODate))),
             QStringLiteral("急单"));
  }

  // A click on a radio button leaves no department chosen: 打印 asks for
  // one instead of recording head counts for every department.
  void printWithoutADepartmentAsksForOne() {
    ThreeMachineDay(*m_day);
    TMessageResponder boxes;
    OpenOnDay();
    click("sbtLTPlan");
    fillAttendance();
    QTest::mouseClick(child<QRadioButton>("rbByBFDept"), Qt::LeftButton);
    QVERIFY(child<QTreeWidget>("tvDepts")->selectedItems().isEmpty());
    click("sbtPrintLTPlan");
    QCOMPARE(boxes.requests.size(), 1);
    QCOMPARE(boxes.requests[0].text, QStringLiteral("请先在左边选择部门，再打印"));
    QCOMPARE(m_day->db.QueryApp("select count(*) from attendance_master"), QStringLiteral("0"));
    QCOMPARE(m_day->db.QueryApp("select count(*) from printed_lt_plan"), QStringLiteral("0"));
  }

  // The preview opens at 08:00; the PDF exported at 09:30 and the sheet
  // printed at 10:45 each give their own time.
  void theSheetGivesTheTimeItWasPutOut() {
    ThreeMachineDay(*m_day);
    TMessageResponder boxes;
    OpenOnDay();
    click("sbtLTPlan");
    fillAttendance();
    QDateTime clock(m_day->date, QTime(8, 0));
    SetClockForTests([&clock] { return clock; });
    QTemporaryDir dir;
    const QString pdf = dir.filePath("plan.pdf");
    const int before = int(PrintQueueJobs().size());

    WhenPreviewOpens([&](QDialog &preview) {
      auto *previewer = qobject_cast<TfmPrintPreviewer *>(&preview);
      QVERIFY(previewer);
      previewer->askPdfFileName = [&pdf](const QString &) { return pdf; };
      clock.setTime(QTime(9, 30));
      preview.findChild<QPushButton *>(QStringLiteral("sbtExportPdf"))->click();
      clock.setTime(QTime(10, 45));
      ClickPrint(preview);
    });
    click("sbtPrintLTPlan");

    QVERIFY2(boxes.requests.isEmpty(), qPrintable(boxes.requests.value(0).text));
    const QString day = m_day->date.toString(Qt::ISODate);
    const QString exported = RunForText("pdftotext", {"-layout", pdf, "-"});
    QVERIFY2(exported.contains(day + QStringLiteral(" 09:30")), qPrintable(exported));
    const QString job = JobText(before);
    QVERIFY2(job.contains(day + QStringLiteral(" 10:45")), qPrintable(job));
    QVERIFY(!exported.contains(QStringLiteral("08:00")) && !job.contains(QStringLiteral("08:00")));
  }

  // A plan changed since its last print, printed twice from one preview
  // that stays open: the first sheet carries the change notice and the
  // change lines, the second neither, since the first print made the plan
  // current. A remark the user wrote is printed as typed both times.
  void aSecondPrintFromOnePreviewFollowsThePlan_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("the program's remark") << QString();
    QTest::newRow("the user's remark") << QStringLiteral("白班先上BF102");
  }
  void aSecondPrintFromOnePreviewFollowsThePlan() {
    QFETCH(QString, typed);
    ThreeMachineDay(*m_day);
    AppConfig().SetValue("打印后关闭预览", "否");
    TMessageResponder boxes;
    OpenOnDay();
    m_frame->BFPlan()->MarkPrinted();
    m_day->db.ExecErp("update ct_plan_detail set plan_action_technology_id=1 where machine_id=102");
    click("sbtNextDay");
    click("sbtPriorDay");
    QVERIFY(m_frame->BFPlan()->ChangedAfterPrint());
    click("sbtLTPlan");
    fillAttendance();
    auto *memo = child<QPlainTextEdit>("mmLTPlanRemark");
    QVERIFY(memo->toPlainText().startsWith(QStringLiteral("自上次打印后")));
    // As pdftotext gives it back (full-width punctuation folded).
    const QString changeLine =
        memo->toPlainText().section('\n', 0, 0).normalized(QString::NormalizationForm_KC);
    if (!typed.isEmpty()) memo->setPlainText(typed);
    const int before = int(PrintQueueJobs().size());

    WhenPreviewOpens([](QDialog &preview) {
      ClickPrint(preview);
      ClickPrint(preview);
    });
    click("sbtPrintLTPlan");

    QVERIFY2(boxes.requests.isEmpty(), qPrintable(boxes.requests.value(0).text));
    const QString first = JobText(before);
    const QString second = JobText(before + 1);
    QVERIFY2(first.contains(QStringLiteral("自上次打印后计划有变动")), qPrintable(first));
    QVERIFY2(!second.contains(QStringLiteral("自上次打印后")), qPrintable(second));
    QCOMPARE(first.contains(changeLine), typed.isEmpty());
    if (!typed.isEmpty()) {
      QVERIFY2(first.contains(typed) && second.contains(typed), qPrintable(second));
    }
    QCOMPARE(int(m_frame->BFPlan()->PrintNum()), 3);
    // The second print's rows replaced the first's: its remark is stored.
    QCOMPARE(m_day->db.QueryApp(QStringLiteral("select note from printed_lt_plan where "
                                               "plan_date='%1' and nylon='备注'")
                                    .arg(m_day->date.toString(Qt::ISODate))),
             typed);
    QCOMPARE(memo->toPlainText(), typed);
  }

  // The tube sheet walks the covering plan grid as sorted (machines 103,
  // 102, 101) and records nothing.
  void theTubeSheetFollowsTheGridAndRecordsNothing() {
    ThreeMachineDay(*m_day);
    TMessageResponder boxes;
    OpenOnDay();
    click("sbtBFPlan");
    sortDescending("sgBFPlan", 0);
    const int before = int(PrintQueueJobs().size());

    WhenPreviewOpens(ClickPrint);
    click("sbtPrintNylonTubesSwap");

    QVERIFY2(boxes.requests.isEmpty(), qPrintable(boxes.requests.value(0).text));
    const QString job = JobText(before);
    const qsizetype at103 = job.indexOf(QStringLiteral("103"));
    const qsizetype at102 = job.indexOf(QStringLiteral("102"));
    const qsizetype at101 = job.indexOf(QStringLiteral("101"));
    QVERIFY2(at103 >= 0 && at103 < at102 && at102 < at101, qPrintable(job));
    QCOMPARE(m_day->db.QueryApp("select count(*) from printed_lt_plan"), QStringLiteral("0"));
    QCOMPARE(int(m_frame->BFPlan()->PrintNum()), 0);
  }
};

QTEST_MAIN(TestLTPlanPrinting)
#include "tst_ltplanprinting.moc"
