/*
 * Queues the window's Closed signal to the application's quit for the length of one loop run.
 */
#include "app/main_loop.h"

#include <QApplication>

#include "app/frm_dic_main.h"

int RunUntilClosed(TfrmDicMain& window) {
  const QMetaObject::Connection ends = QObject::connect(
      &window, &TfrmDicMain::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  const int code = QApplication::exec();
  QObject::disconnect(ends);
  return code;
}
