// Opening a target (web address, mail address, file) with the desktop's
// default handler, behind an interface that tests can replace.
#pragma once

#include <QString>

class IShellOpen {
 public:
  virtual ~IShellOpen() = default;
  // Starts the default action for target; false when no program could take it (the
  // caller tells the user).
  virtual bool Open(const QString& target) = 0;
};

// The shell in use: the desktop's handler unless a TScopedShell replaced it.
IShellOpen& CurrentShell();

// Puts shell in place of the current one for the lifetime of this object.
class TScopedShell {
 public:
  explicit TScopedShell(IShellOpen& shell);
  ~TScopedShell();
  TScopedShell(const TScopedShell&) = delete;
  TScopedShell& operator=(const TScopedShell&) = delete;

 private:
  IShellOpen* previous_;
};
