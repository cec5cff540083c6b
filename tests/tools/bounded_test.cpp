// Commands that stay bounded and truthful: a FIFO in place of a table or a
// companion file is refused at once, never waited on; append reads no more
// than the source limit from an endless device; a change that is on disk
// exits 0 even when its confirmation cannot be printed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/table_builder.h"
#include "tools/sample_tables.h"
#include "tools/tool_run.h"

namespace {

using tb::TByteVec;
using tooltest::RunTool;
using tooltest::TRun;

// Each test gets a fixture of its own and so a fresh temporary folder for its tables, FIFOs and
// outputs. Commands started through Run sit under timeout, which turns a blocked tool into exit
// code 124 instead of a hung test program. Two tests build their own shell line, as they need a
// redirected stdout or a background process.
class BoundedTool : public ::testing::Test {
 protected:
  // Runs the tool, stopped after 10 s (exit 124) should it block.
  TRun Run(const std::vector<std::string>& args, const std::string& prefix = "timeout 10") {
    // A prefix passed by the caller replaces the default one, so it has to bring its own timeout.
    return RunTool(dir, args, prefix);
  }
  std::string Fifo(const std::string& name) {
    const std::string path = dir.PathOf(name);
    // mkfifo fails when the name is taken, so a leftover file goes first; removing a missing one
    // is no error.
    std::filesystem::remove(path);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
  }
  tb::TTempDir dir;
};

TEST_F(BoundedTool, AFifoInPlaceOfATableIsRefusedAtOnce) {
  const std::string fifo = Fifo("t.db");
  // Opening a FIFO to read normally waits for a writer, and none ever comes here. The CSV given to
  // append is an ordinary file, so the table is the one thing left to refuse.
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
    // Exit 3 is the tool's own refusal; a tool that waited would show timeout's 124.
    EXPECT_EQ(r.exitCode, 3) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << args[0] << ": " << r.err;
  }
}

TEST_F(BoundedTool, AFifoInPlaceOfACompanionIsNeverWaitedOn) {
  const std::string table = dir.Write("t.db", tooltest::SamplePx());
  for (const char* companion : {"t.dx", "t.MB", "t-fold.dat", "t-fold.dx"}) {
    Fifo(companion);
    // The first list spells out its type because the loop cannot deduce an element type from bare
    // braces alone.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", table},
                                                 {"dump", table},
                                                 {"locate", table, "a"},
                                                 {"set", table, "2", "S=1"}}) {
      const TRun r = Run(args);
      // Any exit code but timeout's passes: the test fixes that the command ends, not whether it
      // succeeds without the companion.
      EXPECT_NE(r.exitCode, 124) << companion << " " << args[0] << " blocked";
    }
    // One companion is a FIFO at a time, so a failure points at the name in its message.
    std::filesystem::remove(dir.PathOf(companion));
  }
}

TEST_F(BoundedTool, AppendFromAnEndlessDeviceStopsAtTheLimit) {
  const std::string table = dir.Write("t.dbf", tooltest::SampleDbf(true));
  const TByteVec before = tb::ReadFile(table);
  // /dev/zero never reports an end of file, so reading has to stop by the tool's own limit.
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
    // The cases share one path and each changes the table, so each starts from a new copy.
    dir.Write("t.dbf", tooltest::SampleDbf(true));
    const TByteVec before = tb::ReadFile(table);
    std::string cmd = tooltest::Quoted(tooltest::kTool);
    for (const auto& a : c.args) cmd += " " + tooltest::Quoted(a);
    // /dev/full accepts the open but fails writes with "no space left". Just stdout goes there;
    // stderr goes to a file so that the warning can be read back.
    cmd += " >/dev/full 2>" + tooltest::Quoted(dir.PathOf("err"));
    const int status = std::system(("sh -c " + tooltest::Quoted(cmd)).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.command;
    // Exit 0 alone would not show that the change was made; the bytes must differ too.
    EXPECT_NE(tb::ReadFile(table), before) << c.command;
    EXPECT_EQ(tooltest::TextOf(dir.PathOf("err")),
              "vexa-table " + std::string(c.command) +
                  ": warning: the change is on disk, but its confirmation could not be printed "
                  "(No space left on device)\n")
        << c.command;
  }
}

