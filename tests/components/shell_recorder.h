// A shell that records the targets it is asked to open, in place of the
// desktop's while it lives.
#pragma once

#include <QStringList>

#include "platform/desktop/shell_open.h"

class TShellRecorder : public IShellOpen {
 public:
  TShellRecorder() : scope_(*this) {}
  QStringList opened;
  void Open(const QString& target) override { opened << target; }

 private:
  TScopedShell scope_;
};
