// Zoom of the article pane and the list: the menu's items and their keys, Ctrl+wheel over
// either, the steps kept for the next start; and the sizes the steps give.
#include <QAction>
#include <QTextEdit>
#include <QtTest>

#include "app/text_zoom.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

// Drives a real window over temporary tables and judges zoom by the font pixel sizes of its
// article pane and grid. The data-driven test ties ZoomedPixelSize to plain numbers, and the
// window test takes its expected sizes from that function. It measures the unzoomed sizes first,
// changes the step by action and wheel, then closes the window and opens a second one that must
// come up at the kept step.
class TestZoom : public QObject {
  Q_OBJECT

  static QTextEdit* Pane(const WindowUnderTest& w) { return w.Control<QTextEdit>("memArticol"); }
  static int PanePixels(const WindowUnderTest& w) { return Pane(w)->font().pixelSize(); }
  static int GridPixels(const WindowUnderTest& w) { return w.Grid()->font().pixelSize(); }
  // The event is handled before sendEvent returns, so callers can compare sizes at once. A delta
  // of 120 is one notch of an ordinary wheel.
  static void Wheel(QWidget* viewport, int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
  }

 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  // Runs before each test function and data row; a zoom step left in the settings would shift the
  // sizes taken as the unzoomed start.
  void init() { QFile::remove(SettingsFile()); }

  void sizesOfTheSteps_data() {
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("expected");
    QTest::newRow("as designed") << 13 << 0 << 96.0 << 13;
    QTest::newRow("a step larger") << 13 << 1 << 96.0 << 14;
    QTest::newRow("a step smaller") << 13 << -1 << 96.0 << 12;
    QTest::newRow("desktop fonts set twice as large") << 13 << 0 << 192.0 << 26;
    // 72 / 96 would shrink 13 to about 10; expecting 13 means the scale is held at 1.
    QTest::newRow("a low resolution counts as the designed one") << 13 << 0 << 72.0 << 13;
    QTest::newRow("far past the largest step") << 10 << 1000 << 96.0 << 26;
    QTest::newRow("far past the smallest step") << 10 << -1000 << 96.0 << 6;
  }
  void sizesOfTheSteps() {
    QFETCH(int, pixels);
    QFETCH(int, steps);
    QFETCH(double, dpi);
    QFETCH(int, expected);
    QCOMPARE(ZoomedPixelSize(pixels, steps, dpi), expected);
  }

  void menuItemsKeysAndWheelZoomPaneAndListAndAreKept() {
    TableFolder tables;
    int panePixels = 0, gridPixels = 0;
    {
      WindowUnderTest w(tables.Path());
      QVERIFY(w.Show());
      panePixels = PanePixels(w);
      gridPixels = GridPixels(w);
      auto* in = w.Control<QAction>("miZoomIn");
      auto* out = w.Control<QAction>("miZoomOut");
      auto* normal = w.Control<QAction>("miZoomNormal");
      QVERIFY(in && out && normal);
      QVERIFY(in->shortcuts().contains(QKeySequence(QKeySequence::ZoomIn)));
      QVERIFY(out->shortcuts().contains(QKeySequence(QKeySequence::ZoomOut)));
      QCOMPARE(normal->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
      in->trigger();
      QVERIFY(PanePixels(w) > panePixels);
      QVERIFY(GridPixels(w) > gridPixels);
      normal->trigger();
      QCOMPARE(PanePixels(w), panePixels);
      out->trigger();
      QVERIFY(PanePixels(w) < panePixels);
      normal->trigger();
      // Ctrl+wheel over the pane or the list; the wheel alone zooms nothing.
      Wheel(Pane(w)->viewport(), 120, Qt::ControlModifier);
      // One notch over each control adds to a single shared step, so both fonts must end at step 2
      // rather than 1.
      Wheel(w.Grid()->viewport(), 120, Qt::ControlModifier);
      Wheel(Pane(w)->viewport(), 120, Qt::NoModifier);
      // The measured size already includes any desktop scaling, so 96 dpi, a scale of 1, keeps it
      // from being applied twice.
      QCOMPARE(PanePixels(w), ZoomedPixelSize(panePixels, 2, 96.0));
      QCOMPARE(GridPixels(w), ZoomedPixelSize(gridPixels, 2, 96.0));
      w.form->close();
    }
    QVERIFY(ReadSettings().contains(QLatin1String("Zoom=2")));
    WindowUnderTest again(tables.Path());
    QVERIFY(again.Show());
    QCOMPARE(PanePixels(again), ZoomedPixelSize(panePixels, 2, 96.0));
    QCOMPARE(GridPixels(again), ZoomedPixelSize(gridPixels, 2, 96.0));
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestZoom)
#include "tst_zoom.moc"
