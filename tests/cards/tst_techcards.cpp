// The tech-card list against real databases: the paged load, stopping it,
// the look-ups that grow the list, the definitions of db_dict and the code
// lists of ct_config.
#include <QtTest>

#include "cards/techcardexception.h"
#include "cards/techcards.h"
#include "core/runlog.h"
#include "data/dm.h"
#include "data/productiondata.h"
#include "support/apptest.h"
#include "support/testdatabase.h"

namespace {

// count cards "C001" ... with an S and a Z yarn; card i has id i.
void insertCards(const TestDatabase &db, int count) {
  QStringList rows;
  for (int i = 1; i <= count; ++i)
    rows.append(
        QStringLiteral("(%1, 'GY-%1', '40D', 'C%2', 'erp', 1000, '{\"p294\":\"1\",\"p300\":\"2\","
                       "\"p32\":\"8\",\"p15\":\"N1\",\"p132\":\"N2\",\"p16\":\"红\","
                       "\"p303\":\"2\"}', 'legacy')")
            .arg(i)
            .arg(i, 3, 10, QLatin1Char('0')));
  db.ExecErp(QStringLiteral("insert into ct_technology(id, number, spec, batch_num, author, "
                            "updated_at, parameters_json, parameters) values ") +
             rows.join(QStringLiteral(",\n")));
}

QStringList batchNums(const TTechCards &cards) {
  TStringList<TTechCard *> lines;
  cards.ListBatchNums(lines, QString());
  return lines.Texts();
}

}  // namespace

