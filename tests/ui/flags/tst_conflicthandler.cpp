// The conflict handler: its lists, the bulk clear and the bulk stop in one
// operation group each, the reload after a batch, and the flag module
// behind it, which must not paint from the cards the reload frees.
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "cards/erpparamservice.h"
#include "cards/techcards.h"
#include "core/appclock.h"
#include "data/dm.h"
#include "flagtest.h"
#include "gui/busy.h"
#include "modules/appmodules.h"
#include "production/bfmachineplan.h"
#include "production/bfplan.h"
#include "production/machines.h"
#include "support/windowinput.h"
#include "ui/flags/conflictflaghandler.h"
#include "ui/flags/nylontubeflagmanager.h"
#include "ui/ltplan/ltplanmanager.h"

namespace {
// 红点@8管 for three nylons (cards 1, 2, 3; card 3 carries it on both yarns);
// 蓝点@8管 for two. Card 4's second yarn alone conflicts with card 1's:
// second yarns supply no labels.
QList<TFlagCard> ConflictCards() {
  return {
      {1, "8", "N1", "红点", "N1", "白A"},
      {2, "8", "N2", "红点"},
      {3, "8", "N3", "红点", "N3", "红点"},
      {4, "8", "N4", "蓝点", "N9", "白A"},
      {5, "8", "N5", "蓝点"},
  };
}

// Tomorrow's covering plan (the winding plan module's first date) on cards
// 1, 2 and 4: machines BF101 … BF103 change to them at 10:00.
void PlanOnCards(const TestDatabase &db) {
  const QDate date = Now().date().addDays(1);
  db.ExecErp(QStringLiteral("insert into ct_plan(id, name, date_time, updated_at) values "
                            "(1, '开机计划', '%1', 1700000000)")
                 .arg(date.toString(Qt::ISODate)));
  const qint64 at = LocalDateTimeToUnix(QDateTime(date, QTime(10, 0)));
  const QList<std::pair<int, int>> machineCards = {{101, 1}, {102, 2}, {103, 4}};
  for (const auto &[machine, card] : machineCards) {
    db.ExecApp(QStringLiteral("insert into machines(machine_num, machine_class, machine_position, "
                              "machine_model, machine_spindles) values ('BF%1', '包覆机', "
                              "'总部.包覆一部', '伟峰', 240)")
                   .arg(machine));
    db.ExecErp(QStringLiteral("insert into ct_machine(id, number, type) values (%1, '%1', 'WF240')")
                   .arg(machine));
    db.ExecErp(QStringLiteral("insert into ct_plan_detail(id, plan_id, machine_id, "
                              "cur_technology_id, plan_action_technology_id, up_nian, down_nian, "
                              "plan_action_status, is_need_stock, plan_action_time, updated_at) "
                              "values (%1, 1, %1, 0, %2, 1, 2, 7, 2, %3, 1700000000)")
                   .arg(machine)
                   .arg(card)
                   .arg(at));
  }
}

}  // namespace

