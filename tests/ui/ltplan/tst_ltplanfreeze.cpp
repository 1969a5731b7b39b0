// "络筒计划" while the ERP database server stops answering (frozen, not
// down): a date load ends within the time-outs with a message naming the
// ERP database, the screen keeps the previous day and takes input again,
// and once the server answers the next date loads. The ERP server is one of
// this test's own; small time-outs keep the test short.
#include <QDateEdit>
#include <QElapsedTimer>
#include <QToolButton>
#include <QtTest>

#include "data/productiondata.h"
#include "gui/busy.h"
#include "ltplantest.h"
#include "production/bfplan.h"
#include "production/ltplan.h"
#include "support/apptest.h"
#include "support/privateserver.h"

namespace {

constexpr int kConnectSeconds = 2;
constexpr int kReadSeconds = 3;
// Generous: a load meets the freeze in one statement, which ends within a
// read time-out and a reconnect.
constexpr qint64 kBoundMs = 4 * 1000 * (kReadSeconds + kConnectSeconds);

// One machine planned on the day and on the day after.
void TwoDays(PlanFixture &f) {
  f.Shifts();
  f.Card(1, "C1", CardJson("N20", "红", "N20", "红", "6"));
  f.Machine(101, 240);
  f.Plan();
  f.Detail(101, 1, 1, 2, 7, 2, f.At(10));
  f.PlanOn(2, f.date.addDays(1), QStringLiteral("开机计划"));
  f.DetailOf(2, 101, 1, 1, 2, 7, 2, f.At(10, 0, 0, 1));
}

}  // namespace

class TestLTPlanFreeze : public TPlanScreenTest {
  Q_OBJECT
 private slots:
  void initTestCase() {
    InitLTPlanTest();
    KORVANE_REQUIRE_DATABASE();
    qputenv("KORVANE_CONNECT_TIMEOUT", QByteArray::number(kConnectSeconds));
    qputenv("KORVANE_READ_TIMEOUT", QByteArray::number(kReadSeconds));
    m_erpServer = std::make_unique<TPrivateServer>();
    m_day = std::make_unique<PlanFixture>(m_erpServer->Address());
    TwoDays(*m_day);
  }
  void cleanupTestCase() {
    m_screen.reset();
    m_day.reset();
    FreeProductionData();
    m_erpServer.reset();
  }

  void dateLoadEndsWhileTheErpServerIsFrozen() {
    TMessageResponder boxes;
    OpenOnDay();
    QCOMPARE(m_frame->BFPlan()->Date(), m_day->date);
    QString message;
    qint64 ms = 0;
    {
      TFrozen frozen(*m_erpServer);
      QElapsedTimer clock;
      clock.start();
      try {
        m_frame->sbtNextDayClick();
      } catch (const EKorvaneError &e) {
        message = e.Message();  // what the program's error display shows
      }
      ms = clock.elapsed();
    }
    QVERIFY2(message.contains(QStringLiteral("ERP数据库")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("操作没有完成")), qPrintable(message));
    QVERIFY2(ms < kBoundMs, qPrintable(QString::number(ms)));
    QVERIFY(!AppBusyActive());
    QCOMPARE(child<QDateEdit>("dtpPlanDate")->date(), m_day->date);
    QCOMPARE(m_frame->BFPlan()->Date(), m_day->date);

    // The server answers again: a click on the same button loads the next day.
    QTest::mouseClick(child<QToolButton>("sbtNextDay"), Qt::LeftButton);
    QCOMPARE(m_frame->BFPlan()->Date(), m_day->date.addDays(1));
    QCOMPARE(m_frame->LTPlan()->Date(), m_day->date.addDays(1));
    QCOMPARE(child<QDateEdit>("dtpPlanDate")->date(), m_day->date.addDays(1));
    QVERIFY(!AppBusyActive());
  }

 private:
  std::unique_ptr<TPrivateServer> m_erpServer;
};

QTEST_MAIN(TestLTPlanFreeze)
#include "tst_ltplanfreeze.moc"
