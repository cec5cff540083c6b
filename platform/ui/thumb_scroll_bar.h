// TThumbScrollBar: a scroll bar that, when only its value moves, redraws just the
// places the thumb leaves and enters instead of the whole bar. Dragging the thumb
// of a long list then costs a small strip of drawing per move, whatever the
// bar's length. A move to or from either end of the range, and any other change
// (range, page step, style), redraws the whole bar.
#pragma once

#include <QRect>
#include <QScrollBar>

class TThumbScrollBar : public QScrollBar {
  Q_OBJECT

 public:
  explicit TThumbScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect ThumbRect() const;
  bool AtAnEnd(int value) const;

  // Where the last paint put the thumb (empty before the first), and for which value.
  QRect drawnThumb_;
  int drawnValue_ = 0;
};
