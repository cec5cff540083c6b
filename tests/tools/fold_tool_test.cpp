// The folded side index: its writer (records read back through the engine), the
// files mkdict writes beside each direction, and vexa-table locate --fold.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/tbl.h"
#include "base/codepage/codepage.h"
#include "dictionary/fold_index.h"
#include "engine/pdx_writer.h"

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

// The first column of the record of the table at position (empty when none is there).
std::string HeadwordAt(TTableHandle* table, int32_t position) {
  std::string image(table->DataSize, '\0');
  if (TblGotoPosition(table, position) != tblOk ||
      TblCurrent(table, reinterpret_cast<uint8_t*>(image.data()), nullptr) != tblOk)
    return {};
  return image.substr(0, std::min(image.find('\0'), size_t{table->Fields[0].FileWidth}));
}

// (FOLDED, the headword its POSITION names in the table) of every record in storage
// order; the folded table's record size.
TPairs ReadFolded(const std::string& path, const std::string& tablePath, int* recordSize = nullptr) {
  TPairs pairs;
  THandlePtr h, table;
  if (TblOpen(path, true, false, h) != tblOk || h->Fields.size() < 2) return pairs;
  if (TblOpen(tablePath, true, false, table) != tblOk) return pairs;
  if (recordSize) *recordSize = h->DataSize;
  std::string image(h->DataSize, '\0');
  TblFirst(h.get());
  while (TblNext(h.get(), reinterpret_cast<uint8_t*>(image.data()), nullptr) == tblOk) {
    const TFieldDesc& folded = h->Fields[0];
    std::string text = image.substr(folded.Offset, folded.FileWidth);
    uint8_t bytes[4];
    std::memcpy(bytes, image.data() + h->Fields[1].Offset, 4);
    TblDecodePdxLong(bytes);
    int32_t position = 0;
    std::memcpy(&position, bytes, 4);
    pairs.emplace_back(text.substr(0, text.find('\0')), HeadwordAt(table.get(), position));
  }
  TblClose(h);
  TblClose(table);
  return pairs;
}

// A dictionary table x.dat (HEADWORD alpha width, TEXT alpha 20) of the headwords in
// ascending byte order, then its folded side index.
TResult Write(const TScratch& dir, std::vector<std::string> headwords, uint8_t width = 32) {
  std::stable_sort(headwords.begin(), headwords.end());
  TPdxTableDef def;
  def.TableName = "x.dat";
  def.Fields = {{"HEADWORD", pxtAlpha, width}, {"TEXT", pxtAlpha, 20}};
  TPdxTableWriter writer;
  if (TResult r = writer.Create(dir / "x.dat", dir / "x.dx", def)) return r;
  std::vector<uint8_t> record(writer.RecordSize());
  for (const std::string& headword : headwords) {
    std::fill(record.begin(), record.end(), 0);
    std::memcpy(record.data(), headword.data(), std::min<size_t>(headword.size(), width));
    if (TResult r = writer.Add(record.data())) return r;
  }
  if (TResult r = writer.Finish()) return r;
  return WriteFoldedIndex(dir / "x.dat", dir / "x-fold.dat", dir / "x-fold.dx", 0);
}