class TestTechCards : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
  }
  // The code lists and the list are made afresh from each test's databases.
  void cleanup() { FreeProductionData(); }

  void loadAllInPages() {
    TestDatabase db;
    insertCards(db, 250);
    db.ExecErp("insert into ct_config(name, value) values ('原料类型', '1|棉\r\n2|涤')");
    TTechCards cards;
    QList<int> pages;
    cards.OnPageLoaded = [&](int rows) { pages.append(rows); };
    cards.LoadAll();
    QCOMPARE(pages, QList<int>({100, 100, 50, 0}));
    QCOMPARE(cards.Count(), 250);
    // Newest batch number first.
    QCOMPARE(cards.At(0)->BatchNum(), QStringLiteral("C250"));
    QCOMPARE(cards.At(249)->BatchNum(), QStringLiteral("C001"));
    QCOMPARE(cards.At(0)->Yarn(0)->RawMaterialType(), QStringLiteral("涤"));
    QVERIFY(!cards.ColumnList().contains(QStringLiteral("`parameters`")));
    QVERIFY(cards.ColumnList().contains(QStringLiteral("`parameters_json`")));

    // A reload replaces the list.
    cards.LoadAll();
    QCOMPARE(cards.Count(), 250);
  }

  void stopLoadingBetweenRows() {
    TestDatabase db;
    insertCards(db, 250);
    TTechCards cards;
    int built = 0;
    cards.OnCardLoaded = [&](const TTechCard &) {
      if (++built == 120) cards.StopLoading();
    };
    cards.LoadAll();
    QCOMPARE(cards.Count(), 120);
    QCOMPARE(cards.At(0)->BatchNum(), QStringLiteral("C120"));
    // The stop is for good: a later load only empties the list.
    cards.LoadAll();
    QCOMPARE(cards.Count(), 0);
  }

  // The pages are read on a thread of their own; its failure reaches the
  // caller, and the list read before stays whole (same cards, same count of
  // reloads, listeners not called).
  void loadFailureReachesTheCaller() {
    TestDatabase db;
    insertCards(db, 5);
    TTechCards cards;
    int announced = 0;
    const int listener = cards.AddReloadListener([&] { ++announced; });
    cards.LoadAll();
    QCOMPARE(announced, 1);
    QCOMPARE(cards.ReloadCount(), quint64(1));
    TTechCard *first = cards.At(0);
    db.ExecErp("drop table ct_technology");
    QVERIFY_THROWS_EXCEPTION(ESqlError, cards.LoadAll());
    QCOMPARE(cards.Count(), 5);
    QCOMPARE(cards.At(0), first);
    QCOMPARE(first->BatchNum(), QStringLiteral("C005"));
    QCOMPARE(cards.ReloadCount(), quint64(1));
    QCOMPARE(announced, 1);
    cards.RemoveReloadListener(listener);
  }

  void findGrowsTheList() {
    TestDatabase db;
    insertCards(db, 3);
    TTechCards cards;
    QCOMPARE(cards.FindByBatchNum("C999"), nullptr);
    QCOMPARE(cards.Count(), 0);
    TTechCard *c2 = cards.FindByBatchNum("C002");
    QVERIFY(c2);
    QCOMPARE(c2->Id(), 2);
    TTechCard *c3 = cards.FindById(3);
    QVERIFY(c3);
    QCOMPARE(c3->BatchNum(), QStringLiteral("C003"));
    QCOMPARE(cards.FindById(99), nullptr);
    QCOMPARE(batchNums(cards), QStringList({"C002", "C003"}));
    // Found in the list the second time: nothing is read or added.
    QCOMPARE(cards.FindByBatchNum("C002"), c2);
    QCOMPARE(cards.FindById(2), c2);
    QCOMPARE(cards.Count(), 2);
    // The list's flag index follows appended cards.
    QVERIFY(cards.FlagLabelUsed("红", "8"));
    QVERIFY(!cards.FlagLabelConflict("红@8管"));
    cards.FindByBatchNum("C001");
    TStringList<TCoveredYarn *> yarns;
    cards.ListYarnsByFlagLabel("红@8管", yarns);
    QCOMPARE(yarns.Count(), 3);
  }

  void listBatchNumsFilters() {
    TestDatabase db;
    insertCards(db, 12);
    TTechCards cards;
    cards.LoadAll();
    TStringList<TTechCard *> lines;
    lines.Add("kept");
    cards.ListBatchNums(lines, "C01");
    QCOMPARE(lines.Texts(), QStringList({"kept", "C012", "C011", "C010"}));
    QCOMPARE(lines.Object(1), cards.At(0));
  }

  // Fields without a definition get one, stored once in db_dict; the next
  // list reads them from there.
  void unknownFieldsAreStored() {
    TestDatabase db;
    insertCards(db, 2);
    db.ExecApp(
        "insert into db_dict(table_name, field_name, field_caption, data_type, ord) values "
        "('ct_technology', 'batch_num', '基本信息.包纱批号', '文字', 10),"
        "('ct_technology', 'parameters_json.p15', '<X>锦纶批号', '文字', 20)");
    {
      TTechCards cards;
      cards.LoadAll();
      const TTechCardParams &params = cards.At(0)->Params();
      QCOMPARE(params.FindByCaption("S捻包纱锦纶批号").Value(), QStringLiteral("N1"));
    }
    // id number spec customer author checker status remark created_at
    // updated_at, and p294 p300 p32 p132 p16 p303.
    QCOMPARE(db.QueryApp("select count(*) from db_dict where remark='<未定义>' and "
                         "table_name='ct_technology' and field_caption=''"),
             QStringLiteral("16"));
    QCOMPARE(db.QueryApp("select count(*) from db_dict where field_name='parameters_json.p300'"),
             QStringLiteral("1"));
    QCOMPARE(db.QueryApp("select count(*) from db_dict where field_name like 'parameters%' and "
                         "field_name not like 'parameters_json.%'"),
             QStringLiteral("0"));
    TTechCards again;
    QCOMPARE(again.ParamDefs().Count(), 18);
    again.LoadAll();
    QCOMPARE(db.QueryApp("select count(*) from db_dict"), QStringLiteral("18"));
  }

  void definitionsFromDictionary() {
    TestDatabase db;
    db.ExecApp(
        "insert into db_dict(table_name, field_name, field_caption, picklist, data_type, "
        "auto_filled, ord) values "
        "('ct_technology', 'status', '状态', '0=草稿|1=已审核', '映射', 0, 20),"
        "('ct_technology', 'updated_at', '修改', '', ' 时间戳 ', 1, 10),"
        "('other_table', 'x', 'x', '', 'bogus', 0, 1)");
    TTechCards cards;
    TTechCardParamDefs &defs = cards.ParamDefs();
    QCOMPARE(defs.Count(), 2);
    QCOMPARE(defs.At(0)->FieldName, QStringLiteral("updated_at"));
    QCOMPARE(defs.At(0)->DataType, int(pdtTimestamp));
    QVERIFY(defs.At(0)->AutoFilled);
    QCOMPARE(defs.At(1)->DataType, int(pdtMapping));
    QCOMPARE(defs.At(1)->Choices, QStringLiteral("0=草稿|1=已审核"));
    QCOMPARE(defs.FindByFieldName("status"), defs.At(1));
  }

  void unknownDataTypeStopsTheList() {
    TestDatabase db;
    db.ExecApp(
        "insert into db_dict(table_name, field_name, field_caption, data_type, ord) "
        "values ('ct_technology', 'spec', '规格', '数组', 1)");
    try {
      TechCards();
      QFAIL("no exception");
    } catch (const ETechCardException &e) {
      QCOMPARE(e.Message(), QStringLiteral("未知的参数类型：数组"));
    }
  }
};

QTEST_MAIN(TestTechCards)
#include "tst_techcards.moc"
