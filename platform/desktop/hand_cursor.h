// The pointing-hand cursor of the link labels and the application-wide
// cursor that overrides every widget's own.
#pragma once

#include <QCursor>

// A 32 x 32 one-bit pointing hand whose hot spot is the fingertip (5, 0).
QCursor HandCursor();

// Shows the hand as the application-wide cursor while held; the cursor in
// place before comes back when it is released or destroyed.
class TAppHandCursor {
 public:
  TAppHandCursor() = default;
  ~TAppHandCursor() { Release(); }
  TAppHandCursor(const TAppHandCursor&) = delete;
  TAppHandCursor& operator=(const TAppHandCursor&) = delete;

  void Hold();
  void Release();
  bool IsHeld() const { return held_; }

 private:
  bool held_ = false;
};
