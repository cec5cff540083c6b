#include "platform/ui/thumb_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

TThumbScrollBar::TThumbScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

// The thumb's place with a margin along the bar: a style may draw its border or shadow
// a little outside the place it gives the thumb.
QRect TThumbScrollBar::ThumbRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect thumb =
      style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  if (thumb.isEmpty()) return thumb;
  const int margin = std::max(2, (orientation() == Qt::Vertical ? width() : height()) / 2);
  return orientation() == Qt::Vertical ? thumb.adjusted(0, -margin, 0, margin)
                                       : thumb.adjusted(-margin, 0, margin, 0);
}

bool TThumbScrollBar::AtAnEnd(int value) const { return value <= minimum() || value >= maximum(); }

// At either end of the range a style may draw the arrow there as disabled: a move to or
// from an end redraws the whole bar.
void TThumbScrollBar::sliderChange(SliderChange change) {
  if (change != SliderValueChange || drawnThumb_.isEmpty() || AtAnEnd(drawnValue_) ||
      AtAnEnd(value())) {
    QScrollBar::sliderChange(change);
    return;
  }
  const QRect thumb = ThumbRect();
  if (thumb == drawnThumb_) return;  // the value moved less than a pixel of the bar
  update(drawnThumb_);
  update(thumb);
}

void TThumbScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  drawnThumb_ = ThumbRect();
  drawnValue_ = value();
}
