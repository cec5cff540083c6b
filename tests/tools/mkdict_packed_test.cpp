// Articles mkdict packs in the memo file: from every source kind, a direction large
// enough for a dictionary of its own reads back whole through the engine and through
// an independent zstd reader of a dump (python3-zstandard); pxlib still reads the
// table and its memo file; a damaged article is reported and the record read on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

constexpr int kWords = 1500;  // enough article text for a dictionary that pays

// The lines of word i's article: plain words, alike from one article to the next.
std::vector<std::string> LinesOf(int i) {
  static const char* kTexts[] = {"casa mare cu etaj",  "locuinta de vara",  "cladire veche",
                                 "a locui la tara",    "acoperis de tabla", "perete de caramida",
                                 "fereastra spre sud", "usa de stejar",     "gradina cu flori"};
  std::vector<std::string> lines;
  for (int s = 0; s < 2 + i % 4; ++s)
    lines.push_back(std::to_string(s + 1) + ". " + kTexts[(i * 7 + s * 5) % 9] + ", " +
                    kTexts[(i + s) % 9] + " si " + kTexts[(i * 3 + s) % 9]);
  return lines;
}

std::string Headword(int i) { return "cuvant" + std::to_string(10000 + i); }

std::string Joined(const std::vector<std::string>& lines, const std::string& between) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : between) + l;
  return out;
}

void WriteText(const std::string& path, const std::string& text) {
  tb::WriteFile(path, tb::TByteVec(text.begin(), text.end()));
}

const std::string kTabfile = "/usr/lib/stardict-tools/tabfile";

// Writes the source of one kind into dir; returns its file, empty when the tool it
// needs is missing. *oneLine: the kind keeps the article on one line.
std::string WriteSource(const tb::TTempDir& dir, const std::string& kind, bool* oneLine) {
  *oneLine = kind == "tsv";
  std::string text;
  std::vector<std::pair<std::string, std::string>> dictd;
  for (int i = 0; i < kWords; ++i) {
    const std::vector<std::string> lines = LinesOf(i);
    if (kind == "tsv") text += Headword(i) + "\t" + Joined(lines, " ") + "\n";
    if (kind == "dsl") text += Headword(i) + "\n\t[m1]" + Joined(lines, "[/m]\n\t[m1]") + "[/m]\n";
    if (kind == "xdxf")
      text += "<ar><k>" + Headword(i) + "</k>\n" + Joined(lines, "\n") + "</ar>\n";
    if (kind == "stardict") text += Headword(i) + "\t" + Joined(lines, "\\n") + "\n";
    if (kind == "dictd")
      dictd.emplace_back(Headword(i), Headword(i) + "\n   " + Joined(lines, "\n   ") + "\n");
  }
  if (kind == "dictd") {
    WriteDictd(dir, dictd);
    return dir.PathOf("d.index");
  }
  if (kind == "dsl") text = "#NAME \"Test\"\n#INDEX_LANGUAGE \"English\"\n\n" + text;
  if (kind == "xdxf")
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xdxf lang_from=\"ENG\" lang_to=\"RUM\">" +
           text + "</xdxf>\n";
  if (kind != "stardict") {
    const std::string file = dir.PathOf("s." + kind);
    WriteText(file, text);
    return file;
  }
  if (!fs::exists(kTabfile)) return "";
  WriteText(dir.PathOf("plain.txt"), text);
  const std::string run =
      "cd " + tooltest::Quoted(dir.Path()) + " && " + kTabfile + " plain.txt >/dev/null 2>&1";
  return std::system(run.c_str()) == 0 ? dir.PathOf("plain.ifo") : "";
}

struct TRead {
  std::map<std::string, std::string> Articles;  // headword -> plain text
  std::map<std::string, std::string> Stored;    // headword -> the article as stored, unpacked
  int Packed = 0;                               // stored with the memo file's dictionary
  std::string Problem;
};

