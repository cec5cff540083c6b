// Keeps its owner window above all normal windows (TopMost true, the
// default) or among them.
#pragma once

#include <QObject>
#include <QPointer>

class IWindowBand;
class QWidget;

class TTopMost : public QObject {
  Q_OBJECT

 public:
  // Applies the default (on top) to owner at once. band: the desktop's when null.
  explicit TTopMost(QWidget* owner, IWindowBand* band = nullptr);

  bool TopMost() const { return FTopMost; }
  // Applies a changed value at once; the value it already has changes nothing.
  void SetTopMost(bool value);

 private:
  void ApplyTopMost();

  QPointer<QWidget> FWindow;
  IWindowBand& FBand;
  bool FTopMost = true;
};
