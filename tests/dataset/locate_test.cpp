// Locate: prefix search through the side index and by scan, compared with a
// brute-force search over the same rows; index state, damaged indexes, keys
// too long, and what the dataset shows after a search.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dataset/alp_table.h"
#include "platform/db/data_source.h"
#include "tests/dataset/dict_fixture.h"

namespace {

// Index of the row Locate should find for key, or -1: the first row whose
// leading bytes are not below the key, when they equal it.
int BruteForce(const fx::TRows& rows, const std::string& key, size_t wordSize) {
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string stored = rows[i].first;
    stored.resize(wordSize, '\0');
    stored += rows[i].second;  // the record image goes on into the next column
    std::string lead = stored.substr(0, std::min(stored.size(), key.size()));
    lead.resize(key.size(), '\0');
    int c = CompareKeyBytes(reinterpret_cast<const uint8_t*>(key.data()),
                            reinterpret_cast<const uint8_t*>(lead.data()), key.size());
    if (c > 0) continue;
    return c == 0 ? static_cast<int>(i) : -1;
  }
  return -1;
}

class Locate : public ::testing::Test {
 protected:
  tb::TTempDir dir;
  fx::TRows rows;

  void Build(const fx::TRows& r, const fx::TDictShape& shape = {}) {
    rows = r;
    ASSERT_EQ(fx::WriteDict(dir.PathOf("re.dat"), dir.PathOf("re.dx"), rows, shape), 0);
  }
  // Opens re.dat the way the window does: its folder current, bare name.
  void Open(TALPTable& t) {
    t.SetTableName("re.dat");
    t.SetReadOnly(true);
    t.Open();
  }
  std::string Word(TALPTable& t) { return t.Fields(0)->AsString(); }

  // Every key gives the brute-force answer; a miss leaves the record as it was.
  void ExpectAgreement(TALPTable& t, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      std::string before = Word(t);
      int expected = BruteForce(rows, key, 20);
      bool found = t.Locate("WORD", key, loPartialKey);
      EXPECT_EQ(found, expected >= 0) << "key '" << key << "'";
      if (found && expected >= 0) {
        EXPECT_EQ(Word(t), rows[static_cast<size_t>(expected)].first) << key;
        EXPECT_EQ(t.RecNo(), expected + 1) << key;  // full blocks: numbers are ordinals
      }
      if (!found) {
        EXPECT_EQ(Word(t), before) << key;
      }
    }
  }
};

std::vector<std::string> KeysFor(const fx::TRows& rows) {
  std::vector<std::string> keys = {
      "", "a", "w", "w0", "w00001", "w99999", "x", "A", "W0", "v", std::string(1, '\0'), "\xff"};
  for (size_t i = 0; i < rows.size(); i += 37) {
    const std::string& w = rows[i].first;
    for (size_t n = 1; n <= w.size(); ++n) keys.push_back(w.substr(0, n));
    keys.push_back(w + "z");
    std::string between = w;
    between.back() = static_cast<char>(between.back() + 1);
    keys.push_back(between);
  }
  keys.push_back(rows.back().first);
  keys.push_back(rows.front().first);
  return keys;
}

TEST_F(Locate, IndexedAndScanAgreeWithBruteForce) {
  Build(fx::NumberedWords(3000));  // 1 KiB blocks: a two-level index
  fx::TCurrentDir cwd(dir.Path());
  {
    TALPTable t;
    Open(t);
    ExpectAgreement(t, KeysFor(rows));
    EXPECT_EQ(t.Handle()->Index.State(), idxOpen);
  }
  std::filesystem::remove(dir.PathOf("re.dx"));
  {
    TALPTable t;
    Open(t);
    ExpectAgreement(t, KeysFor(rows));
    EXPECT_EQ(t.Handle()->Index.State(), idxNone);
  }
}

