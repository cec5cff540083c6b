// The side index stays read between searches and is checked against its file:
// an index rebuilt and renamed into place under an open table is used at the
// next search, never the one kept from before; a damaged one falls back to the scan.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dataset/alp_table.h"
#include "tests/dataset/dict_fixture.h"

namespace {

class IndexCache : public ::testing::Test {
 protected:
  tb::TTempDir dir;

  void SetUp() override {
    // The table: 400 words in blocks of 20 records. A second table holds every
    // word twice, so its index names blocks twice as far on: for this table a
    // wrong index, whose lower half leads past the key.
    ASSERT_EQ(fx::WriteDict(dir.PathOf("re.dat"), dir.PathOf("good.dx"), fx::NumberedWords(400)),
              0);
    fx::TRows twice;
    for (const auto& row : fx::NumberedWords(400)) {
      twice.push_back(row);
      twice.push_back(row);
    }
    ASSERT_EQ(fx::WriteDict(dir.PathOf("twice.dat"), dir.PathOf("wrong.dx"), twice), 0);
  }
  // Puts a copy of an index file in place as re.dx the way a rebuild does: written
  // under another name, then renamed over the old one.
  void Install(const std::string& index) {
    std::filesystem::copy_file(dir.PathOf(index), dir.PathOf("new.dx"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(dir.PathOf("new.dx"), dir.PathOf("re.dx"));
  }
  void Open(TALPTable& t) {
    t.SetTableName("re.dat");
    t.SetReadOnly(true);
    t.Open();
  }
};

TEST_F(IndexCache, RebuiltIndexIsUsedAtTheNextSearch) {
  fx::TCurrentDir here(dir.Path());
  Install("wrong.dx");
  TALPTable t;
  Open(t);
  // The index in use shows in what the search says of it: one that leads past the
  // key is found out (Distrust) and the table scanned, so the key is found all the same.
  EXPECT_TRUE(t.Locate("WORD", std::string("w00300"), loPartialKey));  // led past it
  EXPECT_NE(t.Handle()->Index.Distrust(), "");
  EXPECT_TRUE(t.Locate("WORD", std::string("w00700"), loPartialKey));  // beyond: the scan
  Install("good.dx");
  EXPECT_TRUE(t.Locate("WORD", std::string("w00300"), loPartialKey));
  EXPECT_EQ(t.Handle()->Index.Distrust(), "");
  EXPECT_EQ(t.Fields(0)->AsString(), "w00300");
  EXPECT_EQ(t.RecNo(), 151);
  Install("wrong.dx");
  EXPECT_TRUE(t.Locate("WORD", std::string("w00302"), loPartialKey));
  EXPECT_NE(t.Handle()->Index.Distrust(), "");
  EXPECT_EQ(t.Fields(0)->AsString(), "w00302");
  t.Close();
}

TEST_F(IndexCache, SearchesAgreeWhileTheIndexIsKept) {
  fx::TCurrentDir here(dir.Path());
  Install("good.dx");
  TALPTable t;
  Open(t);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 400; i += 37) {
      const std::string key = fx::NumberedWords(400)[static_cast<size_t>(i)].first;
      ASSERT_TRUE(t.Locate("WORD", key, loPartialKey)) << key;
      EXPECT_EQ(t.RecNo(), i + 1);
    }
    EXPECT_FALSE(t.Locate("WORD", std::string("w00001"), loPartialKey));
  }
}

TEST_F(IndexCache, IndexDamagedUnderAnOpenTableFallsBackToTheScan) {
  fx::TCurrentDir here(dir.Path());
  Install("good.dx");
  TALPTable t;
  Open(t);
  ASSERT_TRUE(t.Locate("WORD", std::string("w00500"), loPartialKey));
  tb::WriteFile(dir.PathOf("wrong.dx"), tb::TByteVec(40, 0xFF));  // shorter than a header
  Install("wrong.dx");
  EXPECT_TRUE(t.Locate("WORD", std::string("w00600"), loPartialKey));
  EXPECT_EQ(t.RecNo(), 301);
}

}  // namespace