TEST_F(BoundedTool, AnOutputNamingAnInputIsRefusedBeforeAnythingIsWritten) {
  const std::string text = "apple\tmar\npear\tpar\n";
  const std::string source = dir.Write("en.tsv", TByteVec(text.begin(), text.end()));
  // The link is another name for the source, so comparing path texts would miss that the two are
  // one file.
  std::filesystem::create_symlink(source, dir.PathOf("link.tsv"));
  const std::string table = dir.Write("t.db", tooltest::SamplePx());
  // It shares the table's base name, t, which is what makes it a file beside the input.
  const std::string side = dir.Write("t.dx", {1, 2, 3});
  const std::string out = dir.PathOf("out");
  struct TCase {
    std::vector<std::string> args;
    std::string err;
  };
  const TCase cases[] = {
      {{"mkdict", "--en-ro", source, "--out", out, "--skipped", source},
       "vexa-table mkdict: --skipped " + source + " is the input " + source +
           "; nothing was written\n"},
      {{"mkdict", "--en-ro", source, "--out", out, "--skipped", dir.PathOf("link.tsv")},
       "vexa-table mkdict: --skipped " + dir.PathOf("link.tsv") + " is the input " + source +
           "; nothing was written\n"},
      {{"dump", table, "--format", "sqlite", "--out", table},
       "vexa-table dump: --out " + table + " is the input " + table + "; nothing was written\n"},
      {{"dump", table, "--format", "sqlite", "--out", side},
       "vexa-table dump: --out " + side + " is " + side + ", beside the input " + table +
           "; nothing was written\n"},
  };
  for (const TCase& c : cases) {
    const TByteVec sourceBefore = tb::ReadFile(source), tableBefore = tb::ReadFile(table);
    const TRun r = Run(c.args);
    EXPECT_EQ(r.exitCode, 3) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(tb::ReadFile(source), sourceBefore);
    EXPECT_EQ(tb::ReadFile(table), tableBefore);
    EXPECT_EQ(tb::ReadFile(side), TByteVec({1, 2, 3}));
    // Refusal has to come before mkdict creates its output folder, not just before it fills it.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST_F(BoundedTool, ASkippedListThatCannotBeWrittenStopsMkdict) {
  // The 300-letter headword gives the skipped list a line to write; with nothing to write,
  // /dev/full would raise no error.
  const std::string text = "apple\tmar\n" + std::string(300, 'h') + "\tlung\n";
  const std::string source = dir.Write("en.tsv", TByteVec(text.begin(), text.end()));
  const TRun r =
      Run({"mkdict", "--en-ro", source, "--out", dir.PathOf("out"), "--skipped", "/dev/full"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err, "vexa-table mkdict: cannot write /dev/full (No space left on device); " +
                       dir.PathOf("out") + " left as it was\n");
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("out")));
}

