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
  tb::TTempDir dir;
  return tooltest::RunTool(dir, args);
}

TEST(ToolMain, VersionPrintsNameAndVersionOnly) {
  const TRun r = RunTool({"--version"});
  EXPECT_EQ(r.exitCode, 0);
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
    const std::string shown = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(r.exitCode, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(r.err.rfind(c.errBegins, 0), 0u) << shown << ": " << r.err;
  }
}

}  // namespace