TEST_F(Locate, ExamplesFromTheWordList) {
  Build({{"ab", "1"}, {"abb", "2"}, {"abcd", "3"}, {"abd", "4"}, {"b", "5"}});
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  EXPECT_TRUE(t.Locate("WORD", std::string("abc"), loPartialKey));
  EXPECT_EQ(Word(t), "abcd");
  EXPECT_FALSE(t.Locate("WORD", std::string("abz"), loPartialKey));
  EXPECT_EQ(Word(t), "abcd");
  EXPECT_TRUE(t.Locate("WORD", std::string("a"), loPartialKey));  // below entry 0: descends into it
  EXPECT_EQ(Word(t), "ab");
  t.Last();
  EXPECT_TRUE(t.Locate("WORD", std::string(), loPartialKey));  // the first record
  EXPECT_EQ(Word(t), "ab");
  EXPECT_FALSE(t.Locate("WORD", std::string("A"), loPartialKey));  // bytes compared exactly
  EXPECT_TRUE(t.Locate("word", std::string("b"), loPartialKey));  // the name, case aside
  EXPECT_EQ(Word(t), "b");
  EXPECT_TRUE(t.Locate("WORD", TVariant{}, loPartialKey));  // null key: empty text
  EXPECT_EQ(Word(t), "ab");
}

// A key field other than the first column, or an option the search does not honour, is
// refused rather than ignored; the record stays where it was and no scroll event fires.
TEST_F(Locate, RefusesAKeyFieldOrOptionItDoesNotHonour) {
  Build({{"ab", "1"}, {"abcd", "3"}, {"b", "5"}});
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  int before = 0;
  t.BeforeScroll = [&](TDataSet&) { ++before; };
  Open(t);
  ASSERT_TRUE(t.Locate("WORD", std::string("b"), loPartialKey));
  before = 0;
  struct {
    const char* Fields;
    TLocateOptions Options;
  } refused[] = {{"TRANS", loPartialKey},
                 {"NOSUCH", loPartialKey},
                 {"", loPartialKey},
                 {"WORD;TRANS", loPartialKey},
                 {"WORD", loPartialKey | loCaseInsensitive},
                 {"WORD", loCaseInsensitive}};
  for (const auto& c : refused) {
    EXPECT_THROW(t.Locate(c.Fields, std::string("a"), c.Options), EDatabaseError) << c.Fields;
    EXPECT_EQ(Word(t), "b") << c.Fields;
  }
  EXPECT_EQ(before, 0);
}

// Without the partial-key option the first column must be the key itself.
TEST_F(Locate, WithoutPartialKeyTheWholeKey) {
  Build({{"ab", "1"}, {"abcd", "3"}, {"b", "5"}});
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  struct {
    const char* Key;
    const char* Found;  // null: not found
  } cases[] = {{"ab", "ab"}, {"abc", nullptr}, {"abcd", "abcd"}, {"b", "b"}, {"a", nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(t.Locate("WORD", std::string(c.Key), 0), c.Found != nullptr) << c.Key;
    if (c.Found) {
      EXPECT_EQ(Word(t), c.Found) << c.Key;
    }
  }
}

TEST_F(Locate, ScrollEventsAndTheLinkedWindow) {
  Build(fx::NumberedWords(500));
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  int before = 0, after = 0;
  t.BeforeScroll = [&](TDataSet&) { ++before; };
  t.AfterScroll = [&](TDataSet&) { ++after; };
  TDataSource source;
  TDataLink link;
  link.SetDataSource(&source);
  source.SetDataSet(&t);
  Open(t);
  link.SetBufferCount(12);
  before = after = 0;
  EXPECT_TRUE(t.Locate("WORD", std::string("w0050"), loPartialKey));
  EXPECT_EQ(Word(t), "w00500");
  EXPECT_EQ(t.RecNo(), 251);
  EXPECT_FALSE(t.Locate("WORD", std::string("w0050x"), loPartialKey));
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 1);
  // The window refetched around the found record, which stays the active one.
  EXPECT_EQ(link.RecordCount(), 12);
  t.Next();
  EXPECT_EQ(Word(t), "w00502");
  t.MoveBy(-2);
  EXPECT_EQ(Word(t), "w00498");
}

TEST_F(Locate, MissingIndexIsLookedForOncePerOpen) {
  Build(fx::NumberedWords(50), {20, 30, 1, false});
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  EXPECT_EQ(t.Handle()->Index.State(), idxNotLookedFor);
  EXPECT_TRUE(t.Locate("WORD", std::string("w0002"), loPartialKey));
  EXPECT_EQ(t.Handle()->Index.State(), idxNone);
  ASSERT_EQ(fx::WriteDict(dir.PathOf("tmp.dat"), dir.PathOf("tmp.dx"), rows), 0);
  std::filesystem::rename(dir.PathOf("tmp.dx"), dir.PathOf("re.dx"));
  EXPECT_TRUE(t.Locate("WORD", std::string("w0004"), loPartialKey));
  EXPECT_EQ(t.Handle()->Index.State(), idxNone);
  t.Close();
  Open(t);
  EXPECT_TRUE(t.Locate("WORD", std::string("w0004"), loPartialKey));
  EXPECT_EQ(t.Handle()->Index.State(), idxOpen);
}

