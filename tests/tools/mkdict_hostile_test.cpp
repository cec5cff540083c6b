// mkdict over hostile and faulty sources: compressed files cut short or
// damaged, decompression bombs and endless sources, markup that never ends,
// pipes, and folders that cannot take the new files. Every refusal leaves the
// output folder as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/article.h"
#include "engine/table_builder.h"
#include "gzip_member.h"
#include "tools/tool_run.h"

namespace {

using tb::TByteVec;
using tooltest::RunTool;
using tooltest::TRun;

TByteVec Bytes(const std::string& s) { return TByteVec(s.begin(), s.end()); }

// text as one gzip member (level 1: the bombs are large).
std::string Gzip(const std::string& text) { return GzipMember(text, 1); }

// count bytes of pattern repeated, as one gzip member made a piece at a time.
std::string GzipOfRepeated(const std::string& pattern, int64_t count) {
  // The braces zero the allocator fields too, which deflateInit2 reads: null there selects zlib's
  // own malloc and free.
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // wrapper, so the result is a complete .gz file.
  deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string piece;
  while (piece.size() < (1u << 20)) piece += pattern;
  // Cut to whole patterns, so that pieces laid end to end never break one. A 4-byte pattern keeps
  // all 1,048,576 bytes, a 3-byte one would keep 1,048,575.
  piece.resize((1u << 20) / pattern.size() * pattern.size());
  std::string out, chunk(1 << 16, '\0');
  for (int64_t left = count;;) {
    // The last round takes only what is left. A count of 0 still runs one round with no input,
    // which gives a valid empty member.
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, piece.size()));
    z.next_in = reinterpret_cast<Bytef*>(piece.data());
    z.avail_in = static_cast<uInt>(n);
    left -= static_cast<int64_t>(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // One piece may need several output chunks. A chunk filled to its end means deflate may hold
    // more, so it is called again; next_in stays untouched because zlib moves it forward itself.
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk.data());
      z.avail_out = static_cast<uInt>(chunk.size());
      deflate(&z, flush);
      out.append(chunk.data(), chunk.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return out;
}

// dictd numbers: base64 digits, most significant first.
std::string Base64Number(uint64_t v) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The body runs once even for 0, which must give "A" and not an empty field. For 64 it puts down
  // "A" (64 % 64), then "B" in front of it: "BA".
  do {
    out.insert(out.begin(), kDigits[v % 64]);
    v /= 64;
  } while (v);
  return out;
}

