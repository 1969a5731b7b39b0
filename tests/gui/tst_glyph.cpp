// The compiled-in pictures: every named glyph loads, a missing one is
// reported in the run log, and the busy animation has frames.
#include <QMovie>
#include <QToolButton>
#include <QtTest>

#include "support/apptest.h"
#include "gui/glyph.h"
#include "core/runlog.h"

class TestGlyph : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    InitResources();
  }

  void namedGlyphsLoad_data() {
    QTest::addColumn<QString>("name");
    // Each name is a resource key looked up by LoadGlyphPixmap; every one must give a non-null
    // pixmap.
    for (const char *name : {"BTN_OK",
                             "BTN_CANCEL",
                             "BTN_CLOSE",
                             "BTN_RETRY",
                             "POWEROFF_ICON",
                             "BTN_UPLOAD",
                             "BTN_DOWNLOAD",
                             "MY_ACCOUNT_ICON",
                             "USER_MANAGER_ICON",
                             "BASIC_PARAMS_ICON",
                             "PLAN_MANAGER_ICON",
                             "TECHCARDS_VIEWER_ICON",
                             "DBNAVPRIOR",
                             "DBNAVNEXT",
                             "SORTASC",
                             "SORTDESC",
                             "NYLON_TUBE_TOP",
                             "BACKGROUND",
                             "COMPANY",
                             "MODULE_NAME",
                             "TOOLKIT_LOGO"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }
  void namedGlyphsLoad() {
    QFETCH(QString, name);
    QVERIFY(!LoadGlyphPixmap(name).isNull());
  }

  void loadGlyphSetsTheButtonImage() {
    QToolButton button;
    LoadGlyph(&button, QStringLiteral("BTN_OK"));
    QVERIFY(!button.icon().isNull());
    // The icon size equals the pixmap's own size, so the picture is shown unscaled.
    QCOMPARE(button.iconSize(), LoadGlyphPixmap(QStringLiteral("BTN_OK")).size());
  }

  void missingGlyphIsLogged() {
    // The run log is started here so the warning can be read back through RunLogLines, and it is
    // stopped at the end.
    StartRunLog();
    QToolButton button;
    LoadGlyph(&button, QStringLiteral("NO_SUCH_PICTURE"));
    // A missing name leaves the button without an icon rather than failing the call.
    QVERIFY(button.icon().isNull());
    // Only the last log line is checked, so the warning must be the most recent entry and must
    // name the missing picture.
    QVERIFY(RunLogLines().constLast().contains(QStringLiteral("Warning] ")));
    QVERIFY(RunLogLines().constLast().contains(QStringLiteral("NO_SUCH_PICTURE")));
    StopRunLog();
  }

  void busyAnimationHasFrames() {
    // The animation is loaded directly from its resource path, not through a glyph name.
    QMovie movie(QStringLiteral(":/images/BUSY_ANI_GIF.gif"));
    QVERIFY(movie.isValid());
    // More than one frame shows the file is an animation and not a still picture.
    QVERIFY(movie.frameCount() > 1);
  }
};

QTEST_MAIN(TestGlyph)
#include "tst_glyph.moc"
