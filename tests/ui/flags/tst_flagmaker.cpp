// The flag maker: its panels and flag text, the unused flags, the usage of
// the label, the refusal of a conflicting flag and the turning tube top.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QToolTip>
#include <QtTest>

#include "cards/techcards.h"
#include "flagtest.h"
#include "ui/flags/nylontubeflagmaker.h"
#include "ui/flags/patternpanel.h"
#include "ui/flags/tubetopframes.h"

namespace {
// Tube 8: 白点 for N1, 红三角+蓝A for N2, 黄点 only on a stopped card; card
// 4's yarn has no flag but shares card 5's nylon, tube and direction.
QList<TFlagCard> MakerCards() {
  return {
      {1, "8", "N1", "白点"}, {2, "8", "N2", "红三角+蓝A"}, {3, "8", "N3", "黄点", {}, {}, true},
      {4, "8", "N4", ""},     {5, "8", "N4", "绿A"},        {6, "8", "N6", ""},
  };
}

using Maker = std::unique_ptr<TdlgNylonTubeFlagMaker>;

Maker makerFor(const QString &twistSpec, const QString &flag,
               const QString &direction = QStringLiteral("逆时针↺")) {
  return TdlgNylonTubeFlagMaker::CreateForSpec(twistSpec, QStringLiteral("8"), direction, flag);
}

QStringList selection(const TdlgNylonTubeFlagMaker &maker) {
  return {maker.Selected(TdlgNylonTubeFlagMaker::MainColour)->Caption(),
          maker.Selected(TdlgNylonTubeFlagMaker::MainShape)->Hint(),
          maker.Selected(TdlgNylonTubeFlagMaker::SecondColour)->Caption(),
          maker.Selected(TdlgNylonTubeFlagMaker::SecondShape)->Hint()};
}

// Asks the list for its hint at a point of its viewport, as a pause of the
// pointer there does.
void PauseAt(QListWidget *list, QPoint at) {
  QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
  QApplication::sendEvent(list->viewport(), &event);
}

}  // namespace