// Every record's article of table, unpacked as the engine reads it.
TRead ReadArticles(const std::string& table) {
  TRead read;
  THandlePtr h;
  if (TblOpen(table, true, false, h) != tblOk ||
      TblOpenMemo(h.get(), table, false, &read.Problem) != tblOk) {
    read.Problem += " (cannot open " + table + ")";
    return read;
  }
  std::vector<uint8_t> image(h->DataSize), content;
  TblFirst(h.get());
  while (TblNext(h.get(), image.data(), nullptr) == tblOk) {
    uint8_t blank = 0;
    if (TblGetMemo(h.get(), 3, image.data(), &content, &blank, &read.Problem) != tblOk) break;
    std::string article(content.begin(), content.end());
    read.Packed += article.size() > 1 && uint8_t(article[0]) == kPackedMark &&
                   uint8_t(article[1]) == kPackedWithDictionary;
    if (!UnpackStoredArticle(h.get(), &article, &read.Problem)) break;
    const char* key = reinterpret_cast<const char*>(image.data());
    const std::string headword(key, strnlen(key, h->Fields[0].FileWidth));
    read.Articles[headword] = RichToPlain(article);
    read.Stored[headword] = article;
  }
  TblClose(h);
  return read;
}

int64_t TextBytes(const std::map<std::string, std::string>& articles) {
  int64_t total = 0;
  for (const auto& [word, text] : articles) total += static_cast<int64_t>(text.size());
  return total;
}

