// The application's default error report: the message of an exception that a handler
// did not catch is shown, and the program goes on.
#pragma once

#include <QString>
#include <exception>
#include <functional>

// Shows the message through the current report (a message box unless replaced).
void HandleException(const std::exception& error);
// Replaces the report (tests record instead of showing a modal box); empty restores it.
void SetExceptionReport(std::function<void(const QString& message)> report);

// Runs action; an exception it raises goes to the report instead of the event loop.
template <typename Action>
void RunReportingExceptions(Action&& action) {
  try {
    action();
  } catch (const std::exception& error) {
    HandleException(error);
  }
}
