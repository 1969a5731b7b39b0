// The screen and korvane-cli agree: for a demo day, every cell of the three
// plan grids, the total row and the status line equal what the CLI prints
// for the same day and departments.
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QtTest>

#include "core/appconfig.h"
#include "core/utilities.h"
#include "data/productiondata.h"
#include "ltplantest.h"
#include "support/apptest.h"
#include "support/testdatabase.h"
#include "ui/ltplan/ltplanmanager.h"
#include "ui/ltplan/plangrids.h"

namespace {

// The demo generator's day after its date carries conflicting markings.
const QDate kDemoDate(2030, 3, 10);
// The screen and every Cli call both use this date together with kFilter, so the two sides read
// the same day and departments.
const QDate kPlanDate = kDemoDate.addDays(1);
const QString kFilter = QStringLiteral("总部");
// Only lt-plan takes a workshop, so only that call passes this as --workshop.
const QString kWorkshop = QStringLiteral("总部\\络筒车间");

// Texts builds each expected row in key order, and RowTexts reads columns from left to right, so
// this order must match the grid's visible columns.
const QStringList kBFKeys = {"machine",     "current_batch", "current_dir", "current_tubes",
                             "status",      "planned_batch", "planned_dir", "nylon_batch",
                             "nylon_twist", "tube_spec",     "flag",        "tube_count",
                             "start",       "updated_at",    "note"};
const QStringList kSummaryKeys = {"window", "twist_spec", "tube_spec",
                                  "flag",   "tube_count", "machines"};

// Appends the shared --date and --filter, then waits up to two minutes. A time-out or non-zero
// exit only logs stderr, and output that does not parse gives an empty object, so a failed run
// shows up only as a mismatch in the comparisons.
QJsonObject Cli(const QStringList &arguments) {
  QProcess cli;
  cli.start(
      QStringLiteral(KORVANE_CLI_PATH),
      arguments + QStringList{"--date", kPlanDate.toString(Qt::ISODate), "--filter", kFilter});
  if (!cli.waitForFinished(120000) || cli.exitCode() != 0)
    qWarning("korvane-cli: %s", cli.readAllStandardError().constData());
  return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
}

QStringList Texts(const QJsonObject &row, const QStringList &keys) {
  QStringList texts;
  for (const QString &key : keys) {
    const QJsonValue value = row.value(key);
    // Numbers are formatted as the grid formats them. A key that is missing reads as undefined,
    // and its toString is empty, so it matches an empty cell.
    texts.append(value.isDouble() ? FormatThousands(value.toInteger()) : value.toString());
  }
  return texts;
}

}  // namespace

class TestLTPlanCli : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InitLTPlanTest(); }

  void screenAndCliShowTheSameDay() {
    QVERIFY(TestDatabase::Available());
    TestDatabase db;
    db.LoadDemo(120, kDemoDate);

    TMessageResponder boxes;
    AppConfig().SetValue(QStringLiteral("查看包覆计划.部门"), kFilter);
    TPlanScreen screen;
    TfrmLTPlanManager *frame = screen.Open();
    screen.Child<QDateEdit>("dtpPlanDate")->setDate(kPlanDate);
    // This checks that the remembered department was applied before any comparison, because the
    // CLI runs with the same filter.
    QCOMPARE(frame->DeptFilter(), kFilter);

    const QJsonObject bf = Cli({"bf-plan"});
    const QJsonArray bfRows = bf.value("rows").toArray();
    QTableWidget *bfGrid = screen.Child<QTableWidget>("sgBFPlan");
    // With more than ten rows required, an empty CLI result cannot pass by matching an empty grid.
    QVERIFY(bfRows.size() > 10);
    QCOMPARE(bfGrid->rowCount(), bfRows.size());
    for (int r = 0; r < bfGrid->rowCount(); ++r)
      QCOMPARE(RowTexts(*bfGrid, r), Texts(bfRows.at(r).toObject(), kBFKeys));

    const QJsonArray summaryRows = Cli({"nylon-summary"}).value("rows").toArray();
    QTableWidget *summaryGrid = screen.Child<QTableWidget>("SummaryGrid");
    QCOMPARE(summaryGrid->rowCount(), summaryRows.size());
    for (int r = 0; r < summaryGrid->rowCount(); ++r)
      QCOMPARE(RowTexts(*summaryGrid, r), Texts(summaryRows.at(r).toObject(), kSummaryKeys));

    const QJsonObject lt = Cli({"lt-plan", "--workshop", kWorkshop});
    const QJsonArray ltRows = lt.value("rows").toArray();
    QTableWidget *ltGrid = screen.Child<QTableWidget>("sgLTPlan");
    QCOMPARE(ltGrid->rowCount(), ltRows.size());
    for (int r = 0; r < ltGrid->rowCount(); ++r)
      QCOMPARE(RowTexts(*ltGrid, r),
               Texts(ltRows.at(r).toObject(), {"twist_spec", "tube_spec", "flag", "total", "shift1",
                                               "shift2", "shift3", "note"}));
    // The conflict state has no text; it lives in the first item's row-flags role, so it is
    // compared bit by bit against the CLI's conflict field.
    for (int r = 0; r < ltGrid->rowCount(); ++r)
      QCOMPARE(bool(ltGrid->item(r, 0)->data(kRowFlagsRole).toInt() & rfConflict),
               ltRows.at(r).toObject().value("conflict").toBool());
    // The first totals cell is the sum grid's vertical header label. The remaining cells map to
    // sum columns shifted by one, so totals[1] is compared with column 0.
    const QJsonArray totals = lt.value("totals").toObject().value("cells").toArray();
    QTableWidget *sum = screen.Child<QTableWidget>("sgLTPlanSum");
    QCOMPARE(sum->model()->headerData(0, Qt::Vertical).toString(), totals.at(0).toString());
    for (int c = 1; c < totals.size(); ++c)
      QCOMPARE(sum->item(0, c - 1)->text(), totals.at(c).toString());
    QCOMPARE(screen.Child<QLabel>("pnFrameStatus")->text(),
             lt.value("status").toObject().value("text").toString());
    // Closing lets the frame store its remembered choices while the production data is still
    // loaded; FreeProductionData releases that data afterwards.
    screen.Close();
    FreeProductionData();
  }
};

QTEST_MAIN(TestLTPlanCli)
#include "tst_ltplancli.moc"
