// What a benchmark of the window sets up before its QApplication: the offscreen platform
// (unless another is asked for), and settings and single-instance folders of its own, so
// that it never reads or writes the user's settings and never hands over to a running
// instance. The folders go with the object.
#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

class TWindowBenchEnv {
 public:
  TWindowBenchEnv() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", configHome_.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtimeHome_.path().toLocal8Bit());
  }

 private:
  QTemporaryDir configHome_;
  QTemporaryDir runtimeHome_;
};
