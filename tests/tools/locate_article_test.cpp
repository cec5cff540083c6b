// vexa-table locate --article: the found headword, then its whole article from the
// article column as stored (UTF-8), or the translation where the table has none, the
// article is blank or its memo file is missing; KEY is put in lower case first.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/codepage/codepage.h"
#include "engine/pdx_writer.h"
#include "tool_run.h"

namespace {

using tooltest::RunTool;

const std::string kAcquet =
    "acquêt /a.kɛ/ n.m.\n1. bien acquis pendant le mariage\n\nAcquêt\n2. œuvre commune";

struct TRow {
  std::string Word, Trans;  // Windows-1250
  std::optional<std::string> Article;
};

// <dir>/re.dat, re.dx, re.MB: WORD alpha 24, TRANS alpha 30, then ARTICOL of articleType
// (20 leading bytes), or no third column when articleType is 0.
TResult WriteTable(const tb::TTempDir& dir, const std::vector<TRow>& rows, uint8_t articleType) {
  TPdxTableDef def;
  def.TableName = "re.dat";
  def.Fields = {{"ROMANA", pxtAlpha, 24}, {"ENGLEZA", pxtAlpha, 30}};
  if (articleType != 0) def.Fields.push_back({"ARTICOL", articleType, 30});
  TPdxTableWriter w;
  if (TResult r = w.Create(dir.PathOf("re.dat"), dir.PathOf("re.dx"), def)) return r;
  for (const TRow& row : rows) {
    std::vector<uint8_t> rec(w.RecordSize(), 0);
    std::memcpy(rec.data(), row.Word.data(), row.Word.size());
    std::memcpy(rec.data() + 24, row.Trans.data(), row.Trans.size());
    if (row.Article && articleType != 0)
      if (TResult r = w.PutMemo(rec.data(), 2, tb::Bytes(*row.Article))) return r;
    if (TResult r = w.Add(rec.data())) return r;
  }
  return w.Finish();
}

const std::vector<TRow> kRows = {
    {"acquet", "acquisition", kAcquet},
    {"ceas", "clock", std::nullopt},
    {"zi", "day", "zi, zile"},  // kept in the record alone
};

struct TCase {
  const char* Name;
  std::string Key;
  uint8_t ArticleType;  // 0: a table of two columns
  bool WithMemoFile;
  int Exit;
  std::string Out;
  std::string ErrPart;  // a part of stderr; empty: stderr empty
};

class LocateArticle : public ::testing::TestWithParam<TCase> {};

TEST_P(LocateArticle, PrintsTheHeadwordThenTheWholeArticle) {
  const TCase& c = GetParam();
  tb::TTempDir dir;
  ASSERT_EQ(WriteTable(dir, kRows, c.ArticleType), tblOk);
  if (!c.WithMemoFile) std::filesystem::remove(dir.PathOf("re.MB"));
  const tooltest::TRun run = RunTool(dir, {"locate", dir.PathOf("re.dat"), c.Key, "--article"});
  EXPECT_EQ(run.exitCode, c.Exit) << run.err;
  EXPECT_EQ(run.out, c.Out);
  if (c.ErrPart.empty()) EXPECT_EQ(run.err, "");
  else EXPECT_NE(run.err.find(c.ErrPart), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocateArticle,
    ::testing::Values(
        TCase{"ArticleInTheMemoFile", "acq", pxtBlob, true, 0, "acquet\n" + kAcquet + "\n", ""},
        TCase{"KeyInCapitals", "ACQ", pxtBlob, true, 0, "acquet\n" + kAcquet + "\n", ""},
        TCase{"KeyWithLettersTheCodePageLacks", "ACQUÊT", pxtBlob, true, 0,
              "acquet\n" + kAcquet + "\n", ""},
        TCase{"ArticleInTheRecord", "z", pxtBlob, true, 0, "zi\nzi, zile\n", ""},
        TCase{"BlankArticleGivesTheTranslation", "ceas", pxtBlob, true, 0, "ceas\nclock\n", ""},
        TCase{"MissingMemoFileGivesTheTranslation", "acq", pxtBlob, false, 0,
              "acquet\nacquisition\n", "re.MB not found"},
        TCase{"TwoColumnTable", "acq", 0, true, 0, "acquet\nacquisition\n", ""},
        TCase{"NotFound", "b", pxtBlob, true, 1, "", "not found"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A memo column holds its text in the table's code page: printed as UTF-8.
TEST(LocateArticleMemo, TextMemoIsPrintedAsUtf8) {
  tb::TTempDir dir;
  const std::string article = FromUtf8("casă mare\nşcoală veche", "windows-1250");
  ASSERT_EQ(WriteTable(dir, {{"casa", "house", article}}, pxtMemo), tblOk);
  const tooltest::TRun run = RunTool(dir, {"locate", dir.PathOf("re.dat"), "casa", "--article"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "casa\ncasă mare\nşcoală veche\n");
}

// A damaged memo reference is warned about; the translation is printed, exit 0.
TEST(LocateArticleMemo, DamagedMemoFileGivesTheTranslation) {
  tb::TTempDir dir;
  ASSERT_EQ(WriteTable(dir, kRows, pxtBlob), tblOk);
  std::filesystem::resize_file(dir.PathOf("re.MB"), 4096 + 8);
  const tooltest::TRun run = RunTool(dir, {"locate", dir.PathOf("re.dat"), "acquet", "--article"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "acquet\nacquisition\n");
  EXPECT_NE(run.err.find("warning: memo file re.MB"), std::string::npos) << run.err;
}

// --html: the headword and article as the pane gets them; --article alone the
// plain text of the same stored article; any element the stored form lacks is dropped.
TEST(LocateArticleHtml, PrintsThePanesHtml) {
  tb::TTempDir dir;
  const std::string stored =
      "<!--vexa-rich--><b>casă</b> <span class=\"gram\">s.f.</span>\n"
      "<div class=\"m1\">vezi <a href=\"word:cas%C4%83\">casă</a></div><script>x</script>";
  ASSERT_EQ(WriteTable(dir, {{"casa", "house", stored}, {"zi", "day", "a<b\n\nc"}}, pxtBlob),
            tblOk);
  struct TCase {
    std::string Key;
    std::vector<std::string> Options;
    std::string Out;
  };
  const std::vector<TCase> cases = {
      {"casa", {"--article"}, "casa\ncasă s.f.\nvezi casăx\n"},
      {"casa",
       {"--article", "--html"},
       "<div><b>casa</b></div>\n<div><b>casă</b> <span class=\"gram\">s.f.</span></div>\n"
       "<div class=\"m1\">vezi <a href=\"word:cas%C4%83\">casă</a>x</div>\n"},
      {"zi",
       {"--html", "--article"},
       "<div><b>zi</b></div>\n<div>a&lt;b</div>\n<br>\n<div>c</div>\n"},
      {"ceas", {"--article", "--html"}, ""},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"locate", dir.PathOf("re.dat"), c.Key};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const tooltest::TRun run = RunTool(dir, args);
    EXPECT_EQ(run.out, c.Out) << c.Key;
  }
  EXPECT_EQ(RunTool(dir, {"locate", dir.PathOf("re.dat"), "zi", "--html"}).exitCode, 2);
}

// A one-shot lookup opens what it needs and no more: no spelling library, no iconv
// module for the table's code page (windows-1250, built in), and for a key in ASCII
// no locale.
TEST(LocateArticleStart, OpensNoLibraryTheLookupDoesNotNeed) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  tb::TTempDir dir;
  ASSERT_EQ(WriteTable(dir, kRows, pxtBlob), tblOk);
  const std::string trace = dir.PathOf("trace");
  const struct {
    std::string Key;
    bool Locale;  // whether the C.UTF-8 locale may be opened
  } cases[] = {{"acq", false}, {"ACQUÊT", true}};
  for (const auto& c : cases) {
    const tooltest::TRun run = RunTool(dir, {"locate", dir.PathOf("re.dat"), c.Key, "--article"},
                                       tooltest::UnderStrace("-e trace=open,openat", trace));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "acquet\n" + kAcquet + "\n") << c.Key;
    const std::string opened = tooltest::TextOf(trace);
    EXPECT_NE(opened.find("re.dat"), std::string::npos) << opened;
    EXPECT_EQ(opened.find("hunspell"), std::string::npos) << c.Key << ":\n" << opened;
    // A locale may read the list of iconv modules, never open one.
    for (size_t at = opened.find("/gconv/"); at != std::string::npos;
         at = opened.find("/gconv/", at + 1))
      EXPECT_EQ(opened.compare(at, 20, "/gconv/gconv-modules"), 0) << c.Key << ":\n" << opened;
    if (!c.Locale) {
      EXPECT_EQ(opened.find("/locale"), std::string::npos) << c.Key << ":\n" << opened;
    }
  }
}

}  // namespace
