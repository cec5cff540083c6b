// A shell that records the targets it is asked to open, in place of the
// desktop's while it lives.
#pragma once

#include <QStringList>

#include "platform/desktop/shell_open.h"

class TShellRecorder : public IShellOpen {
 public:
  TShellRecorder() : scope_(*this) {}
  QStringList opened;
  bool opens = true;  // false: as a desktop with no program for the target
  bool Open(const QString& target) override {
    opened << target;
    return opens;
  }

 private:
  TScopedShell scope_;
};