TEST_F(Locate, IndexIsLookedForInTheCurrentFolder) {
  Build(fx::NumberedWords(50));
  tb::TTempDir elsewhere;
  fx::TCurrentDir cwd(elsewhere.Path());
  TALPTable t;
  t.SetDatabaseName(dir.Path());
  t.SetTableName("re.dat");
  t.Open();
  EXPECT_TRUE(t.Locate("WORD", std::string("w0001"), loPartialKey));
  EXPECT_EQ(t.Handle()->Index.State(), idxNone);  // re.dx is not in the current folder
}

TEST_F(Locate, SecondTableOnTheSameIndexSearchesWithoutIt) {
  Build(fx::NumberedWords(100));
  fx::TCurrentDir cwd(dir.Path());
  TALPTable a, b;
  Open(a);
  Open(b);
  EXPECT_TRUE(a.Locate("WORD", std::string("w001"), loPartialKey));
  EXPECT_TRUE(b.Locate("WORD", std::string("w001"), loPartialKey));
  EXPECT_EQ(a.Handle()->Index.State(), idxOpen);
  EXPECT_EQ(b.Handle()->Index.State(), idxNone);
  EXPECT_EQ(a.Fields(0)->AsString(), b.Fields(0)->AsString());
}

// A table and an index stamped by different builds (the pair was being
// replaced while the table was opened): the index is left alone and the scan
// gives the answer. Equal stamps, or a side without one, use the index.
TEST_F(Locate, IndexOfAnotherBuildIsNotUsed) {
  struct TCase {
    uint32_t TableStamp, IndexStamp;
    bool IndexUsed;
  };
  for (TCase c : {TCase{7, 9, false}, TCase{7, 7, true}, TCase{0, 9, true}, TCase{7, 0, true}}) {
    SCOPED_TRACE(std::to_string(c.TableStamp) + " " + std::to_string(c.IndexStamp));
    fx::TDictShape shape;
    shape.Stamp = c.TableStamp;
    Build(fx::NumberedWords(3000), shape);
    // The other build's index: other words, so a walk through it leads astray.
    fx::TRows other;
    for (int i = 0; i < 3000; ++i) other.push_back({"a" + std::to_string(100000 + i), "x"});
    shape.Stamp = c.IndexStamp;
    const std::string skip = dir.PathOf("other.dat");
    ASSERT_EQ(fx::WriteDict(skip, dir.PathOf("re.dx"), other, shape), 0);
    fx::TCurrentDir cwd(dir.Path());
    TALPTable t;
    Open(t);
    // The index file stays open either way; whether it leads is decided at each search.
    if (!c.IndexUsed) ExpectAgreement(t, KeysFor(rows));
    else t.Locate("WORD", std::string("w"), loPartialKey);
    EXPECT_EQ(t.Handle()->Index.State(), idxOpen);
  }
}

// A key longer than the column is compared with whole headwords, never with the bytes
// of the next column.
TEST_F(Locate, KeyLongerThanAnEntryOrTheImageIsNotFound) {
  Build({{"abc", "def"}, {"abd", "x"}});
  fx::TCurrentDir cwd(dir.Path());
  std::string longKey(60, 'a');  // above the entry (26) and the image (50)
  std::string intoSecondColumn = std::string("abc") + std::string(17, '\0') + "de";  // 22 bytes
  {
    TALPTable t;
    Open(t);
    EXPECT_FALSE(t.Locate("WORD", longKey, loPartialKey));
    EXPECT_FALSE(t.Locate("WORD", std::string(27, 'a'), loPartialKey));  // longer than an entry
    EXPECT_FALSE(t.Locate("WORD", intoSecondColumn, loPartialKey));
  }
  std::filesystem::remove(dir.PathOf("re.dx"));
  TALPTable t;
  Open(t);
  EXPECT_FALSE(t.Locate("WORD", longKey, loPartialKey));
  EXPECT_FALSE(t.Locate("WORD", intoSecondColumn, loPartialKey));
  EXPECT_TRUE(t.Locate("WORD", std::string("abc"), loPartialKey));
}

