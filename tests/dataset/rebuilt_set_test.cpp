// TALPTable over a dictionary folder that mkdict rebuilds meanwhile: a table
// opened before a rebuild reads its own build to the end (its memo file, side
// index and folded side index opened later come from the same build), and a
// table opened afterwards reads the new one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dataset/alp_article.h"
#include "dataset/alp_table.h"
#include "tests/dataset/dict_fixture.h"

namespace {

// Headwords w0000..: each article names its build, "A w0001" or "B w0001 bbb...".
void WriteSource(const std::string& path, char tag, int words) {
  std::ofstream out(path);
  for (int i = 0; i < words; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "ţw%04d\t%c ţw%04d%s\n", i, tag, i,
                  tag == 'B' ? " bbbbbbbbbbbbbbbbbbbbbbbbb" : "");
    out << line;
  }
}

class RebuiltSet : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSource(dir.PathOf("a.tsv"), 'A', 300);
    WriteSource(dir.PathOf("b.tsv"), 'B', 400);
    ASSERT_TRUE(Build('A'));
  }
  bool Build(char tag) const {
    const std::string cmd = std::string(VEXA_BIN_DIR) + "/vexa-table mkdict --en-ro '" +
                            dir.PathOf(tag == 'A' ? "a.tsv" : "b.tsv") + "' --out '" + out +
                            "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }
  // The build ('A', 'B') of the article the table shows for headword, found exactly
  // (key "ţw0042") or folded ("tw0042"); 0 when not found or not that headword's.
  static char ArticleBuild(TALPTable& t, int word, bool folded) {
    char headword[16];
    std::snprintf(headword, sizeof headword, "%sw%04d", folded ? "t" : "\xFE", word);
    if (folded ? !t.LocateFolded(headword) : !t.Locate("ENGLEZA", TVariant(std::string(headword)), loPartialKey))
      return 0;
    TArticle article;
    if (ReadArticle(t, &article, nullptr) != TArticleRead::Read) return 0;
    char expected[64];
    std::snprintf(expected, sizeof expected, "ţw%04d", word);
    const std::string& text = article.Text;
    const std::string a = std::string("A ") + expected;
    const std::string b = std::string("B ") + expected + " bbbbbbbbbbbbbbbbbbbbbbbbb";
    return text == a ? 'A' : text == b ? 'B' : 0;
  }

  tb::TTempDir dir;
  const std::string out = dir.PathOf("out");
};

// A table held open across a rebuild: its first article read, its side index and its
// folded side index all opened after the new build is in place, read the old build.
TEST_F(RebuiltSet, ATableOpenedBeforeARebuildReadsItsOwnBuild) {
  fx::TCurrentDir cwd(out);
  TALPTable t;
  t.SetTableName("er.dat");
  t.SetReadOnly(true);
  t.Open();
  ASSERT_TRUE(Build('B'));
  EXPECT_EQ(ArticleBuild(t, 42, false), 'A');
  EXPECT_EQ(ArticleBuild(t, 250, true), 'A');
  EXPECT_FALSE(t.Locate("ENGLEZA", TVariant(std::string("\xFEw0350")), loPartialKey));  // only B has it
  t.Close();
  t.Open();
  EXPECT_EQ(ArticleBuild(t, 350, false), 'B');
  EXPECT_EQ(ArticleBuild(t, 42, true), 'B');
}

// Tables opened, searched and read in a loop while mkdict rebuilds from two sources
// in turn: every article read is its headword's, of the build the table opened.
TEST_F(RebuiltSet, ReadsRacingRebuildsStayInOneBuild) {
  fx::TCurrentDir cwd(out);
  std::atomic<bool> done{false};
  std::atomic<int> rebuilds{0};
  std::thread rebuilder([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) rebuilds += Build(i % 2 ? 'A' : 'B');
    done = true;
  });
  int reads = 0, wrong = 0;
  for (int i = 0; !done; ++i) {
    TALPTable t;
    t.SetTableName("er.dat");
    t.SetReadOnly(true);
    try {
      t.Open();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      break;
    }
    const char first = ArticleBuild(t, i % 300, i % 2 == 1);
    const char second = ArticleBuild(t, (i * 7) % 300, i % 2 == 0);
    wrong += first == 0 || second != first;
    ++reads;
  }
  rebuilder.join();
  EXPECT_GT(rebuilds, 4);
  EXPECT_GT(reads, 20);
  EXPECT_EQ(wrong, 0) << "of " << reads;
}

}  // namespace
