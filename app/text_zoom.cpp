/*
 * Text size is worked out in one chain: the designed pixels are multiplied by the desktop's font
 * scale and by 1.1 to the power of the clamped steps. The event filter only reports single steps;
 * keeping the running total is left to its callback.
 */
#include "app/text_zoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

int ClampedZoom(int steps) { return std::clamp(steps, kMinZoom, kMaxZoom); }

int ZoomedPixelSize(int pixelSize, int steps, double dotsPerInch) {
  const double desktop = std::max(1.0, dotsPerInch / 96.0);
  const double zoom = std::pow(1.1, ClampedZoom(steps));
  // Rounding comes once, at the end: 16 pixels, 2 steps, 120 dpi give 16 * 1.25 * 1.21 = 24.2, so
  // 24.
  return std::max(1, static_cast<int>(std::lround(pixelSize * desktop * zoom)));
}

QFont ZoomedFont(QFont font, int designedPixelSize, int steps) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  font.setPixelSize(ZoomedPixelSize(designedPixelSize, steps, dpi));
  return font;
}

TCtrlWheelZoom::TCtrlWheelZoom(QObject* parent, std::function<void(int)> onSteps)
    : QObject(parent), onSteps_(std::move(onSteps)) {}

bool TCtrlWheelZoom::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
  const auto* wheel = static_cast<QWheelEvent*>(event);
  // Without Ctrl the turn goes on to the widget, which can still scroll.
  if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
  const int delta = wheel->angleDelta().y();
  if (delta != 0) onSteps_(delta > 0 ? 1 : -1);
  return true;
}
