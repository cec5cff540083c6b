// The stay-on-top component against a recording window band and the real one.
#include <QTest>
#include <QWidget>

#include "components/top_most.h"
#include "platform/desktop/window_band.h"

namespace {

// Notes each request and leaves the window untouched, so tests can compare the exact sequence of
// calls.
class TBandRecorder : public IWindowBand {
 public:
  QList<QPair<QWidget*, bool>> calls;
  void SetTopMost(QWidget* window, bool on) override { calls.append({window, on}); }
};

}  // namespace

class TestTopMost : public QObject {
  Q_OBJECT

 private slots:
  void constructionPutsOnTop();
  void onlyChangesReachTheBand_data();
  void onlyChangesReachTheBand();
  void desktopBandSetsTheFlag_data();
  void desktopBandSetsTheFlag();
};

void TestTopMost::constructionPutsOnTop() {
  QWidget window;
  TBandRecorder band;
  TTopMost topMost(&window, &band);
  QVERIFY(topMost.TopMost());
  // The constructor itself makes the one call; no setter is needed to put the window on top.
  QCOMPARE(band.calls, (QList<QPair<QWidget*, bool>>{{&window, true}}));
}

void TestTopMost::onlyChangesReachTheBand_data() {
  QTest::addColumn<QList<bool>>("values");
  QTest::addColumn<QList<bool>>("applied");
  QTest::newRow("same as the default") << QList<bool>{true} << QList<bool>{};
  QTest::newRow("off") << QList<bool>{false} << QList<bool>{false};
  QTest::newRow("off twice") << QList<bool>{false, false} << QList<bool>{false};
  // The state starts as true, so false and the first true are changes and reach the band, while
  // the second true is not and stays out.
  QTest::newRow("off, on, on") << QList<bool>{false, true, true} << QList<bool>{false, true};
}

void TestTopMost::onlyChangesReachTheBand() {
  QFETCH(QList<bool>, values);
  QFETCH(QList<bool>, applied);
  QWidget window;
  TBandRecorder band;
  TTopMost topMost(&window, &band);
  // Drops the constructor's call, so that only what the setter causes is compared.
  band.calls.clear();
  for (bool value : values) topMost.SetTopMost(value);
  QList<bool> seen;
  for (const auto& call : band.calls) seen << call.second;
  QCOMPARE(seen, applied);
  QCOMPARE(topMost.TopMost(), values.last());
}

void TestTopMost::desktopBandSetsTheFlag_data() {
  QTest::addColumn<bool>("shown");
  QTest::newRow("window shown") << true;
  QTest::newRow("window not shown yet") << false;
}

void TestTopMost::desktopBandSetsTheFlag() {
  QFETCH(bool, shown);
  QWidget window;
  window.setGeometry(40, 50, 300, 200);
  if (shown) window.show();
  // Without a band argument the component works through the desktop's own band, and the effect
  // shows in the window's flags.
  TTopMost topMost(&window);
  QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  topMost.SetTopMost(false);
  QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Qt hides a visible widget when its window flags change, so a shown window must be shown again,
  // while one not yet shown must stay hidden.
  QCOMPARE(window.isVisible(), shown);
  QCOMPARE(window.size(), QSize(300, 200));
  if (shown) {
    // The native window exists once the widget has been shown. Its flags are checked apart from
    // the widget's, since the widget could hold the new value without the native window following.
    QVERIFY(window.windowHandle());
    QVERIFY(!window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  }
}

QTEST_MAIN(TestTopMost)
#include "tst_top_most.moc"
