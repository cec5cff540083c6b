// vexa-table without a command of its own: --version, --help, bad usage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/table_builder.h"

namespace {

const std::string kTool = std::string(VEXA_BIN_DIR) + "/vexa-table";

struct TRun {
  int exitCode = -1;
  std::string out, err;
};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

TRun RunTool(const std::vector<std::string>& args) {
  tb::TTempDir dir;
  std::string cmd = Quoted(kTool);
  for (const auto& a : args) cmd += " " + Quoted(a);
  const std::string out = dir.PathOf("stdout"), err = dir.PathOf("stderr");
  cmd += " >" + Quoted(out) + " 2>" + Quoted(err);
  TRun r;
  const int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto text = [](const std::string& p) {
    auto b = tb::ReadFile(p);
    return std::string(b.begin(), b.end());
  };
  r.out = text(out);
  r.err = text(err);
  return r;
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
