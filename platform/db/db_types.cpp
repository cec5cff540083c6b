/*
 * Turns key values into text, raises the framework's exception, and reports exceptions handed to
 * it through one handler shared by the whole program, or on stderr while none is installed.
 */
#include "platform/db/db_types.h"

#include <cstdio>
#include <utility>

std::string VarToStr(const TVariant& value) {
  struct {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      char text[64];
      // Fifteen significant digits hide binary rounding noise: 0.1 prints as 0.1, not
      // 0.10000000000000001.
      std::snprintf(text, sizeof text, "%.15g", v);
      return text;
    }
    std::string operator()(bool v) const { return v ? "True" : "False"; }
  } visitor;
  return std::visit(visitor, value);
}

void DatabaseError(const std::string& message, const std::string& name) {
  throw EDatabaseError(name.empty() ? message : name + ": " + message);
}

namespace {
// A local static is built on first use, so a handler can be installed even during the start-up of
// other static objects.
std::function<void(std::exception_ptr)>& ExceptionHandler() {
  static std::function<void(std::exception_ptr)> handler;
  return handler;
}
}  // namespace

void SetApplicationExceptionHandler(std::function<void(std::exception_ptr)> handler) {
  ExceptionHandler() = std::move(handler);
}

void ApplicationHandleException(std::exception_ptr error) {
  // Rethrowing a null exception pointer is undefined, so it is dropped here.
  if (!error) return;
  if (ExceptionHandler()) {
    ExceptionHandler()(error);
    return;
  }
  // An exception pointer can only be examined by throwing it again.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Unknown exception\n");
  }
}
