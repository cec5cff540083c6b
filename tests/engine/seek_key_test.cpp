// TblSeekKey: from the data block the side index names (or the first block) to the
// first record not below the key, checked against the sorted word list itself, with
// and without the index, on a table of many small blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/pdx_writer.h"
#include "engine/table_builder.h"
#include "engine/tbl.h"

namespace {

constexpr uint8_t kWordSize = 12;

// "w0000" .. "w1998" in steps of 2: 1,000 words over 1 KiB blocks (about 60 blocks).
std::vector<std::string> Words() {
  std::vector<std::string> words;
  for (int i = 0; i < 2000; i += 2) {
    char text[8];
    std::snprintf(text, sizeof text, "w%04d", i);
    words.push_back(text);
  }
  return words;
}

std::string WriteTable(tb::TTempDir& dir, const std::vector<std::string>& words) {
  TPdxTableDef def;
  def.TableName = "t.dat";
  def.Fields = {{"WORD", pxtAlpha, kWordSize}, {"TEXT", pxtAlpha, 4}};
  def.BlockKiB = 1;
  TPdxTableWriter w;
  EXPECT_EQ(w.Create(dir.PathOf("t.dat"), dir.PathOf("t.dx"), def), tblOk);
  std::vector<uint8_t> record(w.RecordSize());
  for (const std::string& word : words) {
    std::fill(record.begin(), record.end(), 0);
    std::memcpy(record.data(), word.data(), word.size());
    EXPECT_EQ(w.Add(record.data()), tblOk);
  }
  EXPECT_EQ(w.Finish(), tblOk);
  return dir.PathOf("t.dat");
}

struct TSeek {
  TResult Result;
  std::string Word;  // the record landed on
  bool Begins;
};

TSeek Seek(TTableHandle* h, const std::string& key) {
  std::vector<uint8_t> image(h->DataSize);
  TSeek s{};
  s.Result = TblSeekKey(h, reinterpret_cast<const uint8_t*>(key.data()), key.size(), kWordSize,
                        image.data(), &s.Begins);
  if (s.Result == tblOk) s.Word = reinterpret_cast<const char*>(image.data());
  return s;
}

TEST(SeekKey, LandsOnTheFirstRecordNotBelowTheKeyWithAndWithoutTheIndex) {
  tb::TTempDir dir;
  const std::vector<std::string> words = Words();
  const std::string path = WriteTable(dir, words);
  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "with the index" : "without the index");
    THandlePtr h;
    ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
    if (indexed) {
      ASSERT_TRUE(h->Index.Open(dir.PathOf("t.dx")));
    }
    ASSERT_GT(h->LastBlock, 10);
    for (const std::string key : {"w0000", "w0001", "w05", "w0500", "w0501", "w1", "w1998",
                                  "w09", "w0998", "w0999"}) {
      const auto at = std::lower_bound(words.begin(), words.end(), key);
      ASSERT_NE(at, words.end()) << key;
      const TSeek s = Seek(h.get(), key);
      EXPECT_EQ(s.Result, tblOk) << key;
      EXPECT_EQ(s.Word, *at) << key;
      EXPECT_EQ(s.Begins, at->rfind(key, 0) == 0) << key;
    }
    TblClose(h);
  }
}

// No record is found above every record, nor for a key longer than a record image; a key
// below every record lands on the first, with the index or without.
TEST(SeekKey, EndsWhereNoRecordIsNotBelowTheKey) {
  tb::TTempDir dir;
  const std::string path = WriteTable(dir, Words());
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
  EXPECT_EQ(Seek(h.get(), "w1999").Result, tblAtEnd);
  EXPECT_EQ(Seek(h.get(), "x").Result, tblAtEnd);
  EXPECT_EQ(Seek(h.get(), std::string(h->DataSize + 1, 'a')).Result, tblAtEnd);
  for (const bool indexed : {false, true}) {
    if (indexed) {
      ASSERT_TRUE(h->Index.Open(dir.PathOf("t.dx")));
    }
    for (const std::string key : {"", "a"}) {
      const TSeek s = Seek(h.get(), key);
      EXPECT_EQ(s.Result, tblOk) << key;
      EXPECT_EQ(s.Word, "w0000") << key;
      EXPECT_EQ(s.Begins, key.empty()) << key;
    }
  }
  EXPECT_EQ(Seek(h.get(), std::string(h->DataSize + 1, 'a')).Result, tblAtEnd);
  EXPECT_EQ(TblSeekKey(nullptr, nullptr, 0, 0, nullptr, nullptr), tblInvalidHandle);
  TblClose(h);
}

}  // namespace
