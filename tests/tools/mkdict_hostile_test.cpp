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

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/table_builder.h"
#include "tools/tool_run.h"

namespace {

using tb::TByteVec;
using tooltest::RunTool;
using tooltest::TRun;

TByteVec Bytes(const std::string& s) { return TByteVec(s.begin(), s.end()); }

// text as one gzip member (level 1: the bombs are large).
[[maybe_unused]] std::string Gzip(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// count zero bytes as one gzip member, made a piece at a time.
[[maybe_unused]] std::string GzipOfZeros(int64_t count) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  const std::string zeros(1 << 20, '\0');
  std::string out, chunk(1 << 16, '\0');
  for (int64_t left = count; left >= 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, zeros.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(n);
    left -= static_cast<int64_t>(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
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

const std::string kTsv = [] {
  std::string t;
  for (int i = 0; i < 1000; ++i) t += "word" + std::to_string(i) + "\tcuvânt" + std::to_string(i) + "\n";
  return t;
}();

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
  // The output folder holds an old build's files; answers their bytes.
  void SetUp() override {
    std::filesystem::create_directory(out);
    const TRun r = RunTool(dir, {"mkdict", "--en-ro", dir.Write("old.tsv", Bytes("old\tvechi\n")), "--out", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    old = Folder();
  }
  std::vector<std::pair<std::string, TByteVec>> Folder() const {
    std::vector<std::pair<std::string, TByteVec>> files;
    for (const auto& e : std::filesystem::directory_iterator(out))
      files.emplace_back(e.path().filename().string(),
                         e.is_directory() ? Bytes("(folder)") : tb::ReadFile(e.path().string()));
    std::sort(files.begin(), files.end());
    return files;
  }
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
  const std::string xdxfHead = "<xdxf>\n<ar><k>good</k>bun</ar>\n";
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
    EXPECT_LT(r.out.size(), 2000u) << c.name;
  }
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
  // As root: a file with another file mounted on it cannot be renamed or replaced.
  if (::geteuid() != 0) return;
  std::filesystem::remove(out + "/re-fold.dx");
  ASSERT_EQ(RunTool(dir, {"mkdict", "--en-ro", dir.PathOf("old.tsv"), "--out", out}).exitCode, 0);
  old = Folder();
  const std::string mounted = out + "/re.dx", cover = dir.Write("cover", Bytes("cover"));
  if (std::system(("mount --bind " + tooltest::Quoted(cover) + " " + tooltest::Quoted(mounted) +
                   " 2>/dev/null").c_str()) != 0)
    return;
  r = Mkdict(source);
  std::system(("umount " + tooltest::Quoted(mounted)).c_str());
  ExpectRefused(r, mounted, "mount point");
}

}  // namespace
