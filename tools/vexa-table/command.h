// Subcommands of vexa-table register themselves here; main dispatches by name.
// Exit codes: 0 success, 1 not found (locate; set and delete: no record RECNO),
// 2 bad usage, 3 a file the engine refuses, a value that does not fit, or output
// or a table write that fails, 4 (dump) every record written but some memo
// contents left blank because the memo file is missing or damaged.
#pragma once

#include <string>
#include <vector>

using TCommandFn = int (*)(const std::vector<std::string>& args);

struct TCommandRegistrar {
  TCommandRegistrar(const char* name, const char* summary, TCommandFn fn);
};

constexpr int kExitOk = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRefused = 3;
constexpr int kExitMemoLacking = 4;

// Every error of the tool goes out through here, as one line on stderr:
// "vexa-table <cmd>: <what>" ("vexa-table: <what>" when cmd is empty).
// Answers exitCode.
int ReportError(const std::string& cmd, const std::string& what, int exitCode);

// ReportError with kExitUsage.
int UsageError(const std::string& cmd, const std::string& message);

// The text of an engine refusal: its message, then the detail when there is one
// ("Invalid file: <detail>").
std::string RefusalText(int code, const std::string& detail = {});

// Runs the subcommand name with args as main would; kExitUsage for an unknown name.
int RunCommand(const std::string& name, const std::vector<std::string>& args);

// Whether output would overwrite one of inputs or a companion beside it (the
// input's name up to the first '.' with .dx, .MB, .dict... after it): the same
// file, links followed. Answers what is wrong, naming both, or an empty string
// when output is free to write.
std::string OutputOverInput(const std::string& output, const std::vector<std::string>& inputs);

// Flushes stdout. Answers kExitOk when everything written has gone out; else
// prints "vexa-table <cmd>: Cannot write file" on stderr and returns kExitRefused.
int FinishOutput(const std::string& cmd);

// As FinishOutput for the confirmation of a change already on disk: a failure
// only prints a warning on stderr, and the answer is kExitOk, so that a script
// never repeats a change that was made.
int FinishConfirmation(const std::string& cmd);
