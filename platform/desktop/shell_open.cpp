/*
 * Hands targets to QDesktopServices through one replaceable static pointer; a scoped replacement
 * saves the pointer it finds and restores it, so nested ones must end in reverse order.
 */
#include "platform/desktop/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class TDesktopShell final : public IShellOpen {
 public:
  bool Open(const QString& target) override {
    return QDesktopServices::openUrl(QUrl::fromUserInput(target));
  }
};

IShellOpen*& Current() {
  static TDesktopShell desktop;
  static IShellOpen* current = &desktop;
  return current;
}

}  // namespace

IShellOpen& CurrentShell() { return *Current(); }

TScopedShell::TScopedShell(IShellOpen& shell) : previous_(Current()) { Current() = &shell; }

TScopedShell::~TScopedShell() { Current() = previous_; }