class TestFlagMaker : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TFlagWorld> m_world;

 private slots:
  void initTestCase() {
    InitUsersTest();
    RegisterModulesOnce();
    QVERIFY2(TestDatabase::Available(), "the private MariaDB is not set up (run scripts/test)");
    m_world = std::make_unique<TFlagWorld>(MakerCards());
  }
  void cleanupTestCase() { m_world.reset(); }
  void init() { m_world->responder.requests.clear(); }

  // No initial flag: 白点, one pattern, and the single-pattern flags not on
  // tube 8 (白点, 绿A and 黄点, which only a stopped card carries).
  void defaultState() {
    Maker maker = makerFor("N9*S捻", {});
    QCOMPARE(selection(*maker), (QStringList{"白", "点", "白", "点"}));
    QVERIFY(!maker->findChild<QCheckBox *>("chbAdd2ndPattern")->isChecked());
    QVERIFY(maker->findChild<QGroupBox *>("gb2nd")->isHidden());
    QCOMPARE(maker->FlagText(), QStringLiteral("白点"));
    const QStringList unused = ListLines(maker->findChild<QListWidget *>("lbxUnusedFlag"));
    QCOMPARE(unused.size(), 7 * 17 - 3);
    QCOMPARE(unused.first(), QStringLiteral("白三角"));
    QCOMPARE(unused.last(), QStringLiteral("紫Z"));
    QVERIFY(!unused.contains("黄点") && !unused.contains("绿A") && !unused.contains("黑点"));
    // A line of the list spells its flag on the panels.
    auto *list = maker->findChild<QListWidget *>("lbxUnusedFlag");
    list->setCurrentRow(unused.indexOf("橙二杠"));
    maker->lbxUnusedFlagClick();
    QCOMPARE(maker->FlagText(), QStringLiteral("橙二杠"));
  }

  // Two patterns: every row selected, the box checked, and as the box did
  // not change, the unused list stays empty until it is toggled.
  void twoPatternFlag() {
    Maker maker = makerFor("N9*S捻", "红三角+蓝A");
    QCOMPARE(selection(*maker), (QStringList{"红", "三角", "蓝", "A"}));
    auto *box = maker->findChild<QCheckBox *>("chbAdd2ndPattern");
    QVERIFY(box->isChecked());
    QCOMPARE(maker->FlagText(), QStringLiteral("红三角+蓝A"));
    auto *unused = maker->findChild<QListWidget *>("lbxUnusedFlag");
    QCOMPARE(unused->count(), 0);
    box->setChecked(false);
    box->setChecked(true);
    QCOMPARE(unused->count(), 7 * 17 - 1);  // all "红三角+…" but 红三角+蓝A
    QCOMPARE(unused->item(0)->text(), QStringLiteral("红三角+白点"));
    // Shown: the label and the yarns that carry it.
    maker->show();
    QCOMPARE(maker->findChild<QLabel *>("lbFlagName")->text(), QStringLiteral("红三角+蓝A@8管"));
    auto *usage = maker->findChild<QListWidget *>("lbxFlagUsage");
    QCOMPARE(usage->count(), 1);
    QVERIFY(usage->item(0)->text().startsWith("B002*S捻 "));
    QVERIFY(!usage->isHidden());
    maker->SetFlagText("紫A");
    QVERIFY(usage->isHidden());
    QVERIFY(!maker->findChild<QLabel *>("Label2")->isHidden());
    maker->close();
  }

  void initialFlagOfAYarn() {
    // No flag: the latest yarn with the same nylon, tube and direction.
    QCOMPARE(TdlgNylonTubeFlagMaker::CreateForYarn(TechCards().FindById(4)->Yarn(0))->FlagText(),
             QStringLiteral("绿A"));
    Maker plain = TdlgNylonTubeFlagMaker::CreateForYarn(TechCards().FindById(6)->Yarn(0));
    QCOMPARE(selection(*plain), (QStringList{"白", "点", "白", "点"}));
    QVERIFY(!plain->findChild<QCheckBox *>("chbAdd2ndPattern")->isChecked());
  }

  // The usage list's hint is the line under the pointer; off the lines it
  // goes away.
  void usageHintFollowsTheLines() {
    Maker maker = makerFor("N1*S捻", "白点");
    maker->show();
    auto *list = maker->findChild<QListWidget *>("lbxFlagUsage");
    QVERIFY(list->count() > 0);
    const QRect line = list->visualItemRect(list->item(0));
    PauseAt(list, line.center());
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), list->item(0)->text());
    PauseAt(list, QPoint(line.center().x(), list->viewport()->height() - 2));
    QTRY_VERIFY(!QToolTip::isVisible());
    maker->close();
  }

  void okRefusesAConflict_data() {
    QTest::addColumn<QString>("twistSpec");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("label of another nylon") << "N9*S捻"
                                            << "红三角+蓝A" << false;
    QTest::newRow("label of the same nylon") << "N2*S捻"
                                             << "红三角+蓝A" << true;
    QTest::newRow("label only on a stopped card") << "N9*S捻"
                                                  << "黄点" << true;
    QTest::newRow("unused label") << "N9*S捻"
                                  << "紫五星" << true;
  }
  void okRefusesAConflict() {
    QFETCH(QString, twistSpec);
    QFETCH(QString, flag);
    QFETCH(bool, accepted);
    Maker maker = makerFor(twistSpec, flag);
    maker->setResult(QDialog::Rejected);
    maker->bbtOKClick();
    QCOMPARE(maker->result() == QDialog::Accepted, accepted);
    QCOMPARE(m_world->responder.Texts(),
             accepted ? QStringList() : QStringList{"所选标识有冲突，请选择其它标识"});
  }

  void frameDirectionFollowsTheTwist_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("afterTwoTicks");
    QTest::newRow("clockwise") << "顺时针↻" << 2;
    QTest::newRow("counter-clockwise") << "逆时针↺" << 28;
    QTest::newRow("none") << "" << 28;
  }
  void frameDirectionFollowsTheTwist() {
    QFETCH(QString, direction);
    QFETCH(int, afterTwoTicks);
    Maker maker = makerFor("N9*S捻", "白点", direction);
    maker->Timer1Timer();
    maker->Timer1Timer();
    QCOMPARE(maker->FrameIndex(), afterTwoTicks);
    QVERIFY(maker->FrameRendered(afterTwoTicks));
  }

  // Half a turn maps every pixel through the centre; corners that turn in
  // from outside take the top-left colour.
  void rotationOfTheTubeTop() {
    QImage frame0(192, 192, QImage::Format_ARGB32);
    frame0.fill(Qt::white);
    frame0.setPixel(0, 0, qRgb(0, 0, 255));
    frame0.setPixel(96 + 40, 96 + 10, qRgb(255, 0, 0));
    const QImage half = RotatedTubeTop(frame0, 15);
    QCOMPARE(half.pixel(96 - 40, 96 - 10), qRgb(255, 0, 0));
    QCOMPARE(RotatedTubeTop(frame0, 3).pixel(0, 0), qRgb(0, 0, 255));
    QCOMPARE(RotatedTubeTop(frame0, 0), frame0);
    // Two half turns give the original back.
    QCOMPARE(RotatedTubeTop(half, 15).pixel(96 + 40, 96 + 10), qRgb(255, 0, 0));
  }
};

QTEST_MAIN(TestFlagMaker)
#include "tst_flagmaker.moc"