TEST(MkdictPacked, EverySourceKindReadsBackWhole) {
  for (const std::string kind : {"tsv", "dsl", "xdxf", "dictd", "stardict"}) {
    SCOPED_TRACE(kind);
    tb::TTempDir dir;
    bool oneLine = false;
    const std::string source = WriteSource(dir, kind, &oneLine);
    if (source.empty()) {
      std::fprintf(stderr, "skipped %s: stardict-tools not installed\n", kind.c_str());
      continue;
    }
    const tooltest::TRun run =
        RunTool(dir, {"mkdict", "--en-ro", source, "--out", dir.PathOf("out")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const TRead er = ReadArticles(dir.PathOf("out/er.dat"));
    ASSERT_EQ(er.Problem, "");
    ASSERT_EQ(er.Articles.size(), size_t{kWords});
    for (int i = 0; i < kWords; ++i)
      ASSERT_EQ(er.Articles.at(Headword(i)), Joined(LinesOf(i), oneLine ? " " : "\n")) << i;
    // Packed with a dictionary of its own, the memo file far smaller than the text.
    EXPECT_FALSE(packedtext::DictionaryBlockOf(dir.PathOf("out/er.MB")).empty());
    EXPECT_GT(er.Packed, kWords * 9 / 10);
    EXPECT_LT(static_cast<int64_t>(fs::file_size(dir.PathOf("out/er.MB"))), TextBytes(er.Articles));
    // The turned-around direction reads whole too, packed or not.
    const TRead re = ReadArticles(dir.PathOf("out/re.dat"));
    EXPECT_EQ(re.Problem, "");
    EXPECT_GT(re.Articles.size(), 0u);
    // The tool gives the text; the dump the stored bytes.
    const tooltest::TRun located =
        RunTool(dir, {"locate", dir.PathOf("out/er.dat"), Headword(7), "--article"});
    EXPECT_EQ(located.out, Headword(7) + "\n" + Joined(LinesOf(7), oneLine ? " " : "\n") + "\n");
  }
}

// An independent reading: python3-zstandard unpacks the dump's hex with the memo
// file's dictionary, found at its documented place, to the engine's text.
TEST(MkdictPacked, AnIndependentZstdReaderUnpacksTheDump) {
  const std::string python = tooltest::PythonWith("json zstandard");
  if (python.empty()) GTEST_SKIP() << "needs python3 with python3-zstandard";
  tb::TTempDir dir;
  bool oneLine = false;
  const std::string source = WriteSource(dir, "dsl", &oneLine);
  ASSERT_EQ(RunTool(dir, {"mkdict", "--en-ro", source, "--out", dir.PathOf("out")}).exitCode, 0);
  const tooltest::TRun dump = RunTool(dir, {"dump", dir.PathOf("out/er.dat"), "--format", "json"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  WriteText(dir.PathOf("er.json"), dump.out);
  WriteText(dir.PathOf("read.py"),
            "import json, sys\n"
            "sys.path.insert(0, sys.argv[1])\n"
            "import packed_article\n"
            "d = packed_article.memo_dictionary(sys.argv[3])\n"
            "for r in json.load(open(sys.argv[2]))['records']:\n"
            "    v = r['values']\n"
            "    text = packed_article.unpack(bytes.fromhex(v['ARTICOL']), d).decode()\n"
            "    print(v['ENGLEZA'] + '\\t' + text.replace('\\n', '|'))\n");
  const std::string cmd = python + " " + tooltest::Quoted(dir.PathOf("read.py")) + " " +
                          tooltest::Quoted(tooltest::kScripts) + " " +
                          tooltest::Quoted(dir.PathOf("er.json")) + " " +
                          tooltest::Quoted(dir.PathOf("out/er.MB")) + " >" +
                          tooltest::Quoted(dir.PathOf("read.out")) + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << tooltest::TextOf(dir.PathOf("read.out"));
  std::string expected;
  const TRead er = ReadArticles(dir.PathOf("out/er.dat"));
  for (const auto& [word, text] : er.Stored) {
    std::string flat = text;
    for (char& c : flat) c = c == '\n' ? '|' : c;
    expected += word + "\t" + flat + "\n";
  }
  EXPECT_TRUE(tooltest::TextOf(dir.PathOf("read.out")) == expected);
  EXPECT_GT(er.Packed, kWords * 9 / 10);
}

// A frame damaged in the memo file: locate --article warns that the article is
// damaged and gives the translation; the other records read on.
TEST(MkdictPacked, ADamagedArticleIsReportedAndTheOthersReadOn) {
  tb::TTempDir dir;
  bool oneLine = false;
  const std::string source = WriteSource(dir, "xdxf", &oneLine);
  ASSERT_EQ(RunTool(dir, {"mkdict", "--en-ro", source, "--out", dir.PathOf("out")}).exitCode, 0);
  const std::string memo = fs::canonical(dir.PathOf("out/er.MB")).string();
  // The first article after the dictionary block: the sub-allocated block that follows it.
  tb::TByteVec bytes = tb::ReadFile(memo);
  const size_t dictionaryChunks = bytes[kDictionaryBlockAt + 1] | bytes[kDictionaryBlockAt + 2]
                                                                      << 8;
  const size_t sub = kDictionaryBlockAt + dictionaryChunks * 4096;
  ASSERT_EQ(bytes[sub], 3);  // a sub-allocated block
  const size_t first = sub + bytes[sub + 12] * 16u;
  ASSERT_EQ(bytes[first], kPackedMark);
  bytes[first + 12] ^= 0x5A;
  tb::WriteFile(memo, bytes);
  const tooltest::TRun damaged =
      RunTool(dir, {"locate", dir.PathOf("out/er.dat"), Headword(0), "--article"});
  EXPECT_EQ(damaged.exitCode, 0);
  EXPECT_NE(damaged.err.find("damaged article"), std::string::npos) << damaged.err;
  const tooltest::TRun next =
      RunTool(dir, {"locate", dir.PathOf("out/er.dat"), Headword(1), "--article"});
  EXPECT_EQ(next.out, Headword(1) + "\n" + Joined(LinesOf(1), "\n") + "\n");
  EXPECT_EQ(next.err, "");
}

// Headwords whose articles are the same bytes (word i and word i + 100 here) share one
// blob; a change of one record's article leaves the others sharing it as they were.
TEST(MkdictPacked, RecordsSharingAnArticleKeepItWhenOneOfThemChanges) {
  tb::TTempDir dir;
  auto articleOf = [](int word) {  // 40 words of text, hard to pack below the shared size
    std::string text;
    uint32_t seed = static_cast<uint32_t>(word % 100) * 2654435761u + 1;
    for (int w = 0; w < 40; ++w) {
      seed = seed * 1103515245u + 12345u;
      text += (w ? " " : "") + std::string("w") + std::to_string(seed >> 20);
    }
    return text;
  };
  std::string tsv;
  for (int i = 0; i < 300; ++i) tsv += Headword(i) + "\t" + articleOf(i) + "\n";
  WriteText(dir.PathOf("s.tsv"), tsv);
  ASSERT_EQ(
      RunTool(dir, {"mkdict", "--en-ro", dir.PathOf("s.tsv"), "--out", dir.PathOf("out")}).exitCode,
      0);
  const std::string er = dir.PathOf("out/er.dat");
  auto recordOf = [&](int word) {
    return RunTool(dir, {"locate", er, Headword(word)}).out;  // the article column as its reference
  };
  auto field = [](const std::string& json, const std::string& name) {
    const size_t at = json.find("\"" + name + "\": ") + name.size() + 4;
    return json.substr(at, json.find_first_of(",}", at) - at);
  };
  ASSERT_EQ(field(recordOf(7), "ARTICOL"), field(recordOf(107), "ARTICOL"));  // one blob for both
  ASSERT_NE(field(recordOf(7), "ARTICOL"), field(recordOf(8), "ARTICOL"));
  const std::string before = RunTool(dir, {"locate", er, Headword(107), "--article"}).out;
  // "a new article", written plain as a blob is given: in hexadecimal.
  EXPECT_EQ(before, Headword(107) + "\n" + articleOf(107) + "\n");
  ASSERT_EQ(
      RunTool(dir, {"set", er, field(recordOf(7), "recno"), "ARTICOL=61206e65772061727469636c65"})
          .exitCode,
      0);
  EXPECT_EQ(RunTool(dir, {"locate", er, Headword(7), "--article"}).out,
            Headword(7) + "\na new article\n");
  EXPECT_EQ(RunTool(dir, {"locate", er, Headword(107), "--article"}).out, before);
  EXPECT_EQ(RunTool(dir, {"locate", er, Headword(207), "--article"}).out,
            Headword(207) + "\n" + articleOf(207) + "\n");
}

#ifdef VEXA_HAVE_PXLIB

// pxlib opens the table and reads every record's memo from the .MB: the stored form,
// which unpacks to the engine's text.
TEST(MkdictPacked, PxlibReadsTheTableAndItsMemoFile) {
  tb::TTempDir dir;
  bool oneLine = false;
  const std::string source = WriteSource(dir, "tsv", &oneLine);
  ASSERT_EQ(RunTool(dir, {"mkdict", "--en-ro", source, "--out", dir.PathOf("out")}).exitCode, 0);
  const TRead er = ReadArticles(dir.PathOf("out/er.dat"));
  ASSERT_EQ(er.Articles.size(), size_t{kWords});
  pxdoc_t* px = PX_new();
  ASSERT_GE(PX_open_file(px, dir.PathOf("out/er.dat").c_str()), 0);
  {
    pxblob::TPxBlobFile mb(px, dir.PathOf("out/er.MB"));
    ASSERT_TRUE(mb.Open());
    ASSERT_EQ(PX_get_num_records(px), kWords);
    pxfield_t* fields = PX_get_fields(px);
    const int keyWidth = fields[0].px_flen, textWidth = fields[1].px_flen;
    std::vector<char> record(static_cast<size_t>(PX_get_recordsize(px)));
    auto entry = er.Articles.begin();
    for (int i = 0; i < kWords; ++i, ++entry) {
      ASSERT_TRUE(PX_get_record(px, i, record.data()));
      std::string stored;
      ASSERT_EQ(pxblob::ReadMemo(px, fields[2], record.data() + keyWidth + textWidth, &stored), 1)
          << i;
      EXPECT_EQ(RichToPlain(packedtext::ArticleTextOf(stored, dir.PathOf("out/er.MB"))),
                entry->second)
          << i;
    }
  }
  PX_close(px);
  PX_delete(px);
}

#endif  // VEXA_HAVE_PXLIB

}  // namespace
