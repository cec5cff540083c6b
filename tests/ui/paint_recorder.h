// Collects every region a widget is asked to paint, from its creation on.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

class TPaintRecorder : public QObject {
 public:
  explicit TPaintRecorder(QWidget* widget) { widget->installEventFilter(this); }

  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};
