#include "platform/desktop/window_band.h"

#include <QWidget>
#include <QWindow>

namespace {

class TDesktopWindowBand final : public IWindowBand {
 public:
  void SetTopMost(QWidget* window, bool on) override {
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    QWindow* handle = window->windowHandle();
    if (!handle) {
      window->setWindowFlags(flags);  // not created yet: taken when shown
      return;
    }
    // Changing the flags of the existing window keeps it shown and in place.
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
    if (window->isVisible()) {
      window->raise();
      window->activateWindow();
    }
  }
};

}  // namespace

IWindowBand& DesktopWindowBand() {
  static TDesktopWindowBand band;
  return band;
}