TEST(FoldedIndexWriter, OneRecordPerHeadwordInFoldedThenTableOrder) {
  TScratch dir;
  // Overflow records repeated, a zero byte ending one, punctuation and spaces left out
  // of the folded form, a headword of punctuation alone left out of the index.
  const std::vector<std::string> headwords = {
      "Zurich",       Cp1250("Zürich"), "abac",          "abac",           "mana",
      Cp1250("mâna"), Cp1250("mâna"),   Cp1250("măna"),  std::string("sb\0\0", 4),
      Cp1250("şa"),   Cp1250("şcoală"), "e-mail",        "email",          "etw. stottern",
      "1,3-Diazin",   "...",            "felhoz (temat)"};
  ASSERT_EQ(Write(dir, headwords), tblOk);
  int recordSize = 0;
  const TPairs pairs = ReadFolded(dir / "x-fold.dat", dir / "x.dat", &recordSize);
  EXPECT_EQ(recordSize, 11 + 4);  // "etwstottern" and the position
  EXPECT_EQ(pairs, (TPairs{{"13diazin", "1,3-Diazin"},
                           {"abac", "abac"},
                           {"email", "e-mail"},
                           {"email", "email"},
                           {"etwstottern", "etw. stottern"},
                           {"felhoztemat", "felhoz (temat)"},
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

TEST(FoldedIndexWriter, EmptyTableGivesAnEmptyIndex) {
  TScratch dir;
  ASSERT_EQ(Write(dir, {}), tblOk);
  EXPECT_TRUE(ReadFolded(dir / "x-fold.dat", dir / "x.dat").empty());
  EXPECT_TRUE(fs::exists(dir / "x-fold.dat"));
}

TEST(FoldedIndexWriter, ATableItCannotReadIsRefused) {
  TScratch dir;
  EXPECT_EQ(WriteFoldedIndex(dir / "none.dat", dir / "x-fold.dat", dir / "x-fold.dx", 0),
            tblCannotOpen);
  EXPECT_FALSE(fs::exists(dir / "x-fold.dat"));
}

// Headwords as wide as an alpha column holds: the folded record is never wider than the
// table's, so the folded side index fits wherever the table does (FreeDict deu-eng's
// headwords once made a folded index of two such columns pass the format's block limit).
TEST(FoldedIndexWriter, ItsRecordIsNeverWiderThanTheTables) {
  TScratch dir;
  ASSERT_EQ(Write(dir, {"a", std::string(255, 'b'), std::string(200, 'c') + "-d"}, 255), tblOk);
  int recordSize = 0;
  EXPECT_EQ(ReadFolded(dir / "x-fold.dat", dir / "x.dat", &recordSize).size(), 3u);
  EXPECT_EQ(recordSize, 255 + 4);
  EXPECT_LT(recordSize, 255 + 20);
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
  EXPECT_EQ(ReadFolded(dir / "out/re-fold.dat", dir / "out/re.dat"), (TPairs{{"fisc", "fisc"},
                                                         {"fisier", Cp1250("fişier")},
                                                         {"mana", Cp1250("mâna")},
                                                         {"mana", Cp1250("mână")},
                                                         {"scoala", Cp1250("şcoală")},
                                                         {"tara", Cp1250("ţară")}}));
  EXPECT_EQ(ReadFolded(dir / "out/er-fold.dat", dir / "out/er.dat").size(), 5u);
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
  // The files themselves, in the current set, and their names.
  for (const char* name : {"out/re-fold.dat", "out/re-fold.dx"}) {
    fs::remove(fs::canonical(dir / name));
    fs::remove(dir / name);
  }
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

// Keys typed without the punctuation and spaces of their headwords, as dictd indexes
// hold them, find those headwords.
TEST(FoldToolPunctuation, KeysWithoutPunctuationFindTheirHeadwords) {
  TScratch dir;
  std::ofstream(dir / "en.tsv") << "e-mail\tposta\netw. stottern\tbâlbâi\n1,3-diazine\tdiazina\n"
                                   "felhoz (témát)\tadu vorba\nemailing\ttrimitere\n";
  ASSERT_EQ(RunTool("mkdict --en-ro '" + (dir / "en.tsv") + "' --out '" + (dir / "out") +
                    "' >/dev/null")
                .Exit,
            0);
  const struct {
    const char* Key;
    const char* Headword;
  } cases[] = {{"email", "emailing"},  // what begins with the key byte for byte comes first
               {"e-mail", "e-mail"},
               {"e mail", "e-mail"},
               {"etw stottern", "etw. stottern"},
               {"13diazine", "1,3-diazine"},
               {"felhoz temat", "felhoz (témát)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    const TRun run = RunTool("locate '" + (dir / "out/er.dat") + "' '" + c.Key + "' --fold");
    EXPECT_EQ(run.Exit, 0) << run.Out;
    EXPECT_NE(run.Out.find("\"ENGLEZA\": \"" + std::string(c.Headword) + "\""), std::string::npos)
        << run.Out;
  }
}

TEST(FoldToolUsage, HelpNamesTheOption) {
  const TRun run = RunTool("locate --help");
  EXPECT_EQ(run.Exit, 0);
  EXPECT_NE(run.Out.find("--fold"), std::string::npos) << run.Out;
}

}  // namespace
