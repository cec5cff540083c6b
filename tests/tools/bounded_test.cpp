// Commands that stay bounded and truthful: a FIFO in place of a table or a
// companion file is refused at once, never waited on; append reads no more
// than the source limit from an endless device; a change that is on disk
// exits 0 even when its confirmation cannot be printed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "tools/sample_tables.h"
#include "tools/tool_run.h"

namespace {

using tb::TByteVec;
using tooltest::RunTool;
using tooltest::TRun;

class BoundedTool : public ::testing::Test {
 protected:
  // Runs the tool, stopped after 10 s (exit 124) should it block.
  TRun Run(const std::vector<std::string>& args, const std::string& prefix = "timeout 10") {
    return RunTool(dir, args, prefix);
  }
  std::string Fifo(const std::string& name) {
    const std::string path = dir.PathOf(name);
    std::filesystem::remove(path);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
  }
  tb::TTempDir dir;
};

TEST_F(BoundedTool, AFifoInPlaceOfATableIsRefusedAtOnce) {
  const std::string fifo = Fifo("t.db");
  const std::vector<std::vector<std::string>> commands = {
      {"info", fifo},
      {"dump", fifo},
      {"set", fifo, "1", "A=1"},
      {"delete", fifo, "1"},
      {"locate", fifo, "a"},
      {"append", fifo, "--from", dir.Write("in.csv", {'A', '\n'})},
  };
  for (const auto& args : commands) {
    const TRun r = Run(args);
    EXPECT_EQ(r.exitCode, 3) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << args[0] << ": " << r.err;
  }
}

TEST_F(BoundedTool, AFifoInPlaceOfACompanionIsNeverWaitedOn) {
  const std::string table = dir.Write("t.db", tooltest::SamplePx());
  for (const char* companion : {"t.dx", "t.MB", "t-fold.dat", "t-fold.dx"}) {
    Fifo(companion);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", table},
                                                 {"dump", table},
                                                 {"locate", table, "a"},
                                                 {"set", table, "2", "S=1"}}) {
      const TRun r = Run(args);
      EXPECT_NE(r.exitCode, 124) << companion << " " << args[0] << " blocked";
    }
    std::filesystem::remove(dir.PathOf(companion));
  }
}

TEST_F(BoundedTool, AppendFromAnEndlessDeviceStopsAtTheLimit) {
  const std::string table = dir.Write("t.dbf", tooltest::SampleDbf(true));
  const TByteVec before = tb::ReadFile(table);
  const TRun r = Run({"append", table, "--from", "/dev/zero"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err,
            "vexa-table append: /dev/zero: longer than 256 MiB, more than append reads at once; "
            "nothing appended\n");
  EXPECT_EQ(tb::ReadFile(table), before);
}

TEST_F(BoundedTool, AChangeOnDiskExitsZeroWhenItsConfirmationCannotBePrinted) {
  struct TCase {
    std::vector<std::string> args;
    const char* command;
  };
  const std::string csv = dir.Write("in.csv", {'N', 'A', 'M', 'E', '\n', 'x', '\n'});
  const std::string table = dir.PathOf("t.dbf");
  const TCase cases[] = {
      {{"set", table, "1", "NAME=Bob"}, "set"},
      {{"delete", table, "1"}, "delete"},
      {{"append", table, "--from", csv}, "append"},
  };
  for (const TCase& c : cases) {
    dir.Write("t.dbf", tooltest::SampleDbf(true));
    const TByteVec before = tb::ReadFile(table);
    std::string cmd = tooltest::Quoted(tooltest::kTool);
    for (const auto& a : c.args) cmd += " " + tooltest::Quoted(a);
    cmd += " >/dev/full 2>" + tooltest::Quoted(dir.PathOf("err"));
    const int status = std::system(("sh -c " + tooltest::Quoted(cmd)).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.command;
    EXPECT_NE(tb::ReadFile(table), before) << c.command;
    EXPECT_EQ(tooltest::TextOf(dir.PathOf("err")),
              "vexa-table " + std::string(c.command) +
                  ": warning: the change is on disk, but its confirmation could not be printed "
                  "(No space left on device)\n")
        << c.command;
  }
}

}  // namespace
