// The folded side index: its writer (records read back through the engine), the
// files mkdict writes beside each direction, and vexa-table locate --fold.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/tbl.h"
#include "base/codepage/codepage.h"
#include "dictionary/fold_index.h"

namespace fs = std::filesystem;

namespace {

// Headwords are stored in windows-1250, so expected values written as UTF-8 here must be converted
// before they are compared with record bytes.
std::string Cp1250(const std::string& utf8) { return FromUtf8(utf8, "windows-1250"); }

// Owns a temporary folder and removes it with its contents at the end of the scope. Pass it by
// reference: the destructor of a copy would delete the folder while the original still uses it.
struct TScratch {
  fs::path Path;
  TScratch() {
    char tmpl[] = "/tmp/vexa-fold-XXXXXX";
    if (mkdtemp(tmpl)) Path = tmpl;
  }
  ~TScratch() {
    // The error_code form does not throw on a failed removal, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
};

using TPairs = std::vector<std::pair<std::string, std::string>>;

// (FOLDED, HEADWORD) of every record in storage order; widths of the two fields.
TPairs ReadFolded(const std::string& path, std::vector<int>* widths = nullptr) {
  // An empty result can mean an empty table, but also one that did not open or has fewer than two
  // fields. Tests that expect no records should check separately that the file exists.
  TPairs pairs;
  THandlePtr h;
  if (TblOpen(path, true, false, h) != tblOk || h->Fields.size() < 2) return pairs;
  if (widths) *widths = {h->Fields[0].FileWidth, h->Fields[1].FileWidth};
  // One buffer of a record's size, overwritten by each TblNext; the column lambda sees the current
  // record through its reference.
  std::string image(h->DataSize, '\0');
  TRecordInfo info;
  TblFirst(h.get());
  auto column = [&](const TFieldDesc& f) {
    std::string text = image.substr(f.Offset, f.FileWidth);
    // Values shorter than the field end at the first zero byte. A value that fills the field has
    // none, and substr with npos then keeps the full width.
    return text.substr(0, text.find('\0'));
  };
  while (TblNext(h.get(), reinterpret_cast<uint8_t*>(image.data()), &info) == tblOk)
    pairs.emplace_back(column(h->Fields[0]), column(h->Fields[1]));
  TblClose(h);
  return pairs;
}

TResult Write(const TScratch& dir, const std::vector<std::string>& headwords) {
  // The views point into headwords, which outlives the call; no text is copied here.
  std::vector<std::string_view> views(headwords.begin(), headwords.end());
  return WriteFoldedIndex(views, dir / "x-fold.dat", dir / "x-fold.dx", 0);
}

TEST(FoldedIndexWriter, OneRecordPerHeadwordInFoldedThenTableOrder) {
  TScratch dir;
  // Table order (ascending bytes), overflow records repeated, a zero byte ending one.
  const std::vector<std::string> headwords = {
      "Zurich",       Cp1250("Zürich"), "abac",
      "abac",         "mana",           Cp1250("mâna"),
      Cp1250("mâna"), Cp1250("măna"),   std::string("sb\0\0", 4),
      Cp1250("şa"),   Cp1250("şcoală")};
  ASSERT_EQ(Write(dir, headwords), tblOk);
  std::vector<int> widths;
  const TPairs pairs = ReadFolded(dir / "x-fold.dat", &widths);
  EXPECT_EQ(widths, (std::vector<int>{6, 6}));
  // Eleven headwords give nine records, because the neighbouring repeats of abac and mâna are
  // merged and the zero bytes behind sb are dropped. Zurich comes first in the list but last here,
  // as its folded form is zurich. Equal folded forms keep the table's order: mana, mâna, măna.
  // Both widths are 6, the length of the longest headword in bytes.
  EXPECT_EQ(pairs, (TPairs{{"abac", "abac"},
                           {"mana", "mana"},
                           {"mana", Cp1250("mâna")},
                           {"mana", Cp1250("măna")},
                           {"sa", Cp1250("şa")},
                           {"sb", "sb"},
                           {"scoala", Cp1250("şcoală")},
                           {"zurich", "Zurich"},
                           {"zurich", Cp1250("Zürich")}}));
  EXPECT_TRUE(fs::exists(dir / "x-fold.dx"));
}

TEST(FoldedIndexWriter, EmptyListGivesAnEmptyTable) {
  TScratch dir;
  ASSERT_EQ(Write(dir, {}), tblOk);
  EXPECT_TRUE(ReadFolded(dir / "x-fold.dat").empty());
  // ReadFolded also returns nothing when the table cannot be opened, so the file itself is
  // checked.
  EXPECT_TRUE(fs::exists(dir / "x-fold.dat"));
}

TEST(FoldedIndexWriter, HeadwordLongerThanAnAlphaFieldIsRefused) {
  TScratch dir;
  // 255 bytes is the most an alpha field holds. The refusal must come before either file is
  // created, and the same folder then accepts a headword of exactly 255.
  EXPECT_EQ(Write(dir, {"a", std::string(256, 'b')}), tblInvalidFieldDesc);
  EXPECT_FALSE(fs::exists(dir / "x-fold.dat"));
  EXPECT_FALSE(fs::exists(dir / "x-fold.dx"));
  EXPECT_EQ(Write(dir, {"a", std::string(255, 'b')}), tblOk);
}

// Two columns of 255 bytes: 8 records a 4 KB block, 32,767 blocks. One headword more than
// that is left out by mkdict (the direction keeps its exact lookup) rather than failing
// the whole build at the writer's block limit.
TEST(FoldedIndexWriter, FitsUpToTheRecordsTheFormatsBlocksHold) {
  constexpr size_t kCapacity = 8 * 32767;
  std::vector<std::string> words;
  words.reserve(kCapacity + 1);
  // This one long word sets the width of both columns, so the short words after it cost 510 bytes
  // a record as well; 8 of those take 4080 of a block's 4096 bytes.
  words.push_back(std::string(255, 'a'));
  // The numbers all have seven digits, so the words are distinct and in ascending byte order.
  for (size_t i = 1; i <= kCapacity; ++i) words.push_back("w" + std::to_string(1000000 + i));
  std::vector<std::string_view> headwords(words.begin(), words.end());
  std::string why;
  // Leaving out the last word gives 262136 headwords, exactly the capacity.
  EXPECT_TRUE(FoldedIndexFits({headwords.begin(), headwords.end() - 1}, &why));
  EXPECT_FALSE(FoldedIndexFits(headwords, &why));
  EXPECT_EQ(why, "262137 headwords of up to 255 bytes pass the 262136 records of that width "
                 "that 32767 blocks of 4 KB hold");
  headwords.push_back(headwords.back());  // a repeat next to itself is one row
  EXPECT_FALSE(FoldedIndexFits(headwords, &why));
  // Both the repeat and the word it repeated go, which leaves 262136 distinct words. Repeating the
  // last of them makes 262137 entries but still 262136 rows, so the list fits: rows are counted,
  // not entries.
  headwords.pop_back();
  headwords.pop_back();
  headwords.push_back(headwords.back());
  EXPECT_TRUE(FoldedIndexFits(headwords, &why));
}

struct TRun {
  // Stays -1 when the tool could not be started or was ended by a signal, so it cannot be mistaken
  // for an exit code.
  int Exit = -1;
  std::string Out;
};

TRun RunTool(const std::string& args) {
  // args is pasted into a shell command as it is, so callers put paths and keys in single quotes
  // themselves. stderr is joined to stdout, and Out holds both.
  const std::string cmd = std::string("'") + VEXA_BIN_DIR + "/vexa-table' " + args + " 2>&1";
  TRun run;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return run;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) run.Out.append(buf, n);
  const int status = pclose(p);
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class FoldTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Six pairs with "hand" given twice: six Romanian headwords but five English ones, which is
    // the count expected of er-fold.dat. The text uses ș and ț with a comma below, while the
    // tables hold the cedilla forms of windows-1250.
    std::ofstream(dir / "en.tsv") << "school\tșcoală\ncountry\tțară\nhand\tmână\nhand\tmâna\n"
                                     "file\tfișier\ntreasury\tfisc\n";
    const TRun run = RunTool("mkdict --en-ro '" + (dir / "en.tsv") + "' --out '" + (dir / "out") +
                             "' >/dev/null");
    ASSERT_EQ(run.Exit, 0) << run.Out;
  }
  TRun Locate(const std::string& key, const std::string& options = "--fold") {
    // The key stands in single quotes, so it must not contain one. re.dat is the table whose
    // headwords are Romanian.
    return RunTool("locate '" + (dir / "out/re.dat") + "' '" + key + "' " + options);
  }
  TScratch dir;
};

