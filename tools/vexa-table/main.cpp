/*
 * Picks a command from a shared map by the first argument, hands its function the remaining
 * arguments and exits with the code it returns. TCommandRegistrar objects fill the map, so they
 * must be constructed before main looks a name up. The other functions serve the commands: error
 * lines on stderr, a check that an output is not one of the inputs, and a last flush of stdout.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/tbl.h"
#include "tools/vexa-table/command.h"


namespace {

struct TCommand {
  const char* summary;
  TCommandFn fn;
};

// Built on first call, so a registrar constructed during static initialization finds the map ready
// whatever order the source files are initialized in.
std::map<std::string, TCommand>& Commands() {
  static std::map<std::string, TCommand> commands;
  return commands;
}

void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: vexa-table COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& [name, cmd] : Commands())
    std::fprintf(out, "  %-8s %s\n", name.c_str(), cmd.summary);
  std::fprintf(out,
               "\nvexa-table COMMAND --help describes one command; vexa-table --version\n"
               "prints the version. Exit codes: 0 done, 1 not found, 2 bad usage, 3 a file\n"
               "the engine refuses or output that cannot be written.\n");
}

}  // namespace

// A name registered twice keeps the later entry.
TCommandRegistrar::TCommandRegistrar(const char* name, const char* summary, TCommandFn fn) {
  Commands()[name] = TCommand{summary, fn};
}

int ReportError(const std::string& cmd, const std::string& what, int exitCode) {
  std::fprintf(stderr, "vexa-table%s%s: %s\n", cmd.empty() ? "" : " ", cmd.c_str(), what.c_str());
  return exitCode;
}

int UsageError(const std::string& cmd, const std::string& message) {
  return ReportError(cmd, message, kExitUsage);
}

std::string RefusalText(int code, const std::string& detail) {
  std::string text = TblResultMessage(static_cast<TResult>(code));
  return detail.empty() ? text : text + ": " + detail;
}

int RunCommand(const std::string& name, const std::vector<std::string>& args) {
  auto it = Commands().find(name);
  if (it == Commands().end()) return ReportError("", "unknown command \"" + name + "\"", kExitUsage);
  return it->second.fn(args);
}

namespace {

// What may lie beside a table or a dictionary source under its name up to the first '.'.
constexpr const char* kCompanionEndings[] = {
    ".dict", ".dict.dz", ".idx", ".idx.gz", ".syn", ".dx",       ".DX",
    ".MB",   ".mb",      ".dbt", ".DBT",    ".fpt", ".FPT",      ".cdx",
    ".CDX",  ".mdx",     ".MDX", ".px",     ".PX",  "-fold.dat", "-fold.dx",
};

}  // namespace

// Compares the files themselves, not the spelling of their paths, so a link to an input is caught
// too. An output that does not exist yet only sets error and counts as no match.
std::string OutputOverInput(const std::string& output, const std::vector<std::string>& inputs) {
  std::error_code error;
  for (const std::string& input : inputs) {
    if (std::filesystem::equivalent(output, input, error)) return output + " is the input " + input;
    // The dot is sought after the last slash, so one in a directory name cuts nothing:
    // "a.b/er.dat" gives slash 4 and stem "a.b/er", and "a.b/er.dx" is among the names tried.
    // Without a dot the whole input is the stem.
    const size_t slash = input.rfind('/') == std::string::npos ? 0 : input.rfind('/') + 1;
    const std::string stem = input.substr(0, input.find('.', slash));
    for (const char* ending : kCompanionEndings)
      if (std::filesystem::equivalent(output, stem + ending, error))
        return output + " is " + stem + ending + ", beside the input " + input;
  }
  return "";
}

int FinishOutput(const std::string& cmd) {
  // The flush brings out errors of text still buffered; ferror remembers a write that failed
  // earlier.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitOk;
  return ReportError(cmd, TblResultMessage(tblCannotWrite), kExitRefused);
}

int FinishConfirmation(const std::string& cmd) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitOk;
  const std::string why = errno ? std::string(" (") + std::strerror(errno) + ")" : "";
  std::fprintf(stderr,
               "vexa-table %s: warning: the change is on disk, but its confirmation could not be "
               "printed%s\n",
               cmd.c_str(), why.c_str());
  // Still success: a failure code would tell a calling script that the change was not made.
  return kExitOk;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (name == "--version") {
    std::printf("vexa-table %s\n", VEXA_VERSION);
    return kExitOk;
  }
  auto it = Commands().find(name);
  if (it == Commands().end()) {
    return ReportError("", "unknown command \"" + name + "\"", kExitUsage);
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  // Memory running out is a refusal like any other, never an abort: what the
  // command was writing is left as its own failure paths leave it.
  try {
    return it->second.fn(args);
  } catch (const std::bad_alloc&) {
    // Printed directly, because ReportError takes std::string arguments, whose construction could
    // need memory again.
    std::fprintf(stderr, "vexa-table %s: out of memory; nothing more was done\n", name.c_str());
    return kExitRefused;
  }
}
