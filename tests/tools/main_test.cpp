// vexa-table without a command of its own: --version, --help, bad usage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "tools/tool_run.h"

namespace {

using tooltest::TRun;

// Runs vexa-table with args in a folder of its own.
TRun RunTool(const std::vector<std::string>& args) {
  // The folder serves a single call. A test that needs files of its own makes a folder first and
  // calls tooltest::RunTool with it.
  tb::TTempDir dir;
  return tooltest::RunTool(dir, args);
}

TEST(ToolMain, VersionPrintsNameAndVersionOnly) {
  const TRun r = RunTool({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  // regex_match has to cover the whole output: "vexa-table 1.4" with its newline passes, while a
  // third number or a further line fails.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("vexa-table [0-9]+\\.[0-9]+\n"))) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(ToolMain, HelpListsEveryCommandAndTheExitCodes) {
  for (const std::string help : {"--help", "-h", "help"}) {
    const TRun r = RunTool({help});
    EXPECT_EQ(r.exitCode, 0) << help;
    EXPECT_EQ(r.err, "") << help;
    for (const char* command : {"info", "dump", "locate", "mkdict"})
      EXPECT_NE(r.out.find(std::string("\n  ") + command + " "), std::string::npos)
          << help << ": " << command;
    EXPECT_NE(r.out.find("--version"), std::string::npos) << help;
    EXPECT_NE(r.out.find("Exit codes"), std::string::npos) << help;
  }
}

TEST(ToolMain, BadUsageExitsWithTwoAndUsageOnStderr) {
  // Running without arguments is an error with code 2, although help asked for by name gives 0.
  // "--versions" makes sure that a longer word is not accepted as "--version".
  const struct {
    std::vector<std::string> args;
    const char* errBegins;
  } cases[] = {
      {{}, "usage: vexa-table"},
      {{"frobnicate"}, "vexa-table: unknown command"},
      {{"--versions"}, "vexa-table: unknown command"},
  };
  for (const auto& c : cases) {
    const TRun r = RunTool(c.args);
    // front() must not be called on an empty vector, which is what the first case has.
    const std::string shown = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(r.exitCode, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(r.err.rfind(c.errBegins, 0), 0u) << shown << ": " << r.err;
  }
}

// Each command's errors: one line "vexa-table <command>: <what>" on stderr, nothing
// on stdout, and the exit code of its kind.
TEST(ToolMain, EveryErrorIsOneLineNamingTheCommand) {
  tb::TTempDir dir;
  // The table has a column but no records, so asking for record 7 is a valid request that finds
  // nothing.
  const std::string table = dir.Write("t.dbf", tb::TDbfBuilder().Field("A", 'C', 4).Build());
  const std::string junk = dir.Write("junk.dat", tb::Bytes("not a table at all"));
  const std::string csv = dir.Write("new.csv", tb::Bytes("A\nx\n"));
  const std::string missing = dir.PathOf("missing.dbf");
  // Code 2 stands for wrong arguments, 3 for a file that cannot be used and 1 for a record that is
  // not there. A case breaks one thing at a time: "append" on the junk file gets a readable CSV,
  // so the refusal must come from the table.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* what;  // the text after "vexa-table <command>: "
  } cases[] = {
      {{"info"}, 2, "FILE missing"},
      {{"info", missing}, 3, "Cannot open file"},
      {{"info", junk}, 3, "Unsupported file format: its first bytes match no known table format"},
      {{"dump", junk}, 3, "Unsupported file format: its first bytes match no known table format"},
      {{"dump", table, "--format", "xml"}, 2, "unknown format"},
      {{"locate", junk, "a"}, 3, "Unsupported file format"},
      {{"locate", table}, 2, "KEY missing"},
      {{"mkdict", "--out", dir.PathOf("d")}, 2, "no source"},
      {{"mkdict", "--en-ro", dir.PathOf("none.tsv"), "--out", dir.PathOf("d")}, 3, "cannot read"},
      {{"append", junk, "--from", csv}, 3, "Unsupported file format"},
      {{"append", table}, 2, "--from FILE.csv missing"},
      {{"set", table, "7", "A=x"}, 1, "record 7 not found"},
      {{"set", table, "x", "A=x"}, 2, "RECNO must be a record number"},
      {{"delete", junk, "1"}, 3, "Unsupported file format"},
  };
  for (const auto& c : cases) {
    // The cases share one folder because their arguments hold paths into it.
    const TRun r = tooltest::RunTool(dir, c.args);
    const std::string shown = c.args.front() + " " + c.what;
    EXPECT_EQ(r.exitCode, c.exitCode) << shown << ": " << r.err;
    EXPECT_EQ(r.out, "") << shown;
    const std::string head = "vexa-table " + c.args.front() + ": ";
    // Just the beginning is compared, so an entry may give a part of the message. An empty error
    // text fails here, which the next check would let through.
    EXPECT_EQ(r.err.rfind(head + c.what, 0), 0u) << shown << ": " << r.err;
    // The first newline is also the last character, so the message is a single finished line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << ": " << r.err;
  }
}

}  // namespace
