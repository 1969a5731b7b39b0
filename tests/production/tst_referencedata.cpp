// System parameters, the ERP's code lists and the report templates.
#include <QtTest>

#include "cards/erpconfig.h"
#include "data/dm.h"
#include "data/productiondata.h"
#include "production/reporttemplate.h"
#include "production/sysparams.h"
#include "support/apptest.h"
#include "support/testdatabase.h"

class TestReferenceData : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
  }
  // Runs after each test function. Freeing the loaded lists makes the next test read its own rows,
  // because a list that has been loaded does not see later table changes.
  void cleanup() { FreeProductionData(); }

  void systemParameters() {
    TestDatabase db;
    // Each quadruple backslash in the C++ source becomes one backslash in the stored name. The
    // rows go in out of order, and the 其他 row belongs to another class. So two shifts are
    // expected, sorted by param_ord.
    db.ExecApp(
        "insert into sys_params(param_class, param_ord, param_name, param_tag, note) values "
        "('出勤班次', 2, '络筒车间\\\\中班', 2, 'b'), ('出勤班次', 1, '络筒车间\\\\早班', 1, 'a'),"
        "('其他', 1, '早班', 9, '')");
    TSysParam &shifts = AttendanceShifts();
    QCOMPARE(shifts.Count(), 2);
    QCOMPARE(shifts.At(0)->ParamName, QStringLiteral("络筒车间\\早班"));
    QCOMPARE(shifts.At(0)->Note, QStringLiteral("a"));
    QCOMPARE(shifts.At(0)->Owner, &shifts);
    // A lookup by name matches only the part after the backslash; the full stored name finds
    // nothing.
    QCOMPARE(shifts.FindByName("早班"), shifts.At(0));
    QCOMPARE(shifts.FindByName("络筒车间\\早班"), nullptr);
    QCOMPARE(shifts.FindByTag(2), shifts.At(1));
    QCOMPARE(shifts.TagByName("中班"), 2);
    QCOMPARE(shifts.NameByTag(1), QStringLiteral("早班"));
    // Read once: a later change is seen only by a new instance.
    db.ExecApp("delete from sys_params");
    QCOMPARE(AttendanceShifts().Count(), 2);
    // An unknown name gives -1, and an unknown tag gives an empty string.
    QCOMPARE(shifts.TagByName("晚班"), -1);
    QCOMPARE(shifts.NameByTag(7), QString());
  }

  void codeLists() {
    TestDatabase db;
    // Each escaped \r\n or \n reaches the stored value as a line break. The trailing break adds no
    // line, a line without a bar has no key, and of the two lines keyed 1 the first one wins.
    db.ExecErp(
        "insert into ct_config(name, value) values ('原料类型', '1|棉\\r\\n2|涤\\r\\n'), "
        "('原料特性', '1|普通\\n无名\\n1|重复')");
    QCOMPARE(RawMaterialTypes().Values("2"), QStringLiteral("涤"));
    QCOMPARE(RawMaterialTypes().Values("3"), QString());
    QCOMPARE(RawMaterialTypes().Lines().size(), 2);
    QCOMPARE(RawMaterialProperties().Values("1"), QStringLiteral("普通"));
    QCOMPARE(RawMaterialProperties().Values("无名"), QString());
    TErpConfig missing(QStringLiteral("没有"));
    QVERIFY(missing.Lines().isEmpty());
    QCOMPARE(missing.Values("1"), QString());
  }

  void templates() {
    TestDatabase db;
    // No row is stored yet: Tid stays 0, and the content stays empty until something is written.
    TReportTemplate layout("lt_plan");
    QCOMPARE(layout.Tid, 0);
    QVERIFY(!layout.HasData());
    layout.GetContent().write("first");
    QVERIFY(layout.HasData());
    // An empty name saves under the constructor's name. The extension comes back lower-cased when
    // read.
    layout.Save(QString(), "LRF", 100);
    QVERIFY(layout.Tid > 0);
    QCOMPARE(layout.FTime, 100);

    // Saved again under the same name: the same row.
    TReportTemplate read("lt_plan");
    QCOMPARE(read.Tid, layout.Tid);
    QCOMPARE(read.FExt, QStringLiteral("lrf"));
    QCOMPARE(read.FTime, 100);
    QCOMPARE(read.GetContent().readAll(), QByteArray("first"));
    read.GetContent().write("second");
    // The time 5000000000 does not fit in 32 bits, so this checks that ftime keeps it. The count
    // of 1 shows that the save updated the existing row.
    read.Save("lt_plan", "lrf", Q_INT64_C(5000000000));
    QCOMPARE(db.QueryApp("select concat_ws('|', count(*), max(ftime), max(tfile)) from templates"),
             QStringLiteral("1|5000000000|second"));

    // Under a new name: a new row, the old one unchanged.
    read.SetContent("3rd");
    read.Save("lt_plan_copy", "lrf", 7);
    QVERIFY(read.Tid != layout.Tid);
    QCOMPARE(
        db.QueryApp("select group_concat(concat(tname, '=', tfile) order by tid) from templates"),
        QStringLiteral("lt_plan=second,lt_plan_copy=3rd"));
  }
};

QTEST_MAIN(TestReferenceData)
#include "tst_referencedata.moc"