std::string BigEndian32(uint32_t v) {
  // Each cast keeps the low 8 bits of the shifted value: 258 gives the bytes 00 00 01 02, the form
  // of the offsets and sizes in a StarDict .idx.
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The three texts below carry the same 1000 words, so a sound source in any of these formats must
// report "entries read: 1000".
const std::string kTsv = [] {
  std::string t;
  for (int i = 0; i < 1000; ++i) t += "word" + std::to_string(i) + "\tcuvânt" + std::to_string(i) + "\n";
  return t;
}();

// The # lines form the DSL header. After them a headword starts in the first column, and the tab
// in front of the next line makes that line part of its card.
const std::string kDsl = [] {
  std::string t = "#NAME \"t\"\n#INDEX_LANGUAGE \"English\"\n#CONTENTS_LANGUAGE \"Romanian\"\n\n";
  for (int i = 0; i < 1000; ++i) t += "word" + std::to_string(i) + "\n\t[trn]cuvânt" + std::to_string(i) + "[/trn]\n";
  return t;
}();

const std::string kXdxf = [] {
  std::string t = "<?xml version=\"1.0\"?>\n<xdxf lang_from=\"ENG\" lang_to=\"RUM\" format=\"visual\">\n";
  for (int i = 0; i < 1000; ++i)
    t += "<ar><k>word" + std::to_string(i) + "</k>cuvânt" + std::to_string(i) + "</ar>\n";
  return t + "</xdxf>\n";
}();

class MkdictHostile : public ::testing::Test {
 protected:
  // The output folder holds an old build's files; returns their bytes.
  void SetUp() override {
    std::filesystem::create_directory(out);
    const TRun r = RunTool(dir, {"mkdict", "--en-ro", dir.Write("old.tsv", Bytes("old\tvechi\n")), "--out", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    old = Folder();
  }
  std::vector<std::pair<std::string, TByteVec>> Folder() const { return tooltest::FolderSnapshot(out); }
  static std::string Names(const std::vector<std::pair<std::string, TByteVec>>& files) {
    std::string names;
    for (const auto& [name, bytes] : files) names += name + "(" + std::to_string(bytes.size()) + ") ";
    return names;
  }
  TRun Mkdict(const std::string& source) { return RunTool(dir, {"mkdict", "--en-ro", source, "--out", out}); }
  // Expects a refusal naming what, with the folder as it was.
  void ExpectRefused(const TRun& r, const std::string& what, const std::string& label) {
    EXPECT_EQ(r.exitCode, 3) << label << ": " << r.err;
    EXPECT_NE(r.err.find(what), std::string::npos) << label << ": " << r.err;
    EXPECT_LT(r.err.size(), 400u) << label;
    const auto now = Folder();
    EXPECT_TRUE(now == old) << label << ": " << Names(now) << " was " << Names(old);
  }
  tb::TTempDir dir;
  const std::string out = dir.PathOf("out");
  std::vector<std::pair<std::string, TByteVec>> old;
};

// ---- Markup that never ends ---------------------------------------------------------------

TEST_F(MkdictHostile, MarkupThatNeverEndsIsReportedNotSwallowed) {
  struct TCase {
    const char* name;
    std::string text;
    int exitCode;
    std::string message;  // in stderr (refused) or stdout (skipped and counted)
  };
  const std::string dslHead = "#NAME \"t\"\n\n";
  // One good article comes first. The "&" case therefore reads 2 entries, and the cases with a bad
  // key show that only the bad article is skipped, not the whole source.
  const std::string xdxfHead = "<xdxf>\n<ar><k>good</k>bun</ar>\n";
  // An article or comment without an end leaves the rest of the file in doubt and is refused with
  // exit code 3. A bad key inside a closed article costs that article alone: exit code 0 and a
  // count in the report.
  const TCase cases[] = {
      {"open.dsl", dslHead + "a\n\tb {{never closed\nc\n\td\n", 3,
       "the {{comment}} begun on line 4 never ends"},
      {"ar.xdxf", xdxfHead + "<ar><k>x</k>y\n</xdxf>\n", 3, "never ends (no </ar>)"},
      {"key.xdxf", xdxfHead + "<ar><k>x y</ar>\n</xdxf>", 0,
       "XDXF article with a <k> key that never ends: 1"},
      {"amp.xdxf", xdxfHead + "<ar><k>amp</k>" + std::string(4 << 20, '&') + "</ar>\n</xdxf>", 0,
       "entries read: 2"},
      {"keys.xdxf", xdxfHead + "<ar>" + [] {
         std::string k;
         for (int i = 0; i < 100000; ++i) k += "<k>";
         return k;
       }() + "</k>x</ar>\n</xdxf>", 0, "XDXF article without a <k> key: 1"},
  };
  for (const TCase& c : cases) {
    const TRun r = Mkdict(dir.Write(c.name, Bytes(c.text)));
    if (c.exitCode == 3) {
      ExpectRefused(r, c.message, c.name);
      continue;
    }
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << ": " << r.out;
    // The report stays small although one article here holds 4 MiB of text.
    EXPECT_LT(r.out.size(), 2000u) << c.name;
  }
}

// A '<' that no '>' follows is text: the article goes on after it, line by line.
TEST(ArticleMarkup, ALessThanSignWithoutItsEndIsTextNotTheRestOfTheArticle) {
  std::vector<std::string> parts;
  ArticleParts("a <b then more\nsecond line", TArticleMarkup::Tags, &parts, {});
  EXPECT_EQ(parts, (std::vector<std::string>{"a <b then more", "second line"}));
  parts.clear();
  // The tags that do close are taken out, which leaves "xy"; the "<z" at the end of the text has
  // no ">" and stays as it stands.
  ArticleParts("x<i>y</i>\n<z", TArticleMarkup::Tags, &parts, {});
  EXPECT_EQ(parts, (std::vector<std::string>{"xy", "<z"}));
}

// ---- The file set replaced as one -------------------------------------------------------

TEST_F(MkdictHostile, ATargetThatCannotBeReplacedPutsTheOldSetBack) {
  const std::string source = dir.Write("new.tsv", Bytes(kTsv));
  // The last file of the set (re-fold.dx) is a folder: every file before it has been
  // put in place when its turn fails.
  const std::string blocker = out + "/re-fold.dx";
  std::filesystem::remove(blocker);
  std::filesystem::create_directory(blocker);
  tb::WriteFile(blocker + "/inside", Bytes("x"));
  old = Folder();
  TRun r = Mkdict(source);
  ExpectRefused(r, "cannot put " + blocker + " in place", "folder in the way");
  EXPECT_TRUE(std::filesystem::exists(blocker + "/inside"));
  std::filesystem::remove_all(blocker);
  // A link of another program's at a name of the set is not taken for the set's own.
  std::filesystem::create_symlink(dir.Write("elsewhere", Bytes("x")), blocker);
  old = Folder();
  ExpectRefused(Mkdict(source), "cannot put " + blocker + " in place", "link in the way");
  std::filesystem::remove(blocker);
  // As root: a file of the old set with another file mounted on it cannot be removed.
  // The new set goes in place all the same; the old one stays until a later build.
  if (::geteuid() != 0) return;
  std::filesystem::remove(out + "/re-fold.dx");
  ASSERT_EQ(RunTool(dir, {"mkdict", "--en-ro", dir.PathOf("old.tsv"), "--out", out}).exitCode, 0);
  const std::string mounted = std::filesystem::canonical(out + "/re.dx").string();
  const std::string cover = dir.Write("cover", Bytes("cover"));
  if (std::system(("mount --bind " + tooltest::Quoted(cover) + " " + tooltest::Quoted(mounted) +
                   " 2>/dev/null").c_str()) != 0)
    return;
  r = Mkdict(source);
  std::system(("umount " + tooltest::Quoted(mounted)).c_str());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(std::filesystem::canonical(out + "/re.dx").string(), mounted);
  EXPECT_TRUE(std::filesystem::exists(mounted));
  ASSERT_EQ(Mkdict(source).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(mounted));  // cleared by the next build
}

// ---- Compressed sources checked to their end ---------------------------------------------

// The files of one source in each format, 1000 entries, its compressed file given by kind.
struct TSourceFiles {
  std::string source;  // the file given to mkdict
  std::string packed;  // the name of its compressed file
  std::vector<std::pair<std::string, std::string>> files;
};

// Builds the files in memory; the caller writes them. Tsv, dsl and xdxf are one packed file each.
// The other kinds need companions, and there source is the file named to mkdict while packed is
// the one beside it. A kind not tested for by name gives StarDict files with a packed .dict.
TSourceFiles Files(const std::string& kind) {
  if (kind == "tsv") return {"d.tsv.gz", "d.tsv.gz", {{"d.tsv.gz", Gzip(kTsv)}}};
  if (kind == "dsl") return {"d.dsl.dz", "d.dsl.dz", {{"d.dsl.dz", Gzip(kDsl)}}};
  if (kind == "xdxf") return {"d.xdxf.dz", "d.xdxf.dz", {{"d.xdxf.dz", Gzip(kXdxf)}}};
  std::string dict, index, idx;
  for (int i = 0; i < 1000; ++i) {
    const std::string word = "word" + std::to_string(i), body = word + "\n   cuvânt" + std::to_string(i) + "\n";
    // The size of dict before the body is added is the body's offset, so the append has to come
    // last. The first body is 18 bytes long, which puts "word0" at "A" with size "S" and "word1"
    // at "S".
    index += word + "\t" + Base64Number(dict.size()) + "\t" + Base64Number(body.size()) + "\n";
    idx += word + std::string(1, '\0') + BigEndian32(static_cast<uint32_t>(dict.size())) +
           BigEndian32(static_cast<uint32_t>(body.size()));
    dict += body;
  }
  if (kind == "dictd") return {"d.index", "d.dict.dz", {{"d.index", index}, {"d.dict.dz", Gzip(dict)}}};
  // StarDict: headwords in the order StarDict sorts them (byte order of the lower case).
  std::vector<std::pair<std::string, std::string>> sorted;
  for (int i = 0; i < 1000; ++i) sorted.push_back({"word" + std::to_string(i), "cuvânt" + std::to_string(i)});
  // Sorted as text, not by number: word1, word10, word100, word101 and so on. The words are all
  // lower case, so plain byte order is enough.
  std::sort(sorted.begin(), sorted.end());
  // The bodies are laid out afresh in sorted order, so the offsets have to start from 0 again.
  dict.clear();
  idx.clear();
  for (const auto& [word, text] : sorted) {
    idx += word + std::string(1, '\0') + BigEndian32(static_cast<uint32_t>(dict.size())) +
           BigEndian32(static_cast<uint32_t>(text.size()));
    dict += text;
  }
  // idxfilesize is the size of the index before compression, also where the index itself is
  // packed.
  const std::string ifo = "StarDict's dict ifo file\nversion=2.4.2\nwordcount=1000\nidxfilesize=" +
                          std::to_string(idx.size()) + "\nbookname=t\nsametypesequence=m\n";
  if (kind == "idx")
    return {"d.ifo", "d.idx.gz", {{"d.ifo", ifo}, {"d.idx.gz", Gzip(idx)}, {"d.dict", dict}}};
  return {"d.ifo", "d.dict.dz", {{"d.ifo", ifo}, {"d.idx", idx}, {"d.dict.dz", Gzip(dict)}}};
}

TEST_F(MkdictHostile, CompressedSourcesCutShortOrDamagedAreRefused) {
  struct TDamage {
    const char* name;
    std::string (*apply)(std::string);
  };
  // A gzip member ends in 8 bytes: the CRC, then the length of the text. Byte size - 8 is
  // therefore the first of the CRC and size - 4 the first of the length, and ^ 1 turns over a
  // single bit. Cutting 4 bytes leaves the CRC but no length.
  const TDamage damages[] = {
      {"sound", [](std::string s) { return s; }},
      {"cut in half", [](std::string s) { return s.substr(0, s.size() / 2); }},
      {"trailer cut", [](std::string s) { return s.substr(0, s.size() - 4); }},
      {"bad CRC", [](std::string s) { return s.replace(s.size() - 8, 1, 1, static_cast<char>(s[s.size() - 8] ^ 1)); }},
      {"bad length", [](std::string s) { return s.replace(s.size() - 4, 1, 1, static_cast<char>(s[s.size() - 4] ^ 1)); }},
  };
  for (const char* kind : {"tsv", "dsl", "xdxf", "dictd", "idx", "stardict"}) {
    for (const TDamage& d : damages) {
      const std::string label = std::string(kind) + ", " + d.name;
      // A folder for each pair of kind and damage, "tsv-0" for the sound tsv, so that no source
      // finds the companion files of another case.
      const std::string folder = dir.PathOf(std::string(kind) + "-" + std::to_string(&d - damages));
      std::filesystem::create_directory(folder);
      TSourceFiles f = Files(kind);
      for (auto& [name, bytes] : f.files)
        tb::WriteFile(folder + "/" + name, Bytes(name == f.packed ? d.apply(bytes) : bytes));
      const TRun r = Mkdict(folder + "/" + f.source);
      // The control case: the same files undamaged must build, which shows that the refusals come
      // from the damage. The name is compared as a string because == on two char pointers would
      // compare addresses.
      if (d.name == std::string("sound")) {
        EXPECT_EQ(r.exitCode, 0) << label << ": " << r.err;
        EXPECT_NE(r.out.find("entries read: 1000"), std::string::npos) << label << ": " << r.out;
        SetUp();  // the old files again
        continue;
      }
      // The message names the packed file, which for dictd and StarDict is not the file given on
      // the command line.
      ExpectRefused(r, folder + "/" + f.packed + ": damaged or cut short", label);
    }
  }
}

TEST_F(MkdictHostile, FoldersEmptyFilesAndLongLinesHaveTheirOwnMessages) {
  std::filesystem::create_directory(dir.PathOf("folder.tsv"));
  ExpectRefused(Mkdict(dir.PathOf("folder.tsv")), "folder.tsv is a folder", "folder");
  ExpectRefused(Mkdict(dir.Write("empty.dsl", {})), "empty.dsl is empty", "empty");
  // Compressed nothing is still a sound gzip member, so it passes the damage check and is refused
  // for its lack of entries.
  ExpectRefused(Mkdict(dir.Write("empty.tsv.gz", Bytes(Gzip("")))), "no dictionary entries", "empty gzip");
  // Lines of megabytes: left out and counted, echoed cut to 60 characters.
  const std::string huge(3 << 20, 'x');
  // Five lines: two good pairs, two lines of more than 3 MiB that are left out, and one of 500,000
  // bytes, which is within the line limit but has no tab. That gives the counts 2, 2 and 1 below.
  const TRun r = Mkdict(dir.Write("long.tsv", Bytes("a\tb\n" + huge + "\n" + huge.substr(0, 500000) + "\nc\t" + huge + "\nd\te\n")));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("entries read: 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("line longer than 1 MiB, left out: 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("TSV line without a tab: 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(std::string(60, 'x') + "\u2026 (500000 bytes)"), std::string::npos) << r.out;
  EXPECT_LT(r.out.size(), 2000u);
}

TEST_F(MkdictHostile, APipeIsReadOnce) {
  const std::string fifo = dir.PathOf("pipe.tsv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for writing waits until someone opens it for reading, so the writer needs a
  // thread of its own while mkdict runs.
  std::thread writer([&] {
    FILE* f = std::fopen(fifo.c_str(), "wb");
    if (!f) return;
    std::fwrite(kTsv.data(), 1, kTsv.size(), f);
    std::fclose(f);
  });
  const TRun r = Mkdict(fifo);
  writer.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("entries read: 1000"), std::string::npos) << r.out;
}

// ---- Bombs and endless sources ------------------------------------------------------------

// A shell prefix limiting vexa-table's address space, where the runner allows it
// (AddressSanitizer reserves more address space than any such limit).
std::string MemoryLimit() {
#if defined(__SANITIZE_ADDRESS__)
  return "";
#else
  // 1536 * 1024 = 1,572,864 KiB. The semicolon ends the command, so the shell lowers its own limit
  // first and the tool started after it inherits it.
  return "ulimit -v " + std::to_string(1536 * 1024) + ";";  // 1.5 GiB, in KiB
#endif
}

TEST_F(MkdictHostile, BombsAndEndlessSourcesStopAtTheirLimit) {
  // 300 MiB once unpacked, above the 256 MiB limit. The line bomb below has only 60 MiB, but in
  // lines of 4 bytes, 15,728,640 of them, so it meets the limit on translations instead.
  const std::string zeros = GzipOfRepeated(std::string(1, '\0'), int64_t{300} << 20);
  const std::string lines = GzipOfRepeated("a\tb\n", int64_t{60} << 20);
  struct TCase {
    std::string label;
    std::vector<std::pair<std::string, std::string>> files;  // written beside each other
    std::string source, message;
  };
  const TSourceFiles dictd = Files("dictd"), idx = Files("idx");
  // Where a format has several files, only one is the bomb and the rest come from sound sets, so
  // the limit is what the run fails on. The cases named /dev/zero never reach an end of file.
  const TCase cases[] = {
      {"dsl", {{"b.dsl.dz", zeros}}, "b.dsl.dz", "more than 256 MiB of text"},
      {"xdxf", {{"b.xdxf.dz", zeros}}, "b.xdxf.dz", "more than 256 MiB of text"},
      {"dictd", {{"b.index", dictd.files[0].second}, {"b.dict.dz", zeros}}, "b.index", "more than 256 MiB of text"},
      {"stardict idx", {{"b.ifo", idx.files[0].second}, {"b.idx.gz", zeros}, {"b.dict", idx.files[2].second}}, "b.ifo", "more than 256 MiB of text"},
      {"tsv lines", {{"b.tsv.gz", lines}}, "b.tsv.gz", "translations (8 for every record it can hold); reading stopped"},
      {"/dev/zero dsl", {}, "/dev/zero.dsl", "more than 256 MiB of text"},
      {"/dev/zero index", {{"zero.dict", "x"}}, "/dev/zero.index", "more than 256 MiB of text"},
      {"/dev/zero ifo", {}, "/dev/zero.ifo", "more than 256 MiB of text"},
  };
  for (const TCase& c : cases) {
    for (const auto& [name, bytes] : c.files) tb::WriteFile(dir.PathOf(name), Bytes(bytes));
    std::string source = dir.PathOf(c.source);
    if (c.source.rfind("/dev/zero", 0) == 0) {  // the device under the name of a format
      // "/dev/zero" is 9 characters, so "/dev/zero.dsl" leaves ".dsl" and the link is called
      // zero.dsl.
      source = dir.PathOf("zero" + c.source.substr(9));
      std::filesystem::remove(source);
      std::filesystem::create_symlink("/dev/zero", source);
    }
    // Called directly and not through Mkdict, which has no place for the memory limit.
    const TRun r = RunTool(dir, {"mkdict", "--en-ro", source, "--out", out}, MemoryLimit());
    ExpectRefused(r, c.message, c.label);
    // The cases share the name b: a b.dict.dz left by the dictd case would lie beside b.ifo in the
    // StarDict case.
    for (const auto& [name, bytes] : c.files) std::filesystem::remove(dir.PathOf(name));
  }
}

}  // namespace
