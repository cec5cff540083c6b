/*
 * Keeps one replaceable report function for the process and sends exception messages to it, or to
 * a message box while none is set.
 */
#include "platform/ui/exception_report.h"

#include <QApplication>
#include <QMessageBox>

namespace {

std::function<void(const QString&)>& Report() {
  static std::function<void(const QString&)> report;
  return report;
}

void ShowMessageBox(const QString& message) {
  QMessageBox::critical(QApplication::activeWindow(), QGuiApplication::applicationDisplayName(),
                        message);
}

}  // namespace

void HandleException(const std::exception& error) {
  const QString message = QString::fromLocal8Bit(error.what());
  if (Report()) Report()(message);
  else ShowMessageBox(message);
}

void SetExceptionReport(std::function<void(const QString&)> report) {
  // An empty function tests false in HandleException, which brings the message box back.
  Report() = std::move(report);
}
