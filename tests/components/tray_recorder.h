// A notification area that records what is done to its icon, for tests.
#pragma once

#include <QStringList>

#include "platform/desktop/tray_icon.h"

class TTrayRecorder : public ITrayIcon {
 public:
  bool available = true;
  bool shown = false;
  QString tip;
  QStringList calls;              // "add", "tip", "remove", "popup", in order
  QStringList* mirror = nullptr;  // gets the calls too, may outlive the recorder
  QMenu* poppedMenu = nullptr;
  QPoint poppedAt;
  QPoint cursor{120, 7};

  bool Available() const override { return available; }
  void Add(const QIcon& icon, const QString& text) override {
    Record("add");
    shown = !icon.isNull();
    tip = text;
  }
  void SetTip(const QString& text) override {
    Record("tip");
    tip = text;
  }
  void Remove() override {
    Record("remove");
    shown = false;
  }
  QPoint CursorPos() const override { return cursor; }
  void Popup(QMenu& menu, const QPoint& at) override {
    Record("popup");
    poppedMenu = &menu;
    poppedAt = at;
  }
  void Click(TTrayClick click) { OnClick(click); }

 private:
  void Record(const QString& call) {
    calls << call;
    if (mirror) *mirror << call;
  }
};
