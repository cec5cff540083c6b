// Program start: the application object and its title, the main window, the event loop.
#include <QApplication>

#include "app/frm_dic_main.h"
#include "app/main_loop.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Zarvo"));
  QApplication::setApplicationName(QStringLiteral("Vexa Dictionary"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vexa Dictionary"));
  TfrmDicMain window;
  if (window.EndCode()) return *window.EndCode();  // ended during creation: nothing shown
  window.show();
  return RunUntilClosed(window);
}
