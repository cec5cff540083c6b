// Test entry point: the offscreen platform (unless one is chosen) and a settings folder of
// this run's own and a private runtime folder of its own, all set before the application object
// reads them.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#define VEXA_OFFSCREEN_TEST_MAIN(TestClass)                                                      \
  int main(int argc, char** argv) {                                                              \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QTemporaryDir configHome;                                                                    \
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());                                 \
    QTemporaryDir runtimeHome; /* the single-instance guard's own folder */                      \
    qputenv("XDG_RUNTIME_DIR", runtimeHome.path().toLocal8Bit());                                \
    QApplication app(argc, argv);                                                                \
    app.setAttribute(Qt::AA_Use96Dpi, true);                                                     \
    TestClass test;                                                                              \
    QTEST_SET_MAIN_SOURCE_PATH                                                                   \
    return QTest::qExec(&test, argc, argv);                                                      \
  }