// A table renamed into place by another program while set waits for its lock
// (the lock call held back a second by strace): set changes the file the path
// names at the end, never the one it replaced.
TEST_F(BoundedTool, AChangeGoesIntoTheFileThePathNamesAfterTheLock) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string table = dir.Write("t.db", tooltest::SamplePx());
  const std::string rc = dir.PathOf("rc");
  // The exit code is written to a .tmp file and then renamed, so once rc exists it is complete.
  // The closing & lets the shell return while set is still held at its lock.
  const std::string cmd =
      "(" + tooltest::UnderStrace("-e trace=flock -e inject=flock:delay_enter=1000000") + " " +
      tooltest::Quoted(tooltest::kTool) + " set " + tooltest::Quoted(table) +
      " 2 Name=Bob >/dev/null 2>" + tooltest::Quoted(dir.PathOf("err")) + "; echo $? >" +
      tooltest::Quoted(rc) + ".tmp; mv " + tooltest::Quoted(rc) + ".tmp " + tooltest::Quoted(rc) +
      ") &";
  ASSERT_EQ(std::system(("sh -c " + tooltest::Quoted(cmd)).c_str()), 0);
  // Another writer's whole new table takes the path while set waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string fresh = dir.Write("fresh.db", tooltest::SamplePx());
  // The rename must fall inside the delay. If set reaches the lock after 100 ms, it is held until
  // about 1100 ms, and the swap at about 300 ms lands between. A file set already has open stays
  // the old one, although the path now names the new one.
  std::filesystem::rename(fresh, table);
  // Polls for at most 200 x 50 ms, about 10 seconds.
  for (int i = 0; i < 200 && !std::filesystem::exists(rc); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(std::filesystem::exists(rc)) << "set did not end";
  EXPECT_EQ(tooltest::TextOf(rc), "0\n") << tooltest::TextOf(dir.PathOf("err"));
  const TRun dump = Run({"dump", table});
  // The dump opens the path afresh and so reads the renamed file; a change made to the replaced
  // one would not show.
  EXPECT_NE(dump.out.find("\r\nBob,"), std::string::npos) << dump.out;
}

// A FIFO no program writes to is given up after a bounded time, with a message;
// one that is written and closed reads like a file.
TEST_F(BoundedTool, MkdictGivesUpAStalledSource) {
  const std::string fifo = Fifo("en.tsv");
  const std::string out = dir.PathOf("out");
  // The limit of 15 s exceeds the tool's own 10 s wait, so its message arrives before timeout
  // could end it.
  TRun r = Run({"mkdict", "--en-ro", fifo, "--out", out}, "timeout 15");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err, "vexa-table mkdict: " + fifo +
                       ": no data came for 10 seconds; reading stopped; " + out +
                       " left as it was\n");
  EXPECT_FALSE(std::filesystem::exists(out));
  // The background printf waits in its open until mkdict opens the reading end, then writes one
  // line and closes, which mkdict sees as end of file. timeout stands last so that it applies to
  // the tool.
  r = Run({"mkdict", "--en-ro", fifo, "--out", out},
          "(printf 'apple\\tmar\\n' >" + tooltest::Quoted(fifo) + " &); timeout 10");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Run({"locate", dir.PathOf("out/er.dat"), "apple"}).exitCode, 0);
}

// A source line that is not UTF-8 is left out and named with its line, never
// stored as it is nor reported as letters the code page lacks.
TEST_F(BoundedTool, MkdictNamesALineThatIsNotUtf8) {
  // E2 opens a three-byte UTF-8 sequence, but the r after it is no continuation byte. "bad", the
  // tab and "p" take five bytes, so the fault is reported at byte 6 and the quoted text stops
  // before it.
  const std::string text = "apple\tmar\nbad\tp\xE2r\xFF\npear\tpar\n";
  const std::string source = dir.Write("en.tsv", TByteVec(text.begin(), text.end()));
  const TRun r = Run({"mkdict", "--en-ro", source, "--out", dir.PathOf("out"), "--skipped",
                      dir.PathOf("skipped.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("line not valid UTF-8, left out: 1"), std::string::npos) << r.out;
  EXPECT_EQ(tooltest::TextOf(dir.PathOf("skipped.txt")),
            "line not valid UTF-8, left out\ten.tsv line 2, byte 6: \"bad\tp\"\n");
  EXPECT_EQ(Run({"locate", dir.PathOf("out/er.dat"), "bad"}).exitCode, 1);
  // The line after the bad one is still read and stored.
  EXPECT_EQ(Run({"locate", dir.PathOf("out/er.dat"), "pear"}).exitCode, 0);
}

}  // namespace