TEST_F(FoldTool, MkdictWritesTheFoldedIndexOfEachDirection) {
  for (const char* f : {"re-fold.dat", "re-fold.dx", "er-fold.dat", "er-fold.dx"})
    EXPECT_TRUE(fs::exists(dir / ("out/" + std::string(f)))) << f;
  EXPECT_EQ(ReadFolded(dir / "out/re-fold.dat"), (TPairs{{"fisc", "fisc"},
                                                         {"fisier", Cp1250("fişier")},
                                                         {"mana", Cp1250("mâna")},
                                                         {"mana", Cp1250("mână")},
                                                         {"scoala", Cp1250("şcoală")},
                                                         {"tara", Cp1250("ţară")}}));
  EXPECT_EQ(ReadFolded(dir / "out/er-fold.dat").size(), 5u);
}

TEST_F(FoldTool, LocateFoldExactFirstThenFolded) {
  struct {
    const char* Key;
    const char* Headword;  // UTF-8 in the JSON output; null: not found
  } cases[] = {
      {"fis", "fisc"},    {"fisi", "fișier"}, {"fişi", "fişier"},
      {"FISI", "fişier"}, {"mana", "mâna"},   {"școala", "şcoală"},
      {"tara", "ţară"},   {"x", nullptr},     {"fisierfisierfisierfisierfisierfisier", nullptr},
  };
  for (const auto& c : cases) {
    const TRun run = Locate(c.Key);
    SCOPED_TRACE(c.Key);
    if (!c.Headword) {
      EXPECT_EQ(run.Exit, 1);
      EXPECT_EQ(run.Out, "not found\n");
      continue;
    }
    EXPECT_EQ(run.Exit, 0) << run.Out;
    // The JSON text is UTF-8 with the code page's ş and ţ (cedilla forms).
    const std::string stored = ToUtf8(Cp1250(c.Headword), "windows-1250");
    EXPECT_NE(run.Out.find("\"ROMANA\": \"" + stored + "\""), std::string::npos) << run.Out;
  }
}

