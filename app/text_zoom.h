// Zoom of the article pane's and the list's text: a number of steps from the
// designed size, each step a tenth larger or smaller, kept within kMinZoom..kMaxZoom.
// The designed pixel sizes grow with the desktop's font resolution, so that text
// is never smaller than it was meant on a screen whose fonts are set larger.
#pragma once

#include <QFont>
#include <QObject>
#include <functional>

inline constexpr int kMinZoom = -5;
inline constexpr int kMaxZoom = 10;

// steps kept within kMinZoom..kMaxZoom.
int ClampedZoom(int steps);
// The pixel size of text designed at pixelSize, zoomed by steps, at the desktop's
// font resolution (dotsPerInch; 96 is the designed one, lower ones count as 96).
int ZoomedPixelSize(int pixelSize, int steps, double dotsPerInch);
// font at ZoomedPixelSize of designedPixelSize for the desktop's font resolution.
QFont ZoomedFont(QFont font, int designedPixelSize, int steps);

// Calls onSteps(+1 or -1) for each Ctrl+wheel turn on the widgets it watches,
// and keeps the turn from them (a text view would zoom itself otherwise).
class TCtrlWheelZoom : public QObject {
 public:
  TCtrlWheelZoom(QObject* parent, std::function<void(int)> onSteps);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(int)> onSteps_;
};
