// The grid's scroll bar redraws only where its thumb was and is when its value moves
// inside the range, and the bar on screen stays the same as the bar drawn whole.
#include <QBackingStore>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest>

#include "offscreen_main.h"
#include "paint_recorder.h"
#include "platform/ui/thumb_scroll_bar.h"

namespace {

bool Covers(const QRegion& region, const QRect& rect) {
  return QRegion(rect).subtracted(region).isEmpty();
}

// The bar, with the place its style gives the thumb.
class ThumbBar : public TThumbScrollBar {
 public:
  ThumbBar() : TThumbScrollBar(Qt::Vertical) {}
  QRect Thumb() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  }
};

// The shown bar over a long range, thumb at the top.
struct BarFixture {
  BarFixture() {
    bar.setRange(0, 1000000);
    bar.setPageStep(30);
    bar.resize(bar.sizeHint().width(), 400);
    bar.show();
  }
  // Moves the value and returns the region painted for it.
  QRegion MoveTo(int value) {
    recorder.painted = QRegion();
    bar.setValue(value);
    QCoreApplication::processEvents();
    return recorder.painted;
  }
  // What the window holds now, against the bar drawn whole.
  bool ShownAsDrawnWhole() {
    auto* shown = dynamic_cast<QImage*>(bar.backingStore()->paintDevice());
    if (!shown) return false;  // the window holds no image to compare with
    const QImage whole = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return shown->copy(bar.rect()).convertToFormat(QImage::Format_RGB32) == whole;
  }

  ThumbBar bar;
  TPaintRecorder recorder{&bar};
};

}  // namespace

class TestThumbScrollBar : public QObject {
  Q_OBJECT
 private slots:
  void aMoveInsideTheRangeRedrawsTheThumbOnly() {
    BarFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.bar));
    f.MoveTo(300000);  // from the top: the whole bar
    for (const int value : {310000, 320000, 700000, 699999, 100000}) {
      const QRect before = f.bar.Thumb();
      const QRegion painted = f.MoveTo(value);
      const QRect after = f.bar.Thumb();
      if (before == after) {
        QVERIFY(painted.isEmpty());  // moved less than a pixel
      } else {
        QVERIFY(Covers(painted, before));
        QVERIFY(Covers(painted, after));
        QVERIFY(!Covers(painted, f.bar.rect()));
      }
      QVERIFY(f.ShownAsDrawnWhole());
    }
  }

  void aMoveToOrFromAnEndRedrawsTheWholeBar() {
    BarFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.bar));
    f.MoveTo(500000);
    for (const int value : {1000000, 500000, 0, 500000}) {
      QVERIFY(Covers(f.MoveTo(value), f.bar.rect()));
      QVERIFY(f.ShownAsDrawnWhole());
    }
  }

  void otherChangesRedrawTheWholeBar() {
    BarFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.bar));
    f.MoveTo(500000);
    f.recorder.painted = QRegion();
    f.bar.setRange(0, 2000000);  // the same value, the thumb elsewhere
    QCoreApplication::processEvents();
    QVERIFY(Covers(f.recorder.painted, f.bar.rect()));
    QVERIFY(f.ShownAsDrawnWhole());
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestThumbScrollBar)
#include "tst_thumb_scroll_bar.moc"