TEST_F(FoldTool, WithoutFoldOrWithoutTheFilesExactOnly) {
  TRun run = Locate("fisi", "");
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Out, "not found\n");
  // Without its index files --fold must fall back to the exact search and not fail: "fisi" is no
  // longer found, while "fis" still finds fisc. The fixture builds a new dictionary for each test,
  // so removing the files affects no other.
  fs::remove(dir / "out/re-fold.dat");
  fs::remove(dir / "out/re-fold.dx");
  run = Locate("fisi");
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Out, "not found\n");
  run = Locate("fis");
  EXPECT_EQ(run.Exit, 0) << run.Out;
}

TEST_F(FoldTool, LocateLowersTheKeyAsTheWindowDoes) {
  struct {
    const char* Key;
    const char* Headword;
  } cases[] = {{"ŞCOALĂ", "şcoală"}, {"ȘCOALĂ", "şcoală"}, {"FIŞ", "fişier"},
               {"ŢARĂ", "ţară"},     {"MÂNA", "mâna"},     {"Fisc", "fisc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    const TRun run = Locate(c.Key, "");
    EXPECT_EQ(run.Exit, 0) << run.Out;
    EXPECT_NE(run.Out.find("\"ROMANA\": \"" + std::string(c.Headword) + "\""), std::string::npos)
        << run.Out;
  }
}

TEST(FoldToolUsage, HelpNamesTheOption) {
  const TRun run = RunTool("locate --help");
  EXPECT_EQ(run.Exit, 0);
  EXPECT_NE(run.Out.find("--fold"), std::string::npos) << run.Out;
}

}  // namespace
