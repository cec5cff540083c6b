// Articles taken by offset from a data file read once: streamed when asked in
// ascending order (only a window held), held whole otherwise; the end of the
// text and damage after the last article are still found.
#include "dictionary/article_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/stardict.h"
#include "engine/table_builder.h"
#include "gzip_member.h"

namespace {

using tb::TByteVec;

// The running number makes the pieces differ, so an article taken from a wrong offset shows. The
// text is 2,888,890 bytes: 9 fixed bytes for each of the 200,000 pieces plus 1,088,890 digits.
const std::string kText = [] {
  std::string t;
  for (int i = 0; i < 200000; ++i) t += "article " + std::to_string(i) + ";";
  return t;  // about 3 MB
}();

// Copies by length, not up to a zero byte, so gzip data and .idx records with zeros inside are
// written whole. Returns the path of the file.
std::string WriteFile(tb::TTempDir& dir, const std::string& name, const std::string& bytes) {
  return dir.Write(name, TByteVec(bytes.begin(), bytes.end()));
}

// A byte range of the uncompressed text, also when the file is gzip.
struct TAsk {
  uint64_t Offset, Size;
};

TEST(ArticleWindow, GivesEveryArticleAskedForPlainOrGzipInEitherOrder) {
  tb::TTempDir dir;
  const std::string plain = WriteFile(dir, "d.dict", kText);
  const std::string gz = WriteFile(dir, "d.dict.dz", GzipMember(kText));
  const uint64_t n = kText.size();
  struct TCase {
    const char* Name;
    bool Ascending;
    std::vector<TAsk> Asks;
  };
  // Ascending refers to the start offsets only. {15, 100} ends at 115 and the next ask starts at
  // 90, so bytes already given must still be held. Asks of size 0 succeed, even at n, the very end
  // of the text.
  const TCase cases[] = {
      {"ascending, apart", true, {{0, 10}, {100000, 50}, {n / 2, 70000}, {n - 5, 5}}},
      {"ascending, the same offset twice and overlapping",
       true,
       {{10, 20}, {10, 20}, {15, 100}, {15, 0}, {90, 1000}}},
      {"ascending, one article across the whole text", true, {{0, n}, {n, 0}}},
      {"any order", false, {{n - 5, 5}, {0, 10}, {n / 2, 70000}, {3, 4}}},
  };
  for (const TCase& c : cases) {
    for (const std::string& path : {plain, gz}) {
      TArticleWindow window;
      std::string error;
      ASSERT_TRUE(window.Open(path, c.Ascending, &error)) << error;
      for (const TAsk& a : c.Asks) {
        std::string_view got;
        ASSERT_EQ(window.Get(a.Offset, a.Size, &got), TArticleWindow::TResult::Got)
            << c.Name << " " << path << " " << a.Offset;
        EXPECT_EQ(got, std::string_view(kText).substr(a.Offset, a.Size)) << c.Name;
      }
      // Finish has to read on to the end: the second case stops asking at byte 1090, yet TextSize
      // must then be the full n.
      EXPECT_TRUE(window.Finish(&error)) << c.Name << ": " << error;
      EXPECT_EQ(window.TextSize(), n) << c.Name;
    }
  }
}

TEST(ArticleWindow, AscendingAsksHoldOnlyAWindowOfTheText) {
  tb::TTempDir dir;
  const std::string path = WriteFile(dir, "d.dict.dz", GzipMember(kText));
  TArticleWindow window;
  std::string error;
  ASSERT_TRUE(window.Open(path, true, &error)) << error;
  size_t most = 0;
  for (uint64_t at = 0; at + 40 <= kText.size(); at += 997) {
    std::string_view got;
    ASSERT_EQ(window.Get(at, 40, &got), TArticleWindow::TResult::Got);
    // Measured after each of the roughly 2,900 asks, so this is the peak and not what is left at
    // the end. The bound of 262,144 bytes is about an eleventh of the text.
    most = std::max(most, window.HeldBytes());
  }
  EXPECT_LT(most, size_t{256} << 10) << "held of a " << kText.size() << "-byte text";
}

TEST(ArticleWindow, TheEndOfTheTextDamageAndBrokenOrderAreTold) {
  tb::TTempDir dir;
  const std::string gz = GzipMember(kText);
  std::string damaged = gz;
  // A gzip member ends with a 4-byte CRC and a 4-byte length, so the sixth byte from the end lies
  // in the CRC. The compressed data stays intact: articles are still given, and only Finish meets
  // the mismatch, with zlib's message.
  damaged[damaged.size() - 6] ^= 0x01;  // the CRC, after every article
  std::string_view got;
  std::string error;
  {
    TArticleWindow window;
    ASSERT_TRUE(window.Open(WriteFile(dir, "a.dict", kText), true, &error));
    // Two bytes are left and three are asked for. An article that runs over the end is refused,
    // not cut short, and the size of the text is known from then on.
    EXPECT_EQ(window.Get(kText.size() - 2, 3, &got), TArticleWindow::TResult::PastEnd);
    EXPECT_EQ(window.TextSize(), kText.size());
  }
  {
    TArticleWindow window;
    ASSERT_TRUE(window.Open(WriteFile(dir, "b.dict.dz", damaged), true, &error));
    ASSERT_EQ(window.Get(0, 100, &got), TArticleWindow::TResult::Got);
    EXPECT_FALSE(window.Finish(&error));
    EXPECT_NE(error.find("incorrect data check"), std::string::npos) << error;
  }
  {
    TArticleWindow window;
    ASSERT_TRUE(window.Open(WriteFile(dir, "c.dict", kText), true, &error));
    ASSERT_EQ(window.Get(500000, 10, &got), TArticleWindow::TResult::Got);
    // The window was opened for ascending asks and has moved to 500000, so going back to 10 is
    // Failed, not PastEnd. The reason is read from Error().
    EXPECT_EQ(window.Get(10, 10, &got), TArticleWindow::TResult::Failed);
    EXPECT_NE(window.Error().find("out of order"), std::string::npos) << window.Error();
  }
  {
    TArticleWindow window;
    ASSERT_TRUE(window.Open(WriteFile(dir, "empty.dict", ""), true, &error)) << error;
    EXPECT_EQ(window.Get(0, 0, &got), TArticleWindow::TResult::Got);
    EXPECT_EQ(window.Get(0, 1, &got), TArticleWindow::TResult::PastEnd);
    EXPECT_TRUE(window.Finish(&error));
  }
}

// Collects what a reader gives, one line an entry.
class TLines : public TEntrySink {
 public:
  std::vector<std::string> Lines;
  void Entry(std::string_view headword, const std::vector<std::string>& translations,
             std::string_view) override {
    std::string line(headword);
    for (const std::string& t : translations) line += "|" + t;
    Lines.push_back(line);
  }
};

// Builds a StarDict .idx: each word, a zero byte, then offset and size as 32-bit big-endian
// numbers. An offset of 11 becomes 00 00 00 0B.
std::string Idx(const std::vector<std::pair<std::string, TAsk>>& words) {
  std::string idx;
  auto be32 = [&](uint64_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) idx.push_back(static_cast<char>(v >> shift));
  };
  for (const auto& [word, at] : words) {
    idx += word;
    idx.push_back('\0');
    be32(at.Offset);
    be32(at.Size);
  }
  return idx;
}