TEST_F(Locate, ClosedDatasetIsRefused) {
  TALPTable t;
  EXPECT_THROW(t.Locate("WORD", std::string("a"), loPartialKey), EDatabaseError);
}

// ---- Damaged indexes fall back to the scan ------------------------------------

std::vector<uint8_t> ReadAll(const std::string& path) { return tb::ReadFile(path); }

TEST_F(Locate, DamagedIndexFallsBackToTheScan) {
  Build(fx::NumberedWords(3000));
  const std::vector<uint8_t> good = ReadAll(dir.PathOf("re.dx"));
  ASSERT_GE(good.size(), 2048u + 1024u);
  const size_t E = good[0];
  const size_t firstBlock = 2048;
  struct TCase {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"header under 122 bytes", [](auto& f) { f.resize(100); }},
      {"entry size 6",
       [](auto& f) {
         f[0] = 6;
         f[1] = 0;
       }},
      {"entry size 0",
       [](auto& f) {
         f[0] = 0;
         f[1] = 0;
       }},
      {"block size 0", [](auto& f) { f[5] = 0; }},
      {"last entry offset negative",
       [&](auto& f) {
         f[firstBlock + 4] = 0xFE;
         f[firstBlock + 5] = 0xFF;
       }},
      {"last entry offset beyond its block",
       [&](auto& f) {
         f[firstBlock + 4] = 0xF0;
         f[firstBlock + 5] = 0x7F;
       }},
      {"child block 0",
       [&](auto& f) {
         for (size_t e = 0; e < 40; ++e) {
           size_t at = firstBlock + 6 + e * E + E - 6;
           f[at] = 0x80;
           f[at + 1] = 0;
         }
       }},
      {"child beyond the file",
       [&](auto& f) {
         for (size_t e = 0; e < 40; ++e) {
           size_t at = firstBlock + 6 + e * E + E - 6;
           f[at] = 0xFF;
           f[at + 1] = 0xFF;
         }
       }},
      {"file ends inside the top block", [&](auto& f) { f.resize(firstBlock + 30); }},
      {"levels 200", [](auto& f) { f[32] = 200; }},
      {"header size beyond the file",
       [](auto& f) {
         f[2] = 0xFF;
         f[3] = 0xFF;
       }},
  };
  fx::TCurrentDir cwd(dir.Path());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    tb::WriteFile(dir.PathOf("re.dx"), bad);
    TALPTable t;
    Open(t);
    ExpectAgreement(t,
                    {"", "a", "w0", "w00100", "w02000", "w05998", "w05999", "x", rows[1234].first});
  }
}

TEST_F(Locate, IndexWithNoLevelsScansFromTheFirstBlock) {
  Build(fx::NumberedWords(300));
  std::vector<uint8_t> f = ReadAll(dir.PathOf("re.dx"));
  f[32] = 0;
  tb::WriteFile(dir.PathOf("re.dx"), f);
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  ExpectAgreement(t, {"w00000", "w00598", "w003", "zz"});
}

TEST_F(Locate, DeletedFirstRecordOfADbaseTableIsSteppedOver) {
  dir.Write("re.dat", tb::TDbfBuilder()
                          .Field("WORD", 'C', 8)
                          .Record({"aaa"}, true)
                          .Record({"abc"})
                          .Record({"abd"})
                          .Build());
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  EXPECT_TRUE(t.Locate("WORD", std::string("ab"), loPartialKey));
  EXPECT_EQ(t.Fields(0)->AsString(), "abc");
  EXPECT_TRUE(t.Locate("WORD", std::string("abd"), loPartialKey));
  EXPECT_FALSE(t.Locate("WORD", std::string("aaa"), loPartialKey));
}

}  // namespace

namespace {

// With block 1 of the table spoiled (its first record sorts above every key),
// a scan from block 1 finds nothing, so a key found proves the index walk led
// past it.
class IndexWalk : public Locate {
 protected:
  size_t H = 0, P = 0;
  std::vector<uint8_t> index;

