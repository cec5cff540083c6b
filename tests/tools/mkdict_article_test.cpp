// Whole articles in the tables vexa-table mkdict writes: one record per
// headword, its article (UTF-8, lines kept) in the ARTICOL blob column and the
// .MB beside the table, read back through the engine and by pxlib.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/codepage/codepage.h"
#include "dataset/packed_article.h"
#include "dictd_source.h"
#include "dictionary/rich_text.h"
#include "engine/memo.h"
#include "engine/tbl.h"
#include "packed_text.h"
#include "tool_run.h"

#ifdef VEXA_HAVE_PXLIB
#include "pxlib_blob.h"
#endif

namespace fs = std::filesystem;
using tooltest::RunTool;

namespace {

struct TEntry {
  std::string Short;    // Windows-1250, zero fill removed
  std::string Article;  // UTF-8, the stored article's plain text
  bool operator==(const TEntry&) const = default;
};

std::string Unpad(const uint8_t* p, size_t n) {
  const uint8_t* end = std::find(p, p + n, 0);
  return std::string(reinterpret_cast<const char*>(p), end - p);
}

std::string Cp1250(const std::string& utf8) { return FromUtf8(utf8, "windows-1250"); }

// Every record of a dictionary table: stored headword -> short translation and article.
// A record whose headword came twice is reported as the key "!twice".
std::map<std::string, TEntry> ReadTable(const std::string& path, std::string* problem) {
  std::map<std::string, TEntry> out;
  THandlePtr h;
  if (TblOpen(path, true, false, h) != tblOk || h->FieldCount != 3) {
    *problem = "cannot open " + path + " as a table of three columns";
    return out;
  }
  std::string detail;
  if (TblOpenMemo(h.get(), path, false, &detail) != tblOk) {
    *problem = detail;
    return out;
  }
  const size_t keyWidth = h->Fields[0].FileWidth, textWidth = h->Fields[1].FileWidth;
  std::vector<uint8_t> image(h->DataSize), content;
  TblFirst(h.get());
  while (TblNext(h.get(), image.data(), nullptr) == tblOk) {
    uint8_t blank = 0;
    if (TblGetMemo(h.get(), 3, image.data(), &content, &blank, &detail) != tblOk) {
      *problem = detail;
      break;
    }
    std::string article(content.begin(), content.end());
    if (!UnpackStoredArticle(h.get(), &article, &detail)) {
      *problem = detail;
      break;
    }
    const std::string key = Unpad(image.data(), keyWidth);
    TEntry e{Unpad(image.data() + keyWidth, textWidth), RichToPlain(article)};
    if (!out.emplace(key, e).second) out["!twice"] = e;
  }
  TblClose(h);
  return out;
}

// Builds the tables from the sources (argument pairs "--en-ro FILE") into dir/out.
std::map<std::string, TEntry> Build(const tb::TTempDir& dir, const std::vector<std::string>& args,
                                    const std::string& table = "er.dat") {
  std::vector<std::string> all = {"mkdict"};
  all.insert(all.end(), args.begin(), args.end());
  all.insert(all.end(), {"--out", dir.PathOf("out")});
  const tooltest::TRun run = RunTool(dir, all);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string problem;
  auto records = ReadTable(dir.PathOf("out/" + table), &problem);
  EXPECT_EQ(problem, "");
  return records;
}

void WriteText(const std::string& path, const std::string& text) {
  tb::WriteFile(path, tb::TByteVec(text.begin(), text.end()));
}

const std::string kTabfile = "/usr/lib/stardict-tools/tabfile";

// The source article, after the markup of its format is removed, read back whole.
TEST(MkdictArticle, EveryFormatKeepsTheWholeArticle) {
  struct TCase {
    const char* Name;
    const char* File;
    std::string Source;
    std::map<std::string, TEntry> Expected;
  };
  const std::string dsl =
      "#NAME \"Test\"\n#INDEX_LANGUAGE \"English\"\n#CONTENTS_LANGUAGE \"Romanian\"\n\n"
      "house\n"
      "\t[m1][trn]1) [b]casă[/b][/trn] [s]house.wav[/s]{{a comment}}[/m]\n"
      "\t[m1][c green]2)[/c] [i]locuință[/i] \\[veche\\][/m]\n";
  const std::string xdxf =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xdxf lang_from=\"ENG\" lang_to=\"RUM\">"
      "<ar><k>Apple</k>\n<tr>ˈæpl</tr> măr\nfruct &amp; pom</ar>\n</xdxf>\n";
  const std::vector<TCase> cases = {
      {"tsv",
       "s.tsv",
       "House\t1. casă, locuință  (veche)\nschwa\tə ê\n",
       {{"house", {Cp1250("1. casă, locuinţă (veche)"), "1. casă, locuință (veche)"}},
        {"schwa", {"e e", "ə ê"}}}},
      {"dsl",
       "s.dsl",
       dsl,
       {{"house", {Cp1250("1) casă; 2) locuinţă [veche]"), "1) casă\n2) locuință [veche]"}}}},
      {"xdxf",
       "s.xdxf",
       xdxf,
       {{"apple", {Cp1250("'aepl măr; fruct & pom"), "ˈæpl măr\nfruct & pom"}}}},
  };
  for (const TCase& c : cases) {
    tb::TTempDir dir;
    WriteText(dir.PathOf(c.File), c.Source);
    EXPECT_EQ(Build(dir, {"--en-ro", dir.PathOf(c.File)}), c.Expected) << c.Name;
  }
}

// The formatting and cross-references of the sources reach the table in the
// stored form, and locate --article --html prints them.
TEST(MkdictArticle, FormattingReachesThePane) {
  tb::TTempDir dir;
  WriteText(dir.PathOf("s.dsl"),
            "#NAME \"Test\"\n\nhouse\n\t[m1][b]casă[/b], [ex]o casă[/ex] <<home>>[/m]\n");
  WriteDictd(dir, {{"apple", "apple\n   măr, see {Pyrus malus}\n"}});
  ASSERT_EQ(RunTool(dir, {"mkdict", "--en-ro", dir.PathOf("s.dsl"), "--en-ro",
                          dir.PathOf("d.index"), "--out", dir.PathOf("out")})
                .exitCode,
            0);
  const std::map<std::string, std::string> expected = {
      {"house",
       "<div><b>house</b></div>\n<div class=\"m1\"><b>casă</b>, <span class=\"ex\">o casă</span> "
       "&lt;&lt;<a href=\"word:home\">home</a>&gt;&gt;</div>\n"},
      {"apple",
       "<div><b>apple</b></div>\n<div>măr, see {<a href=\"word:Pyrus%20malus\">Pyrus malus</a>}"
       "</div>\n"}};
  for (const auto& [key, html] : expected) {
    const tooltest::TRun run =
        RunTool(dir, {"locate", dir.PathOf("out/er.dat"), key, "--article", "--html"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, html);
  }
  // The turned-around direction holds the plain lines, escaped within the stored form.
  const tooltest::TRun turned =
      RunTool(dir, {"locate", dir.PathOf("out/re.dat"), "casă", "--article"});
  EXPECT_EQ(turned.out, "casă\nhouse — casă, o casă <<home>>\n");
}

// Named sources: each block under its name; one formatted block makes the whole
// article the stored form, the names in bold, the plain block's text kept as text.
TEST(MkdictArticle, NamedBlocksOfFormattedAndPlainSources) {
  tb::TTempDir dir;
  WriteText(dir.PathOf("a.dsl"), "#NAME \"T\"\n\nhouse\n\t[b]casă[/b] <<home>>\n");
  WriteText(dir.PathOf("b.tsv"), "house\tlocuință & a<b\n");
  ASSERT_EQ(RunTool(dir, {"mkdict", "--name", "DSL", "--en-ro", dir.PathOf("a.dsl"), "--name",
                          "Lista", "--en-ro", dir.PathOf("b.tsv"), "--out", dir.PathOf("out")})
                .exitCode,
            0);
  const std::string table = dir.PathOf("out/er.dat");
  EXPECT_EQ(RunTool(dir, {"locate", table, "house", "--article"}).out,
            "house\nDSL\ncasă <<home>>\n\nLista\nlocuință & a<b\n");
  EXPECT_EQ(RunTool(dir, {"locate", table, "house", "--article", "--html"}).out,
            "<div><b>house</b></div>\n<div><b>DSL</b></div>\n"
            "<div><b>casă</b> &lt;&lt;<a href=\"word:home\">home</a>&gt;&gt;</div>\n<br>\n"
            "<div><b>Lista</b></div>\n<div>locuință &amp; a&lt;b</div>\n");
}

// dictd: the headword from the .index; pronunciation, part of speech and the
// numbering of the senses stay in the article.
TEST(MkdictArticle, DictdKeepsPronunciationAndNumbering) {
  tb::TTempDir dir;
  WriteDictd(dir, {{"abort", "abort /ɐbˈɔːt/ <v>\n   1. a abandona\n   2. abandonează\n"},
                   {"cat", "cat\n   pisică\n"}});
  const std::map<std::string, TEntry> expected = {
      {"abort",
       {Cp1250("1. a abandona; 2. abandonează"),
        "abort /ɐbˈɔːt/ <v>\n1. a abandona\n2. abandonează"}},
      {"cat", {Cp1250("pisică"), "pisică"}}};
  EXPECT_EQ(Build(dir, {"--en-ro", dir.PathOf("d.index")}), expected);
  // The numbering is not a term of the turned-around direction.
  std::string problem;
  const auto re = ReadTable(dir.PathOf("out/re.dat"), &problem);
  EXPECT_EQ(problem, "");
  ASSERT_TRUE(re.count("a abandona"));
  EXPECT_EQ(re.at("a abandona").Article, "abort — 1. a abandona; 2. abandonează");
}

TEST(MkdictArticle, StarDictArticleLines) {
  if (!fs::exists(kTabfile)) GTEST_SKIP() << "stardict-tools not installed";
  tb::TTempDir dir;
  WriteText(dir.PathOf("plain.txt"), "House\tcasă\\nlocuință\\n2. clădire\n");
  ASSERT_EQ(std::system(("cd " + tooltest::Quoted(dir.Path()) + " && " + kTabfile +
                         " plain.txt >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::map<std::string, TEntry> expected = {
      {"house", {Cp1250("casă; locuinţă; 2. clădire"), "casă\nlocuință\n2. clădire"}}};
  EXPECT_EQ(Build(dir, {"--en-ro", dir.PathOf("plain.ifo")}), expected);
}

// Headwords equal after lower-casing share one record; each source article is
// kept in full under its own spelling; only an exact repeat is dropped.
TEST(MkdictArticle, CaseDistinctHeadwordsMergeWithoutLoss) {
  tb::TTempDir dir;
  WriteText(dir.PathOf("s.tsv"),
            "Aljaška\tAlaska (stat)\n"
            "aljaška\to pasăre\n"
            "Aljaška\tAlaska (stat)\n"  // an exact repeat
            "house\tcasă\n"
            "house\tlocuință\n"
            "house\tcasă\n");  // an exact repeat
  const tooltest::TRun run =
      RunTool(dir, {"mkdict", "--en-ro", dir.PathOf("s.tsv"), "--out", dir.PathOf("out")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("er.dat: 2 records, 2 headwords, 4 merged, 2 repeated articles kept once"),
            std::string::npos)
      << run.out;
  std::string problem;
  const std::map<std::string, TEntry> expected = {
      {Cp1250("aljaška"),
       {Cp1250("Alaska (stat); o pasăre"), "Aljaška\nAlaska (stat)\n\naljaška\no pasăre"}},
      {"house", {Cp1250("casă; locuinţă"), "casă\n\nlocuință"}}};
  EXPECT_EQ(ReadTable(dir.PathOf("out/er.dat"), &problem), expected);
  EXPECT_EQ(problem, "");
}

// One record per headword however long its article: the short translation is
// its beginning, cut at a blank; the article holds every line.
TEST(MkdictArticle, LongArticlesMakeOneRecordAndLongHeadwordsAreKept) {
  tb::TTempDir dir;
  std::string tsv, article;
  for (int i = 0; i < 40; ++i) {
    const std::string line = "traducere numarul " + std::to_string(i);
    tsv += "many\t" + line + "\n";
    article += (i ? "\n\n" : "") + line;  // an entry each: a block each
  }
  const std::string longLine(5000, 'x');
  tsv += "long\t" + longLine + "\n";
  const std::string wide(200, 'h');
  tsv += wide + "\tlung\n";
  WriteText(dir.PathOf("s.tsv"), tsv);
  const auto er = Build(dir, {"--en-ro", dir.PathOf("s.tsv")});
  ASSERT_EQ(er.size(), 3u);
  ASSERT_TRUE(er.count("many") && er.count("long") && er.count(wide));
  EXPECT_EQ(er.at("many").Article, article);
  // Within the column of 56, cut at a blank.
  EXPECT_EQ(er.at("many").Short, "traducere numarul 0; traducere numarul 1; traducere");
  EXPECT_EQ(er.at("long").Article, longLine);
  EXPECT_EQ(er.at("long").Short, std::string(56, 'x'));
  EXPECT_EQ(er.at(wide).Article, "lung");
}

// The direction turned around lists, under each term, the source headwords with
// their short translations, a line each.
TEST(MkdictArticle, TurnedAroundArticleListsTheSourceHeadwords) {
  tb::TTempDir dir;
  WriteText(dir.PathOf("en.tsv"),
            "house\tcasă, locuință\nhome\tcămin, casă\nlandscape\t(pentru tipărire) orizontal\n");
  WriteText(dir.PathOf("ro.tsv"), "casă\tdwelling\n");
  const auto re =
      Build(dir, {"--en-ro", dir.PathOf("en.tsv"), "--ro-en", dir.PathOf("ro.tsv")}, "re.dat");
  const std::map<std::string, TEntry> expected = {
      // The short translation in the order of the sources; in the article the
      // source articles first, then the turned-around lines.
      {Cp1250("casă"),
       {"house; home; dwelling", "dwelling\n\nhouse — casă, locuință\nhome — cămin, casă"}},
      {Cp1250("cămin"), {"home", "home — cămin, casă"}},
      {Cp1250("locuinţă"), {"house", "house — casă, locuință"}},
      {"orizontal",
       {Cp1250("landscape (pentru tipărire)"), "landscape — (pentru tipărire) orizontal"}}};
  EXPECT_EQ(re, expected);
}

// One large source whose translations hold many terms (a monolingual
// dictionary): the direction turned around from it passes its limit while it
// is read; it is left out with a warning and the source's direction is built.
TEST(MkdictArticle, TurnedAroundDirectionPastTheLimitWhileReadingIsLeftOut) {
  tb::TTempDir dir;
  std::string terms;
  for (int t = 0; t < 60; ++t) terms += (t ? ", t" : "t") + std::to_string(t);
  std::string tsv;
  char head[16];
  for (int i = 0; i < 200000; ++i) {  // 12 million terms: more than 8 for each record re.dat holds
    std::snprintf(head, sizeof head, "w%06d\t", i);
    tsv.append(head).append(terms).push_back('\n');
  }
  WriteText(dir.PathOf("big.tsv"), tsv);
  tsv.clear();
  const tooltest::TRun run =
      RunTool(dir, {"mkdict", "--en-ro", dir.PathOf("big.tsv"), "--out", dir.PathOf("out")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("warning: re.dat left out"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("er.dat: 200000 records"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(dir.PathOf("out/re.dat")));
  EXPECT_FALSE(fs::exists(dir.PathOf("out/re.MB")));
}

#ifdef VEXA_HAVE_PXLIB

// pxlib, an independent Paradox reader, reads the same articles from the .MB:
// short ones shared in sub-allocated blocks, long ones in blocks of their own.
TEST(MkdictArticle, PxlibReadsTheSameArticles) {
  tb::TTempDir dir;
  std::string tsv;
  for (int i = 0; i < 500; ++i) {
    const std::string n = std::to_string(1000 + i);
    tsv += "w" + n + "\t" + std::string(1 + (i * 37) % (i % 50 == 0 ? 9000 : 300), 'a') + " " + n +
           "\n";
  }
  WriteText(dir.PathOf("s.tsv"), tsv);
  const auto er = Build(dir, {"--en-ro", dir.PathOf("s.tsv")});
  ASSERT_EQ(er.size(), 500u);
  pxdoc_t* px = PX_new();
  ASSERT_GE(PX_open_file(px, dir.PathOf("out/er.dat").c_str()), 0);
  {
    pxblob::TPxBlobFile mb(px, dir.PathOf("out/er.MB"));
    ASSERT_TRUE(mb.Open());
    ASSERT_EQ(PX_get_num_records(px), 500);
    ASSERT_EQ(PX_get_num_fields(px), 3);
    pxfield_t* fields = PX_get_fields(px);
    EXPECT_EQ(fields[2].px_ftype, pxfBLOb);
    const int keyWidth = fields[0].px_flen, textWidth = fields[1].px_flen;
    std::vector<char> record(static_cast<size_t>(PX_get_recordsize(px)));
    auto entry = er.begin();
    for (int i = 0; i < 500; ++i, ++entry) {
      ASSERT_TRUE(PX_get_record(px, i, record.data()));
      std::string article;
      ASSERT_EQ(pxblob::ReadMemo(px, fields[2], record.data() + keyWidth + textWidth, &article), 1)
          << i;
      EXPECT_EQ(std::string(record.data(), entry->first.size()), entry->first) << i;
      EXPECT_EQ(packedtext::ArticleTextOf(article, dir.PathOf("out/er.MB")), entry->second.Article)
          << i;
    }
  }
  PX_close(px);
  PX_delete(px);
}

#endif  // VEXA_HAVE_PXLIB

}  // namespace
