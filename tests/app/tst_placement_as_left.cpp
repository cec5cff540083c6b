// The window's shares and place come back as the user left them: the article pane's share
// over several restarts at a stored size, a place stored on a screen that is gone brought
// onto the nearest one, and the place the desktop chose in a first run kept when the window
// comes back from the notification area.
#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QtTest>

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

}  // namespace

class TestPlacementAsLeft : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() { QFile::remove(SettingsFile()); }

  void thePaneKeepsItsShareOverRestarts() {
    TableFolder tables;
    WriteSettings(
        "[DicMain]\nMaximized=0\nWidth=700\nHeight=560\nLeft=10\nTop=10\n"
        "ArticlePercent=56\n");
    for (int run = 0; run < 3; ++run) {
      WindowUnderTest w(tables.Path());
      QVERIFY(w.Show());
      QTRY_COMPARE(w.form->frameGeometry().height(), 560);
      const QList<int> sizes = w.Control<QSplitter>("splDictionar")->sizes();
      const int total = sizes.value(0) + sizes.value(1);
      QVERIFY2(
          qAbs(sizes.value(1) - total * 56 / 100) <= 1,
          qPrintable(QStringLiteral("run %1: %2 of %3").arg(run).arg(sizes.value(1)).arg(total)));
      w.form->close();
      QVERIFY2(ReadSettings().contains(QLatin1String("ArticlePercent=56")),
               qPrintable(ReadSettings()));
    }
  }

  // A split dragged to any pixel comes back at that pixel after a restart.
  void aDraggedSplitComesBackWithinAPixel() {
    TableFolder tables;
    WriteSettings("[DicMain]\nMaximized=0\nWidth=1100\nHeight=750\nLeft=10\nTop=10\n");
    int pane = 0;
    {
      WindowUnderTest w(tables.Path());
      QVERIFY(w.Show());
      QTRY_COMPARE(w.form->frameGeometry().height(), 750);
      auto* split = w.Control<QSplitter>("splDictionar");
      const QList<int> sizes = split->sizes();
      const int total = sizes.value(0) + sizes.value(1);
      pane = total * 56 / 100 + 3;  // between two whole percents
      split->setSizes({total - pane, pane});
      emit split->splitterMoved(total - pane, 1);
      w.form->close();
    }
    for (int run = 0; run < 3; ++run) {
      WindowUnderTest w(tables.Path());
      QVERIFY(w.Show());
      QTRY_COMPARE(w.form->frameGeometry().height(), 750);
      const int shown = w.Control<QSplitter>("splDictionar")->sizes().value(1);
      QVERIFY2(qAbs(shown - pane) <= 1, qPrintable(QStringLiteral("run %1: %2, not %3")
                                                       .arg(run).arg(shown).arg(pane)));
      w.form->close();
    }
  }

  void aPlaceOffEveryScreenIsBroughtOntoTheNearest() {
    TableFolder tables;
    const QRect area = ScreenArea();
    WriteSettings(QStringLiteral("[DicMain]\nMaximized=0\nWidth=500\nHeight=300\nLeft=%1\nTop=%2\n")
                      .arg(area.right() + 1400)
                      .arg(area.bottom() + 800)
                      .toUtf8());
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QTRY_VERIFY2(area.contains(w.form->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 on %3x%4")
                                .arg(w.form->frameGeometry().x())
                                .arg(w.form->frameGeometry().y())
                                .arg(area.width())
                                .arg(area.height())));
    QCOMPARE(w.form->frameGeometry().size(), QSize(500, 300));
  }

  void aPlaceOnTheScreenStaysAsStored() {
    TableFolder tables;
    WriteSettings("[DicMain]\nMaximized=0\nWidth=500\nHeight=300\nLeft=31\nTop=27\n");
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QTRY_COMPARE(w.form->frameGeometry(), QRect(31, 27, 500, 300));
  }

  // The first run has no stored place: the one the desktop gave is pinned when the window
  // is hidden into the notification area, so that a desktop which places new windows
  // afresh puts it back there.
  void aFirstRunComesBackFromTheTrayWhereItStood() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    const QPoint stood = w.form->pos();
    w.form->hide();  // what the tray component does with the minimised window
    QVERIFY(w.form->testAttribute(Qt::WA_Moved));
    for (QAction* action : w.Control<QMenu>("pmnuTray")->actions())
      if (action->objectName() == QLatin1String("pmiRestore")) action->trigger();
    QTRY_VERIFY(w.form->isVisible());
    QCOMPARE(w.form->pos(), stood);
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestPlacementAsLeft)
#include "tst_placement_as_left.moc"
