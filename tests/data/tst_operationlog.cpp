// The operation log against a real application database: groups from the
// server's clock and short UUID, the acting user's texts, the eleven
// columns, and rows committed on their own.
#include "data/actinguser.h"
#include "data/dm.h"
#include "data/operationlog.h"
#include "support/testdatabase.h"

#include <QtTest>

namespace {

// One row of op_log as the mariadb client shows it, columns joined by "|".
QString storedRow(const TestDatabase &db, const QString &where) {
  return db.QueryApp(
      QStringLiteral("SELECT CONCAT_WS('|', DATE_FORMAT(op_time, '%Y-%m-%d %H:%i:%s'), operator, "
                     "client, op_group_id, op_type, obj_class, obj_name, obj_property, "
                     "old_value, new_value, op_desc) FROM op_log WHERE ") +
      where);
}

TOperationRec filledRecord() {
  TOperationRec rec;
  NewOperationGroup(rec);
  rec.op_type = QStringLiteral("修改");
  rec.obj_class = QStringLiteral("工艺单");
  rec.obj_name = QStringLiteral("B001*S捻");
  rec.obj_property = QStringLiteral("锦纶铝管标识");
  rec.old_value = QStringLiteral("红");
  rec.new_value = QStringLiteral("红三角+蓝A \"引号\" 'x' \\");
  rec.op_desc = QStringLiteral("修改单个工艺单的铝管标识");
  return rec;
}

}  // namespace

class TestOperationLog : public QObject {
  Q_OBJECT
 private:
  TActingUserProvider m_previous;

 private slots:
  void initTestCase() {
    KORVANE_REQUIRE_DATABASE();
    // Parentheses inside the user name are written unchanged.
    m_previous = InstallActingUserProvider([] {
      return TActingUser{QStringLiteral("u1"), QStringLiteral("张三(班长)"),
                         QStringLiteral("PC-7")};
    });
  }
  void cleanupTestCase() { InstallActingUserProvider(m_previous); }

  void groupFillsTheRecord() {
    TestDatabase db;
    TOperationRec rec;
    rec.obj_name = QStringLiteral("kept");
    rec.op_desc = QStringLiteral("emptied");
    NewOperationGroup(rec);
    QCOMPARE(rec.operator_, QStringLiteral("u1(张三(班长))"));
    QCOMPARE(rec.client, QStringLiteral("PC-7"));
    QCOMPARE(rec.obj_name, QStringLiteral("kept"));
    QVERIFY(rec.op_desc.isEmpty());
    QVERIFY(rec.op_time.isValid());
    QVERIFY(rec.op_group_id != 0);

    // The next action is another group, later in the server's order.
    TOperationRec next;
    NewOperationGroup(next);
    QVERIFY(next.op_group_id > rec.op_group_id);
  }

  void rowsOfOneAction() {
    TestDatabase db;
    TOperationRec rec = filledRecord();
    WriteOperation(rec);
    rec.obj_name = QStringLiteral("B001*Z捻");
    WriteOperation(rec);
    TOperationRec other = filledRecord();
    WriteOperation(other);

    const QString group = QString::number(rec.op_group_id);
    QCOMPARE(db.QueryApp("SELECT COUNT(*) FROM op_log WHERE op_group_id = " + group),
             QStringLiteral("2"));
    QCOMPARE(db.QueryApp("SELECT COUNT(DISTINCT op_time) FROM op_log WHERE op_group_id = " + group),
             QStringLiteral("1"));
    QCOMPARE(db.QueryApp("SELECT COUNT(DISTINCT op_group_id) FROM op_log"), QStringLiteral("2"));
    // Every column as written, op_time the server time of the group.
    const QStringList expected{
        rec.op_time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
        QStringLiteral("u1(张三(班长))"),
        QStringLiteral("PC-7"),
        group,
        QStringLiteral("修改"),
        QStringLiteral("工艺单"),
        QStringLiteral("B001*S捻"),
        QStringLiteral("锦纶铝管标识"),
        QStringLiteral("红"),
        QStringLiteral("红三角+蓝A \"引号\" 'x' \\\\"),  // the client escapes "\"
        QStringLiteral("修改单个工艺单的铝管标识")};
    QCOMPARE(storedRow(db, QStringLiteral("obj_name = 'B001*S捻'")),
             expected.join(QLatin1Char('|')));
  }

  // A row stays even when the caller's own unit of work is rolled back.
  void rowCommittedOnItsOwn() {
    TestDatabase db;
    auto transaction = fmDM().NewTransaction(fmDM().AppDB());
    auto query = fmDM().NewAppQuery(transaction.get());
    query->SetSQL(
        QStringLiteral("insert into sys_params(param_class, param_name) values ('x', 'y')"));
    query->ExecSQL();
    WriteOperation(filledRecord());
    transaction->Rollback();
    QCOMPARE(db.QueryApp("SELECT COUNT(*) FROM op_log"), QStringLiteral("1"));
    QCOMPARE(db.QueryApp("SELECT COUNT(*) FROM sys_params WHERE param_class = 'x'"),
             QStringLiteral("0"));
  }

  void failureReachesTheCaller() {
    TestDatabase db;
    TOperationRec rec = filledRecord();
    db.ExecApp(QStringLiteral("DROP TABLE op_log"));
    QVERIFY_THROWS_EXCEPTION(ESqlError, WriteOperation(rec));
  }
};

QTEST_GUILESS_MAIN(TestOperationLog)
#include "tst_operationlog.moc"
