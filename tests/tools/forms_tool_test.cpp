// vexa-table locate --forms over the FreeDict tables: the rule that found the record and
// the record; exit 1 with the suggestions on stderr; without the hunspell dictionaries
// the exact and folded steps alone. Skipped when FreeDict or hunspell is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "freedict_tables.h"
#include "tools/tool_run.h"

namespace {

// Looks words up through the --forms option and compares the exit code, the first output line and
// the error text. Most tests go through Locate, which can also point the tool at a folder without
// dictionaries. SetUp fetches the shared tables and skips the test when there are none, so a test
// body can use dir_ freely. The tests that expect a stemmed match or suggestions also skip unless
// all four hunspell files are found.
bool HaveHunspell() {
  for (const char* file : {"ro_RO.aff", "ro_RO.dic", "en_US.aff", "en_US.dic"})
    if (!std::filesystem::exists(std::string("/usr/share/hunspell/") + file)) return false;
  return true;
}

class FormsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreeDictTables();
    if (!dir_) GTEST_SKIP() << "needs " << kFreeDictEngRom << " (dict-freedict-eng-rom)";
  }
  // locate --forms with the platform's hunspell folder, or an empty one.
  tooltest::TRun Locate(const std::string& table, const std::string& key, bool hunspell = true) {
    // No test creates the folder "none", so the tool finds no dictionaries there. With an empty
    // prefix it keeps its own default.
    const std::string prefix = hunspell ? "" : "VEXA_HUNSPELL_DIR=" + scratch.PathOf("none");
    return tooltest::RunTool(scratch, {"locate", dir_->PathOf(table), key, "--forms"}, prefix);
  }
  // Without a newline, find gives npos and substr returns the whole text.
  static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
  const tb::TTempDir* dir_ = nullptr;
  tb::TTempDir scratch;
};

TEST_F(FormsTool, PrintsTheRuleThenTheRecord) {
  if (!HaveHunspell()) GTEST_SKIP() << "needs hunspell-ro and hunspell-en-us";
  // The keys vary the spelling of one word: comma-below ș and capitals are reported in the rule as
  // lower-case cedilla ş, while a key typed without the mark keeps its plain s on the left of the
  // arrow.
  const struct {
    const char* Table;
    const char* Key;
    const char* Rule;
    const char* Headword;  // in the record printed
  } cases[] = {
      {"re.dat", "fişier", "exact", "fişier"},
      {"re.dat", "fisier", "folded", "fişier"},
      {"re.dat", "fişierele", "fişierele → fişier", "fişier"},
      {"re.dat", "fișierele", "fişierele → fişier", "fişier"},
      {"re.dat", "fisierele", "fisierele → fişier", "fişier"},
      {"re.dat", "FIȘIERELE", "fişierele → fişier", "fişier"},
      {"re.dat", "erorile", "erorile → eroare", "eroare"},
      {"re.dat", "deschisă", "deschisă → deschis", "deschis"},
      {"re.dat", "salvez", "salvez → a salva", "a salva"},
      {"er.dat", "copies", "copies → copy", "copy"},
      {"er.dat", "windows", "windows → window", "window"},
      {"er.dat", "deleted", "deleted → delete", "delete"},
  };
  for (const auto& c : cases) {
    const tooltest::TRun r = Locate(c.Table, c.Key);
    EXPECT_EQ(r.exitCode, 0) << c.Key << ": " << r.err;
    EXPECT_EQ(FirstLine(r.out), c.Rule) << c.Key;
    // The quotes on both sides demand a complete JSON value, so a longer word that merely starts
    // with the headword does not match.
    EXPECT_NE(r.out.find(std::string("\": \"") + c.Headword + "\""), std::string::npos)
        << c.Key << ": " << r.out;
  }
}

TEST_F(FormsTool, NothingFoundExitsOneWithSuggestions) {
  if (!HaveHunspell()) GTEST_SKIP() << "needs hunspell-ro and hunspell-en-us";
  const tooltest::TRun slip = Locate("re.dat", "fereastrs");
  EXPECT_EQ(slip.exitCode, 1);
  EXPECT_EQ(slip.out, "");
  // rfind from position 0 is a prefix test; more suggestions may follow the first.
  EXPECT_EQ(slip.err.rfind("not found\ndid you mean: fereastră", 0), 0u) << slip.err;
  const tooltest::TRun stemNotHeadword = Locate("re.dat", "caselor");
  EXPECT_EQ(stemNotHeadword.exitCode, 1);
  EXPECT_EQ(FirstLine(stemNotHeadword.err), "not found");
}

TEST_F(FormsTool, WithoutHunspellExactAndFoldedOnly) {
  const tooltest::TRun folded = Locate("re.dat", "fisier", false);
  EXPECT_EQ(folded.exitCode, 0);
  EXPECT_EQ(FirstLine(folded.out), "folded");
  // The dictionaries resolve this same key in the first test.
  const tooltest::TRun form = Locate("re.dat", "fisierele", false);
  EXPECT_EQ(form.exitCode, 1);
  EXPECT_EQ(FirstLine(form.err), "not found");
}

TEST_F(FormsTool, WithoutFormsTheOutputIsAsBefore) {
  const tooltest::TRun r =
      tooltest::RunTool(scratch, {"locate", dir_->PathOf("re.dat"), "fişier"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.rfind("{\"recno\": ", 0), 0u) << r.out;
}

}  // namespace
