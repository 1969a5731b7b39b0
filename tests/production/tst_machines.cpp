// The covering machines: loading the application table, completing it from
// the ERP, the workshop and model rules.
#include <QtTest>

#include "core/runlog.h"
#include "data/dm.h"
#include "data/productiondata.h"
#include "production/machines.h"
#include "support/apptest.h"
#include "support/testdatabase.h"

class TestMachines : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
  }
  void cleanup() { FreeProductionData(); }

  void addFromErp_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("spindles");
    QTest::newRow("WF240") << "BF305"
                           << "WF240"
                           << "三车间"
                           << "伟峰" << 240;
    QTest::newRow("wf240 is not WF") << "BF305"
                                     << "wf240"
                                     << "三车间"
                                     << "曼尼加图" << 240;
    QTest::newRow("seventh workshop") << "BF7101"
                                      << "MN192"
                                      << "芦山.七车间"
                                      << "曼尼加图" << 192;
    QTest::newRow("short type") << "BF1101"
                                << "WF96"
                                << "一车间"
                                << "伟峰" << 96;
    QTest::newRow("no workshop") << "BF905"
                                 << "WF120"
                                 << ""
                                 << "伟峰" << 120;
  }
  void addFromErp() {
    QFETCH(QString, number);
    QFETCH(QString, type);
    QFETCH(int, spindles);
    TestDatabase db;
    TBFMachines machines;
    TBFMachine *machine = machines.AddFromErp(number, type);
    QCOMPARE(machine->MachineNum, number);
    QTEST(machine->Position, "position");
    QTEST(machine->Model, "model");
    QCOMPARE(machine->Spindles, spindles);
    QCOMPARE(machines.FindByNum(number), machine);
    const QString where = QStringLiteral(" from machines where machine_num='%1'").arg(number);
    QCOMPARE(db.QueryApp("select concat_ws('|', machine_class, machine_position, machine_model, "
                         "machine_spindles, json_value(machine_attr, '$.spindle_count'), "
                         "json_type(json_extract(machine_attr, '$.spindle_count')), note)" +
                         where),
             QStringLiteral("包覆机|%1|%2|%3|%3|STRING|从ERP系统自动添加")
                 .arg(machine->Position, machine->Model)
                 .arg(spindles));
  }

  // A type without a spindle count (the ERP column's default is empty) adds
  // the machine with 0 spindles, as the table's trigger would, and says so
  // once in the run log; it never stops the machines behind it.
  void typeWithoutSpindles_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("attr");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letters") << "WFX"
                             << "X";
    QTest::newRow("count cut short") << "WF2a0"
                                     << "2a0";
    QTest::newRow("quote in the type") << "MN\"1"
                                       << "\"1";
  }
  void typeWithoutSpindles() {
    QFETCH(QString, type);
    QFETCH(QString, attr);
    TestDatabase db;
    StartRunLog();
    TBFMachines machines;
    TBFMachine *machine = machines.AddFromErp("BF306", type);
    QCOMPARE(machine->Spindles, 0);
    QCOMPARE(machines.FindByNum("BF306"), machine);
    const QString warning = QStringLiteral("机台BF306的型号“%1”中没有锭数，已按0锭添加").arg(type);
    QCOMPARE(RunLogLines().filter(warning).size(), 1);
    QCOMPARE(db.QueryApp("select concat_ws('|', machine_spindles, "
                         "json_value(machine_attr, '$.spindle_count')) from machines"),
             QStringLiteral("0|") + attr);
  }

  // A machine another terminal stored after this one's load is taken as
  // stored (its row, not the ERP type, gives the values) and not inserted
  // again; nor is it warned about, as this terminal added nothing.
  void storedMeanwhileIsTaken() {
    TestDatabase db;
    db.ExecApp(
        "insert into machines(machine_num, machine_class, machine_position, machine_model, "
        "machine_spindles) values ('BF306', '络筒机', '一车间', '村田', 60), "
        "('BF306', '包覆机', '总部.三车间', '伟峰', 0), ('BF306', '包覆机', '三车间', '伟峰', 96)");
    StartRunLog();
    TBFMachines machines;
    TBFMachine *machine = machines.AddFromErp("BF306", "WF240");
    QCOMPARE(machine->Position, QStringLiteral("总部.三车间"));
    QCOMPARE(machine->Spindles, 0);
    QCOMPARE(db.QueryApp("select count(*) from machines"), QStringLiteral("3"));
    QCOMPARE(RunLogLines().filter(QStringLiteral("没有锭数")).size(), 0);
  }

  // At start-up each such machine is one run-log warning, and the load goes on.
  void loadWarnsOfTypesWithoutSpindles() {
    TestDatabase db;
    db.ExecErp(
        "insert into ct_machine(number, type) values ('101', ''), ('102', 'WF120'), "
        "('103', 'MN')");
    StartRunLog();
    TBFMachines machines;
    machines.Load();
    QCOMPARE(machines.Count(), 3);
    QCOMPARE(machines.FindByNum("BF102")->Spindles, 120);
    QStringList warnings;
    for (const QString &line : RunLogLines())
      if (line.contains(QStringLiteral("没有锭数"))) warnings.append(line);
    QCOMPARE(warnings.size(), 2);
    QVERIFY(warnings.at(0).contains(QStringLiteral("机台BF101的型号“”")));
    QVERIFY(warnings.at(1).contains(QStringLiteral("机台BF103的型号“MN”")));
  }

  void load() {
    TestDatabase db;
    db.ExecApp(
        "insert into machines(machine_num, machine_class, machine_position, machine_model, "
        "machine_spindles, disp_ord) values "
        "('BF101', '包覆机', '一车间', '伟峰', 192, 2),"
        "('BF202', '包覆机', '芦山.二车间', '曼尼加图', 240, 1),"
        "('BF102', '络筒机', '一车间', '村田', 60, 3)");
    db.ExecErp(
        "insert into ct_machine(number, type) values ('101', 'WF192'), ('102', 'WF120'), "
        "('305', 'WF240')");
    TBFMachines machines;
    machines.Load();
    QStringList numbers;
    for (int i = 0; i < machines.Count(); ++i) numbers.append(machines.At(i)->MachineNum);
    // Display order first; a machine of another class is never loaded, so
    // its ERP twin is added as a covering machine.
    QCOMPARE(numbers, QStringList({"BF202", "BF101", "BF102", "BF305"}));
    QCOMPARE(machines.At(0)->Spindles, 240);
    QCOMPARE(machines.At(0)->ShortPosition(), QStringLiteral("二车间"));
    QCOMPARE(machines.At(1)->ShortPosition(), QStringLiteral("一车间"));
    QCOMPARE(db.QueryApp("select count(*) from machines where machine_class='包覆机'"),
             QStringLiteral("4"));

    // A second load reads the added machines from the table, adds nothing.
    TBFMachines again;
    again.Load();
    QCOMPARE(again.Count(), 4);
    QCOMPARE(again.FindByNum("BF305")->Spindles, 240);
    QCOMPARE(db.QueryApp("select count(*) from machines"), QStringLiteral("5"));

    again.StopLoading();
    again.Load();
    QCOMPARE(again.Count(), 0);
  }

  void shortPosition_data() {
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("shortPosition");
    QTest::newRow("site") << "芦山.七车间"
                          << "七车间";
    QTest::newRow("no site") << "一车间"
                             << "一车间";
    QTest::newRow("two dots") << "总部.包覆.一部"
                              << "一部";
  }
  void shortPosition() {
    QFETCH(QString, position);
    TBFMachine machine;
    machine.Position = position;
    QTEST(machine.ShortPosition(), "shortPosition");
  }
};

QTEST_MAIN(TestMachines)
#include "tst_machines.moc"
