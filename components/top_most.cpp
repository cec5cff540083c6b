/*
 * Sends the on-top flag to the window band at construction and on each change, while the window
 * lives; a band passed in must outlive this object.
 */
#include "components/top_most.h"

#include <QWidget>

#include "platform/desktop/window_band.h"

TTopMost::TTopMost(QWidget* owner, IWindowBand* band)
    : QObject(owner),
      FWindow(owner ? owner->window() : nullptr),
      FBand(band ? *band : DesktopWindowBand()) {
  ApplyTopMost();
}

void TTopMost::SetTopMost(bool value) {
  if (value == FTopMost) return;
  FTopMost = value;
  ApplyTopMost();
}

void TTopMost::ApplyTopMost() {
  if (FWindow) FBand.SetTopMost(FWindow, FTopMost);
}