TEST(ArticleWindow, StarDictArticlesInAnyOrderOfTheDictFile) {
  const std::string ifo =
      "StarDict's dict ifo file\nversion=2.4.2\nwordcount=3\nsametypesequence=m\n";
  // The same three entries with their articles stored in the .idx's order and
  // in the reverse order.
  struct TCase {
    const char* Name;
    std::string Dict, Idx;
  };
  // Offsets count UTF-8 bytes, with ă taking two: "măr" fills 0 to 3, "pară" 5 to 9 and "casă" 11
  // to 15. Taken in .idx order the offsets run 0, 11, 5 and then 12, 0, 6, so both cases step
  // back. The bars belong to no article, so a size one too long would show in the line.
  const TCase cases[] = {
      {"in order", "măr|pară|casă", Idx({{"apple", {0, 4}}, {"house", {11, 5}}, {"pear", {5, 5}}})},
      {"reversed", "casă|pară|măr", Idx({{"apple", {12, 4}}, {"house", {0, 5}}, {"pear", {6, 5}}})},
  };
  const std::vector<std::string> want = {"apple|măr", "house|casă", "pear|pară"};
  for (const TCase& c : cases) {
    for (bool zipped : {false, true}) {
      // A new folder for each run, so that d.dict and d.dict.dz never lie side by side and the
      // reader has just the one under test.
      tb::TTempDir d;
      const std::string ifoPath = WriteFile(d, "d.ifo", ifo);
      WriteFile(d, "d.idx", c.Idx);
      WriteFile(d, zipped ? "d.dict.dz" : "d.dict", zipped ? GzipMember(c.Dict) : c.Dict);
      TLines sink;
      TSkipLog skips;
      int64_t entries = 0;
      std::string error;
      ASSERT_TRUE(ReadStarDict(ifoPath, &sink, &skips, &entries, &error))
          << c.Name << ": " << error;
      EXPECT_EQ(sink.Lines, want) << c.Name << (zipped ? " zipped" : "");
    }
  }
}

}  // namespace