  void SetUp() override {
    Build(fx::NumberedWords(3000));
    std::vector<uint8_t> table = tb::ReadFile(dir.PathOf("re.dat"));
    std::fill_n(table.begin() + 2048 + 6, 6, 'z');  // first record of data block 1
    tb::WriteFile(dir.PathOf("re.dat"), table);
    index = tb::ReadFile(dir.PathOf("re.dx"));
    H = index[2] | (index[3] << 8);
    P = index[5] * 1024u;
    ASSERT_EQ((index.size() - H) % P, 0u);
  }
  size_t Blocks() const { return (index.size() - H) / P; }
  bool Finds(const std::string& key) {
    tb::WriteFile(dir.PathOf("re.dx"), index);
    fx::TCurrentDir cwd(dir.Path());
    TALPTable t;
    Open(t);
    bool found = t.Locate("WORD", key, loPartialKey);
    return found && t.Fields(0)->AsString().compare(0, key.size(), key) == 0;
  }
};

TEST_F(IndexWalk, LeadsPastASpoiledFirstBlock) {
  EXPECT_TRUE(Finds("w02000"));
  EXPECT_TRUE(Finds(rows.back().first));
}

TEST_F(IndexWalk, ShortLastBlockIsUsedWhenItsEntriesWereRead) {
  const size_t last = H + (Blocks() - 1) * P;
  const int16_t lastEntry = static_cast<int16_t>(index[last + 4] | (index[last + 5] << 8));
  index.resize(last + 6 + static_cast<size_t>(lastEntry) + index[0]);  // ends after its last entry
  EXPECT_TRUE(Finds(rows.back().first));
  EXPECT_TRUE(Finds(rows[2900].first));
}

TEST_F(IndexWalk, WalkStartsAtTheRootTheHeaderNames) {
  // Move the top block to the end of the file and spoil block 1.
  std::vector<uint8_t> top(index.begin() + static_cast<long>(H),
                           index.begin() + static_cast<long>(H + P));
  index.insert(index.end(), top.begin(), top.end());
  const uint16_t root = static_cast<uint16_t>(Blocks());
  index[30] = static_cast<uint8_t>(root);
  index[31] = static_cast<uint8_t>(root >> 8);
  std::fill_n(index.begin() + static_cast<long>(H) + 6, P - 6,
              0xFF);  // entries whose children are out of range
  EXPECT_TRUE(Finds("w02000"));
  // A key below every entry descends into the first entry: data block 1, spoiled.
  EXPECT_FALSE(Finds("w0"));
}

TEST_F(IndexWalk, RootOutsideTheFileMeansBlockOne) {
  for (uint16_t root : {uint16_t{0}, uint16_t{0x7FFF}}) {
    index[30] = static_cast<uint8_t>(root);
    index[31] = static_cast<uint8_t>(root >> 8);
    EXPECT_TRUE(Finds("w04000")) << root;
  }
}

TEST_F(IndexWalk, DamagedIndexScansFromTheFirstDataBlock) {
  index[0] = 6;
  index[1] = 0;
  EXPECT_FALSE(Finds("w02000"));  // the scan stops at the spoiled first record
}

}  // namespace

namespace {

// Random damage anywhere in the index: nothing is read outside a buffer, and a
// record reported found always begins with the key.
TEST_F(Locate, RandomlyDamagedIndexNeverMisleads) {
  Build(fx::NumberedWords(3000));
  const std::vector<uint8_t> good = tb::ReadFile(dir.PathOf("re.dx"));
  std::mt19937 rng(7);
  fx::TCurrentDir cwd(dir.Path());
  const std::vector<std::string> keys = {"", "w0", "w01234", "w02000", "w05998", "zz"};
  for (int round = 0; round < 150; ++round) {
    std::vector<uint8_t> bad = good;
    std::uniform_int_distribution<size_t> at(0, bad.size() - 1);
    const int flips = 1 + round % 8;
    for (int i = 0; i < flips; ++i) {
      size_t pos = round % 3 == 0 ? at(rng) % 200 : at(rng);  // the header often
      bad[pos] = static_cast<uint8_t>(rng());
    }
    if (round % 10 == 9) bad.resize(at(rng));
    tb::WriteFile(dir.PathOf("re.dx"), bad);
    TALPTable t;
    Open(t);
    for (const std::string& key : keys) {
      if (t.Locate("WORD", key, loPartialKey)) {
        EXPECT_EQ(t.Fields(0)->AsString().compare(0, key.size(), key), 0)
            << "round " << round << " key " << key;
      }
    }
  }
}

}  // namespace
