// vexa-table info, run as a program over tables of every family.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "engine/tbl.h"
#include "interop.h"
#include "tools/tool_run.h"

namespace {

using tooltest::kTool;
using tooltest::Quoted;
using tooltest::TRun;

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// temporary directory and names such as t.dbf cannot clash. A test writes table bytes there, runs
// the program on them through Run, and checks the exit code and the two captured output texts.
class InfoTool : public ::testing::Test {
 protected:
  TRun Run(const std::vector<std::string>& args) { return tooltest::RunTool(dir, args); }
  tb::TTempDir dir;
};

// The whitespace-separated words of each output line.
std::vector<std::vector<std::string>> Words(const std::string& text) {
  // Starts with one empty line so that back() is valid before the first newline. Text ending in a
  // newline therefore gives one more, empty, line at the end.
  std::vector<std::vector<std::string>> lines(1);
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\n') {
      // A run of spaces adds no empty words, so column padding does not matter. A word is stored
      // only when a space or newline follows it; a last word without either is dropped.
      if (!word.empty()) lines.back().push_back(word);
      word.clear();
      if (c == '\n') lines.emplace_back();
    } else {
      word += c;
    }
  }
  return lines;
}

// The whole line must match word for word: a missing, extra or reordered column makes it fail,
// while a change of alignment does not.
bool HasLine(const std::string& text, const std::vector<std::string>& words) {
  for (const auto& line : Words(text))
    if (line == words) return true;
  return false;
}

