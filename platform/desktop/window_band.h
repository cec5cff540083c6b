// The stay-on-top band of top-level windows, behind an interface that tests
// can replace.
#pragma once

class QWidget;

class IWindowBand {
 public:
  virtual ~IWindowBand() = default;
  // Puts window above all normal windows (on) or back among them (off); the
  // window keeps its place and size and stays shown when it was.
  virtual void SetTopMost(QWidget* window, bool on) = 0;
};

// The desktop's band: Qt::WindowStaysOnTopHint on the window.
IWindowBand& DesktopWindowBand();
