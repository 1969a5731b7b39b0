// The conflict handler: its lists, the bulk clear and the bulk stop in one
// operation group each, the reload after a batch, and the flag module
// behind it, which must not paint from the cards the reload frees.
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "flagtest.h"
#include "gui/busy.h"
#include "modules/appmodules.h"
#include "production/techcards.h"
#include "ui/flags/conflictflaghandler.h"
#include "ui/flags/nylontubeflagmanager.h"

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
  void open(const QList<TFlagCard> &cards) {
    m_world = std::make_unique<TFlagWorld>(cards);
    m_dialog = std::make_unique<TdlgConflictNylonTubeFlagHandler>();
  }
  void selectYarns(const QStringList &names) {
    yarns()->clearSelection();
    for (int i = 0; i < yarns()->count(); ++i)
      for (const QString &name : names)
        if (yarns()->item(i)->text().startsWith(name + ' ')) yarns()->item(i)->setSelected(true);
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

  // The flag module stays open behind the dialog: the reload drops its
  // rows and nodes at once, repainting is safe, and closing the dialog
  // rebuilds it from the new list.
  void flagModuleBehindTheReload() {
    open(ConflictCards());
    TfrmNylonTubeFlagManager *frame = m_world->OpenManager();
    QVERIFY(frame);
    auto *tree = frame->findChild<QTreeWidget *>("tvNylonTubeUsage");
    tree->expandAll();
    QVERIFY(tree->topLevelItemCount() > 0);
    bool resolved = false;
    OnNextDialog([&resolved](QDialog *dialog) {
      auto *list = dialog->findChild<QListWidget *>("lbxAppliedCy");
      list->selectAll();
      QTest::mouseClick(dialog->findChild<QPushButton *>("sbtClearNylonFlags"), Qt::LeftButton);
      // The reload has freed the cards the frame showed.
      for (QWidget *widget : QApplication::topLevelWidgets()) widget->repaint();
      resolved = true;
      dialog->accept();
    });
    QTest::mouseClick(frame->findChild<QPushButton *>("pnConflictNylonFlag"), Qt::LeftButton);
    QVERIFY(resolved);
    tree->expandAll();
    tree->repaint();
    // 红点@8管 is still in conflict; the nodes stand for cards of the new list.
    QCOMPARE(frame->findChild<QPushButton *>("pnConflictNylonFlag")->text(),
             QStringLiteral("1个铝管标识有冲突，点击这里手工处理"));
    const TCoveredYarn *yarn = frame->NodeYarn(tree->topLevelItem(0));
    QVERIFY(yarn);
    QCOMPARE(TechCards().FindById(yarn->Card()->Id()), yarn->Card());
  }
};

QTEST_MAIN(TestConflictHandler)
#include "tst_conflicthandler.moc"