class TestConflictHandler : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TFlagWorld> m_world;
  std::unique_ptr<TdlgConflictNylonTubeFlagHandler> m_dialog;

  QListWidget *labels() const {
    return m_dialog->findChild<QListWidget *>("lbxConflictNylonTubeFlags");
  }
  QListWidget *yarns() const { return m_dialog->findChild<QListWidget *>("lbxAppliedCy"); }
  void press(const char *button) {
    QTest::mouseClick(m_dialog->findChild<QPushButton *>(QString::fromLatin1(button)),
                      Qt::LeftButton);
  }
  void open(const QList<TFlagCard> &cards, const QStringList &serviceSwitches = {}) {
    m_world = std::make_unique<TFlagWorld>(cards, kAllFlagPrivileges, serviceSwitches);
    m_dialog = std::make_unique<TdlgConflictNylonTubeFlagHandler>();
  }
  void selectYarns(const QStringList &names) {
    yarns()->clearSelection();
    for (int i = 0; i < yarns()->count(); ++i)
      for (const QString &name : names)
        if (yarns()->item(i)->text().startsWith(name + ' ')) yarns()->item(i)->setSelected(true);
  }

  // Opens the conflict handler from the module's panel and clears the flags
  // of every listed yarn; while the dialog is still up, every window
  // repaints (the reload has freed the cards they showed). False when the
  // dialog did not come.
  bool clearEveryConflictFrom(TfrmNylonTubeFlagManager *frame) {
    bool resolved = false;
    OnNextDialog([&resolved](QDialog *dialog) {
      dialog->findChild<QListWidget *>("lbxAppliedCy")->selectAll();
      QTest::mouseClick(dialog->findChild<QPushButton *>("sbtClearNylonFlags"), Qt::LeftButton);
      for (QWidget *widget : QApplication::topLevelWidgets()) widget->repaint();
      resolved = true;
      dialog->accept();
    });
    QTest::mouseClick(frame->findChild<QPushButton *>("pnConflictNylonFlag"), Qt::LeftButton);
    return resolved;
  }

 private slots:
  void initTestCase() {
    InitUsersTest();
    RegisterModulesOnce();
    QVERIFY2(TestDatabase::Available(), "the private MariaDB is not set up (run scripts/test)");
  }
  void cleanup() {
    m_dialog.reset();
    m_world.reset();
  }

  void linePadsTheNameToThirtyBytes() {
    QCOMPARE(TdlgConflictNylonTubeFlagHandler::YarnLine("B001*S捻", "N1*S捻"),
             QStringLiteral("B001*S捻") + QString(30 - 9, ' ') + QStringLiteral(" [锦纶：N1*S捻]"));
    const QString longName(31, 'x');
    QCOMPARE(TdlgConflictNylonTubeFlagHandler::YarnLine(longName, "N"),
             longName + QStringLiteral(" [锦纶：N]"));
  }

  void emptyWithoutConflicts() {
    open({{1, "8", "N1", "红点"}, {2, "8", "N1", "红点"}});
    QCOMPARE(labels()->count(), 0);
    QCOMPARE(yarns()->count(), 0);
    press("sbtClearNylonFlags");
    press("sbtMarkOutdated");
    QCOMPARE(m_world->OpLogRows(), 0);
    QVERIFY(m_world->responder.requests.isEmpty());
  }

  // The labels come from first yarns; the first is selected with its yarns,
  // sorted. Nothing selected: the buttons do nothing.
  void listsLabelsAndYarns() {
    open(ConflictCards());
    QCOMPARE(ListLines(labels()), (QStringList{"蓝点@8管", "红点@8管"}));
    QCOMPARE(labels()->currentRow(), 0);
    QCOMPARE(yarns()->count(), 2);
    QVERIFY(yarns()->item(0)->text().startsWith("B004*S捻"));
    QVERIFY(yarns()->item(0)->text().endsWith("[锦纶：N4*S捻]"));
    labels()->setCurrentRow(1);
    QCOMPARE(yarns()->count(), 4);
    QVERIFY(yarns()->item(3)->text().startsWith("B003*Z捻"));
    const quint64 reloads = TechCards().ReloadCount();
    press("sbtClearNylonFlags");
    QCOMPARE(TechCards().ReloadCount(), reloads);
  }

  // Clearing all but one yarn of a label ends its conflict; after the
  // reload the label stays selected when still listed, else the first.
  void clearingAllButOneYarn() {
    open(ConflictCards());
    labels()->setCurrentRow(1);
    selectYarns({"B001*S捻", "B002*S捻", "B003*S捻"});
    press("sbtClearNylonFlags");
    QVERIFY(!AppBusyActive());
    QCOMPARE(ListLines(labels()), (QStringList{"蓝点@8管"}));
    QCOMPARE(labels()->currentRow(), 0);
    QCOMPARE(yarns()->count(), 2);
    QCOMPARE(m_world->Stored(2, "p16"), QStringLiteral("无"));
    QCOMPARE(m_world->Stored(3, "p133"), QStringLiteral("红点"));
    QCOMPARE(m_world->OpLogRows(), 3);
    QCOMPARE(m_world->db.QueryApp("SELECT COUNT(DISTINCT op_group_id) FROM op_log"),
             QStringLiteral("1"));
    QCOMPARE(m_world->db.QueryApp("SELECT DISTINCT op_desc FROM op_log"),
             QStringLiteral("批量调整有冲突的铝管标识：清除有冲突的工艺单的铝管标识"));
    selectYarns({"B005*S捻"});
    press("sbtClearNylonFlags");
    QCOMPARE(labels()->count(), 0);
    QCOMPARE(yarns()->count(), 0);
  }

  // Two yarns of one card: the card is stopped once. A refused stop is
  // reported and the batch goes on.
  void stoppingCards() {
    open(ConflictCards());
    labels()->setCurrentRow(1);
    m_world->DropFromErp(1);
    selectYarns({"B001*S捻", "B003*S捻", "B003*Z捻"});
    press("sbtMarkOutdated");
    QCOMPARE(m_world->Stored(3, "p_outdated"), QStringLiteral("1"));
    QCOMPARE(m_world->OpLogRows(), 1);
    QCOMPARE(m_world->db.QueryApp("SELECT op_desc FROM op_log"),
             QStringLiteral("批量调整有冲突的铝管标识：把有冲突的工艺单设为停产状态"));
    QCOMPARE(m_world->responder.requests.size(), 1);  // card 1 refused
    // Card 1 is gone from the ERP, so the reload leaves 红点 to card 2 alone.
    QCOMPARE(ListLines(labels()), (QStringList{"蓝点@8管"}));
  }

  // A batch of one or two cards shows no animation, but the operator's keys
  // still wait for it: an Escape meanwhile would close the dialog under the
  // batch.
  void inputDuringASmallBatchIsDropped() {
    open(ConflictCards(), {"--silent", "1"});
    const TErpServiceBusyHook previous = InstallErpServiceBusyHook(AppBusy);
    m_dialog->show();
    labels()->setCurrentRow(1);
    selectYarns({"B001*S捻"});
    QueueClick(m_dialog->findChild<QPushButton *>("sbtMarkOutdated"));
    QueueKey(yarns(), Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(m_world->OpLogRows(), 1, 60000);
    QTest::qWait(50);  // whatever input is left would arrive now
    InstallErpServiceBusyHook(previous);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_world->Stored(1, "p_outdated"), QStringLiteral("1"));
    QCOMPARE(labels()->currentItem()->text(), QStringLiteral("红点@8管"));
  }

  // The flag module stays open behind the dialog: the reload drops its
  // rows and nodes at once, repainting is safe, and closing the dialog
  // rebuilds it from the new list.
  void flagModuleBehindTheReload() {
    open(ConflictCards());
    TfrmNylonTubeFlagManager *frame = m_world->OpenManager();
    QVERIFY(frame);
    auto *tree = frame->findChild<QTreeWidget *>("tvNylonTubeUsage");
    frame->MakeAllUsageNodes();
    tree->expandAll();
    QVERIFY(tree->topLevelItemCount() > 0);
    QVERIFY(clearEveryConflictFrom(frame));
    frame->MakeAllUsageNodes();
    tree->expandAll();
    tree->repaint();
    // 红点@8管 is still in conflict; the nodes stand for cards of the new list.
    QCOMPARE(frame->findChild<QPushButton *>("pnConflictNylonFlag")->text(),
             QStringLiteral("1个铝管标识有冲突，点击这里手工处理"));
    const TCoveredYarn *yarn = frame->NodeYarn(tree->topLevelItem(0));
    QVERIFY(yarn);
    QCOMPARE(TechCards().FindById(yarn->Card()->Id()), yarn->Card());
  }

  // The winding plan module keeps its day's plans, and so their cards,
  // while hidden behind the flag module whose conflict handler reloads the
  // card list: every window repaints safely, and the plan module, shown
  // again, loads its day anew on the cards of the new list.
  void windingPlanModuleAcrossTheReload() {
    m_world = std::make_unique<TFlagWorld>(ConflictCards(),
                                           kAllFlagPrivileges + QStringLiteral(",络筒计划."));
    PlanOnCards(m_world->db);
    BFMachines().Load();
    auto *plans = qobject_cast<TfrmLTPlanManager *>(
        AppModules().ShowModuleClass(QStringLiteral("TfrmLTPlanManager")));
    QVERIFY(plans && plans->BFPlan());
    QCOMPARE(plans->BFPlan()->MachinePlans()->Count(), 3);
    const TBFPlan *before = plans->BFPlan();
    TfrmNylonTubeFlagManager *flags = m_world->OpenManager();
    QVERIFY(flags);
    QVERIFY(clearEveryConflictFrom(flags));
    for (QWidget *widget : QApplication::topLevelWidgets()) widget->repaint();
    QVERIFY(AppModules().ShowModuleClass(QStringLiteral("TfrmLTPlanManager")) == plans);
    QTRY_VERIFY(plans->BFPlan() != before);
    plans->grab();
    for (const auto &plan : plans->BFPlan()->MachinePlans()->Items()) {
      const TTechCard *card = plan->Planned.Card();
      QVERIFY(card);
      QCOMPARE(TechCards().FindById(card->Id()), card);
    }
  }
};

QTEST_MAIN(TestConflictHandler)
#include "tst_conflicthandler.moc"
