/*
 * Clears just the minimised bit, so a maximised window comes back maximised.
 */
#include "platform/desktop/window_front.h"

#include <QWidget>

void BringToFront(QWidget& window) {
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}