TEST_F(InfoTool, DBaseHeaderAndFields) {
  auto path = dir.Write("p.dbf", tb::TDbfBuilder()
                                     .Field("NAME", 'C', 20)
                                     .Field("AGE", 'N', 3)
                                     .Field("BORN", 'D', 8)
                                     .Record({"Ana", "31", "19950102"})
                                     .Build());
  TRun r = Run({"info", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.err.empty());
  EXPECT_NE(r.out.find("format: dBASE3\n"), std::string::npos) << r.out;
  // One deletion flag byte and the widths 20 + 3 + 8 make 32.
  EXPECT_NE(r.out.find("record size: 32\n"), std::string::npos);
  EXPECT_NE(r.out.find("record count: 1\n"), std::string::npos);
  // The header is 32 bytes, then three field descriptors of 32 bytes and one terminator byte: 32 +
  // 96 + 1 = 129.
  EXPECT_NE(r.out.find("data start: 129\n"), std::string::npos);
  EXPECT_NE(r.out.find("block size: 32768\n"), std::string::npos);
  EXPECT_NE(r.out.find("first block: 1\n"), std::string::npos);
  // Only the label is checked here, not the value.
  EXPECT_NE(r.out.find("last block: "), std::string::npos);
  EXPECT_NE(r.out.find("fields: 3\n"), std::string::npos);
  EXPECT_TRUE(HasLine(r.out, {"1", "NAME", "ftString", "20", "0", "0", "20"})) << r.out;
  // After the type come the width in the file, a zero, the offset and the decoded size. Offsets
  // add up the file widths without the deletion flag: AGE starts at 20 and BORN at 20 + 3 = 23.
  // The last number differs from the file width where the value is converted: 3 digits become an
  // 8-byte float, an 8-character date becomes 4 bytes.
  EXPECT_TRUE(HasLine(r.out, {"2", "AGE", "ftFloat", "3", "0", "20", "8"})) << r.out;
  EXPECT_TRUE(HasLine(r.out, {"3", "BORN", "ftDate", "8", "0", "23", "4"})) << r.out;
}

TEST_F(InfoTool, RefusalSaysWhy) {
  // A header length of 65 has room for one descriptor only: 32 + 32 + 1. The second one takes
  // bytes 64 to 95, so it ends at 96, the number the message must give.
  const std::string path = dir.Write(
      "bad.dbf", tb::TDbfBuilder().Field("A", 'C', 4).Field("B", 'C', 4).HeaderLength(65).Build());
  TRun r = Run({"info", path});
  EXPECT_EQ(r.exitCode, 3);
  // Compared whole, not searched, so that the reason and its numbers stay part of what the program
  // promises.
  EXPECT_EQ(r.err,
            "vexa-table info: Invalid file: dBASE: field descriptor 2 ends at byte 96, past the "
            "stated header length 65\n");
}

TEST_F(InfoTool, ParadoxInteropFile) {
  // The sample file is optional; without it the test is skipped and does not fail.
  SKIP_WITHOUT_INTEROP("paradox/db_CUSTOMER.DB");
  const std::string path = InteropPath("paradox/db_CUSTOMER.DB");
  TRun r = Run({"info", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("format: PARADOX7\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("record size: 394\n"), std::string::npos);
  EXPECT_NE(r.out.find("record count: 20\n"), std::string::npos);
  EXPECT_NE(r.out.find("data start: 2048\n"), std::string::npos);
  EXPECT_NE(r.out.find("block size: 2048\n"), std::string::npos);
  EXPECT_NE(r.out.find("first block: 1\n"), std::string::npos);
  EXPECT_NE(r.out.find("last block: 4\n"), std::string::npos);
  EXPECT_TRUE(HasLine(r.out, {"1", "CustNo", "ftAutoInc", "4", "0", "0", "4"})) << r.out;
  // The last column closes the record: offset 390 + 4 bytes = 394, the record size checked above.
  EXPECT_TRUE(HasLine(r.out, {"10", "DateEntered", "ftDate", "4", "0", "390", "4"})) << r.out;
  EXPECT_NE(r.out.find("\nmemo file: db_CUSTOMER.MB (Paradox memo file, block size 4096)\n"),
            std::string::npos)
      << r.out;
}

TEST_F(InfoTool, MemoFileOfADBaseTable) {
  tb::TDbfBuilder b(0x8B);
  b.Field("NOTE", 'M', 10);
  const std::string table = dir.Write("t.dbf", b.Build());
  TRun r = Run({"info", table});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // With no memo file on disk, info still names the one it looked for and marks it as absent; the
  // table itself is accepted.
  EXPECT_NE(r.out.find("\nmemo file: t.DBT (none)\n"), std::string::npos)
      << r.out;
  tb::TByteImage m;
  // The block size goes at byte 20 of the memo header. 1024 is what the second run must print,
  // which shows that the value is read from the file.
  m.Put16(20, 1024);
  m.Reserve(1024);
  // The extension is in mixed case on purpose: the file must be found although it differs from
  // t.DBT, and the line must show the name as it is on disk.
  dir.Write("t.Dbt", m.bytes);
  r = Run({"info", table});
  EXPECT_NE(r.out.find("\nmemo file: t.Dbt (dBASE IV memo file, block size 1024)\n"),
            std::string::npos)
      << r.out;
}

TEST_F(InfoTool, ClarionAndEjmTables) {
  auto clarion = dir.Write("c.dat", tb::TClarionBuilder()
                                        .Field(tb::clString, "CUS:NAME", 20)
                                        .Field(tb::clLong, "CUS:INVDATE", 4)
                                        .Record(tb::Padded("x", 24))
                                        .Build());
  TRun r = Run({"info", clarion});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("format: CLARION2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("data start: 139\n"), std::string::npos) << r.out;
  // The column is declared as a long named CUS:INVDATE. It is expected without the prefix and as a
  // date, at offset 20, right after the string.
  EXPECT_TRUE(HasLine(r.out, {"2", "INVDATE", "ftDate", "4", "0", "20", "4"})) << r.out;

  // The file name has no extension, so the format has to be recognised from the content.
  auto ejm = dir.Write(
      "e", tb::TEjmBuilder().Field("WORD", ftString, 30).Field("N", ftInteger, 4).Build());
  r = Run({"info", ejm});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("format: EJM\n"), std::string::npos) << r.out;
  EXPECT_TRUE(HasLine(r.out, {"2", "N", "ftInteger", "4", "0", "30", "4"})) << r.out;
}

TEST_F(InfoTool, RefusedFilesExitWithTheEngineMessage) {
  struct TCase {
    std::string path, message;
  };
  // Each entry pairs a file with part of the message expected for it. The last path is never
  // written, which gives the case of a file that cannot be opened.
  const std::vector<TCase> cases = {
      {dir.Write("text.txt", tb::Bytes("just some text\n")), "Unsupported file format"},
      {dir.Write("empty", {}), "Unsupported file format"},
      {dir.Write("zero.dbf", tb::TDbfBuilder().Field("A", 'C', 2).RecordSize(0).Build()),
       "Invalid file"},
      {dir.PathOf("absent.db"), "Cannot open file"},
  };
  for (const auto& c : cases) {
    TRun r = Run({"info", c.path});
    EXPECT_EQ(r.exitCode, 3) << c.path;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A refused file must leave standard output empty, so a caller reading it never takes part of
    // a report for a result.
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  const std::string dBase2 = InteropPath("dbase/dbase_02.dbf");
  // A plain condition instead of a skip, because the cases above have already run and should
  // count.
  if (std::filesystem::exists(dBase2)) {
    TRun r = Run({"info", dBase2});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("Unsupported file format"), std::string::npos) << r.err;
  }
}

TEST_F(InfoTool, OutputThatCannotBeWrittenIsAFailure) {
  const std::string table =
      dir.Write("t.dbf", tb::TDbfBuilder().Field("A", 'C', 2).Record({"x"}).Build());
  const std::string err = dir.PathOf("stderr");
  // Every write to /dev/full fails for lack of space. The command goes through the shell, not Run,
  // because standard output has to be redirected there; the error text is kept in a file to be
  // read back.
  const int status = std::system(
      (Quoted(kTool) + " info " + Quoted(table) + " >/dev/full 2>" + Quoted(err)).c_str());
  // std::system returns a wait status, so the exit code can be taken from it only after a normal
  // exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  const auto text = tb::ReadFile(err);
  EXPECT_EQ(std::string(text.begin(), text.end()), "vexa-table info: Cannot write file\n");
}

TEST_F(InfoTool, HelpAndBadUsage) {
  TRun help = Run({"info", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: vexa-table info FILE"), std::string::npos) << help.out;

  const std::vector<std::vector<std::string>> bad = {
      {"info"}, {"info", "a", "b"}, {"info", "--bogus"}};
  for (const auto& args : bad) {
    TRun r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << args.size();
    // This check also guards the next one: for an empty text, find gives npos and size() - 1 wraps
    // round to the same value, so the comparison would hold.
    EXPECT_FALSE(r.err.empty());
    // The first newline is also the last character, hence exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

// ---- Companions -----------------------------------------------------------------

// The lines info prints for the companions of a table, by their labels.
std::string CompanionLine(const std::string& out, const std::string& label) {
  // The leading newline ties the label to the start of a line, so "side index" does not match
  // inside "folded side index". The result runs from at + 1 up to the next newline, or is empty
  // when the label is not there.
  const size_t at = out.find("\n" + label + ": ");
  return at == std::string::npos ? "" : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

TEST_F(InfoTool, ALineForEveryCompanion) {
  const std::string source = dir.Write("en.tsv", tb::TByteVec{'c', 'a', 't', '\t', 'p', 'i', 's', 'i', 'c', 0xC4, 0x83, '\n'});
  ASSERT_EQ(Run({"mkdict", "--en-ro", source, "--out", dir.PathOf("d")}).exitCode, 0);
  TRun r = Run({"info", dir.PathOf("d/er.dat")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(CompanionLine(r.out, "side index"), "side index: er.dx");
  EXPECT_EQ(CompanionLine(r.out, "folded side index"), "folded side index: er-fold.dat, er-fold.dx");
  EXPECT_EQ(CompanionLine(r.out, "memo file"), "memo file: er.MB (Paradox memo file, block size 4096)");
  EXPECT_EQ(CompanionLine(r.out, "search index"), "search index: er.fts");
  // The folded side index table is a table too: its own companions are absent.
  r = Run({"info", dir.PathOf("d/er-fold.dat")});
  EXPECT_EQ(CompanionLine(r.out, "side index"), "side index: er-fold.dx");
  EXPECT_EQ(CompanionLine(r.out, "folded side index"),
            "folded side index: er-fold-fold.dat (none), er-fold-fold.dx (none)");
  EXPECT_EQ(CompanionLine(r.out, "memo file"), "");  // no memo column
}

// A dictionary table copied under a name with two dots, with the companions info
// names for it, finds in every lookup what the original finds.
TEST_F(InfoTool, ATwoDotNameWithTheCompanionsInfoNames) {
  // The rows are English then Romanian, and the test reads re.dat, whose headwords are the
  // Romanian words; several carry diacritics, so that exact and folded lookups differ.
  const std::string tsv = "cat\tpisică\ndog\tcâine\npen\tţarc\nfalcon\tşoim\n";
  const std::string source = dir.Write("en.tsv", tb::TByteVec(tsv.begin(), tsv.end()));
  ASSERT_EQ(Run({"mkdict", "--en-ro", source, "--out", dir.PathOf("d")}).exitCode, 0);
  std::filesystem::create_directory(dir.PathOf("copy"));
  const std::string original = dir.PathOf("d/re.dat"), copy = dir.PathOf("copy/my.v2.dat");
  std::filesystem::copy_file(original, copy);
  TRun r = Run({"info", copy});
  // Only the last extension is replaced: my.v2.dat leads to my.v2.dx, not my.dx. The table is
  // copied alone at first, so all three lines must end in "(none)".
  for (const char* line : {"side index: my.v2.dx (none)",
                           "folded side index: my.v2-fold.dat (none), my.v2-fold.dx (none)",
                           "memo file: my.v2.MB (none)"})
    EXPECT_NE(r.out.find("\n" + std::string(line) + "\n"), std::string::npos) << line << "\n" << r.out;
  for (const char* name : {"dx", "-fold.dat", "-fold.dx", "MB"}) {
    // A name starting with a dash is appended to the stem as it is, the others after a dot:
    // re-fold.dx becomes my.v2-fold.dx, re.MB becomes my.v2.MB.
    const std::string suffix = name[0] == '-' ? name : std::string(".") + name;
    std::filesystem::copy_file(dir.PathOf("d/re" + suffix), dir.PathOf("copy/my.v2" + suffix));
  }
  r = Run({"info", copy});
  // Only the search index, which nothing writes yet, is absent.
  EXPECT_EQ(r.out.find("(none)"), r.out.rfind("(none)")) << r.out;
  EXPECT_NE(r.out.find("\nsearch index: my.v2.fts (none)\n"), std::string::npos) << r.out;
  struct TLookup {
    const char* Key;
    std::vector<std::string> Options;
  } lookups[] = {{"pisică", {}}, {"pisica", {"--fold"}}, {"caine", {"--fold", "--article"}},
                 {"tarc", {"--fold"}}, {"pis", {"--article"}}, {"şoim", {"--no-index"}}};
  // The same key and options go to both tables, covering exact, folded, article and index-free
  // lookups.
  for (const TLookup& l : lookups) {
    std::vector<std::string> a{"locate", original, l.Key}, b{"locate", copy, l.Key};
    a.insert(a.end(), l.Options.begin(), l.Options.end());
    b.insert(b.end(), l.Options.begin(), l.Options.end());
    const TRun fromOriginal = Run(a), fromCopy = Run(b);
    // The original must succeed by itself; otherwise two equal failures would pass the comparisons
    // below.
    EXPECT_EQ(fromOriginal.exitCode, 0) << l.Key << ": " << fromOriginal.err;
    EXPECT_EQ(fromCopy.exitCode, fromOriginal.exitCode) << l.Key << ": " << fromCopy.err;
    EXPECT_EQ(fromCopy.out, fromOriginal.out) << l.Key;
  }
}

}  // namespace
