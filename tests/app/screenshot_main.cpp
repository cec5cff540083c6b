// Writes a picture of the dictionary window with a word looked up, drawn by the window
// itself on the offscreen platform:
//   vexa_screenshot TABLE_FOLDER OUTPUT.png WORD [en-ro]
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/frm_dic_main.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vexa_screenshot TABLE_FOLDER OUTPUT.png WORD [en-ro]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir configHome;  // the picture shows first-run settings
  qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
  QTemporaryDir runtimeHome;  // never hands over to a running dictionary
  qputenv("XDG_RUNTIME_DIR", runtimeHome.path().toLocal8Bit());
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vexa Dictionary"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vexa Dictionary"));
  const QString output = QString::fromLocal8Bit(argv[2]);
  TfrmDicMain window({QString::fromLocal8Bit(argv[1])});
  if (window.EndCode()) {
    std::fprintf(stderr, "vexa_screenshot: no table in %s\n", argv[1]);
    return 1;
  }
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  if (argc > 4 && QString::fromLocal8Bit(argv[4]) == QLatin1String("en-ro"))
    window.findChild<QRadioButton*>(QStringLiteral("rbER"))->setChecked(true);
  auto* box = window.findChild<QLineEdit*>(QStringLiteral("edCuvant"));
  box->setFocus();
  for (QChar c : QString::fromUtf8(argv[3]))
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
  QTest::qWait(50);
  if (!window.grab().save(output)) {
    std::fprintf(stderr, "vexa_screenshot: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
