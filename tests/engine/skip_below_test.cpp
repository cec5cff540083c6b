// TblSkipBelowInBlock: the in-place pass over the records of the block held that
// a prefix search makes before it reads records out; it ends where stepping
// with TblNext would, and never leaves the block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "engine/tbl.h"

namespace {

// Six records in one block, the second deleted, not in order past the fourth.
std::string WriteTable(tb::TTempDir& dir) {
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 8);
  b.Record({"b"}).Record({"d"}, true).Record({"d"}).Record({"f"}).Record({"a"}).Record({"h"});
  return dir.Write("t.dbf", b.Build());
}

struct TCase {
  std::string Key;
  int32_t RecNo;  // where the pass ends, starting at record 1
  char Name;      // the name of that record
};

TEST(SkipBelowInBlock, EndsOnTheFirstLiveRecordNotBelowTheKeyOrTheBlocksLast) {
  tb::TTempDir dir;
  THandlePtr h;
  ASSERT_EQ(TblOpen(WriteTable(dir), true, false, h), tblOk);
  const std::vector<TCase> cases = {
      {"", 1, 'b'},          {"a", 1, 'b'}, {"b", 1, 'b'},
      {"c", 3, 'd'},                                        // the deleted "d" is passed over
      {"d", 3, 'd'},         {"e", 4, 'f'}, {"g", 6, 'h'},  // "a" after "f" is below "g" too
      {"z", 6, 'h'},                                        // all below: the block's last
      {"bbbbbbbbb", 1, 'b'},                                // longer than the image: no pass
  };
  std::vector<uint8_t> image(h->DataSize);
  for (const TCase& c : cases) {
    ASSERT_EQ(TblGotoPosition(h.get(), h->DataStart), tblOk);
    TblUpdateRecordNumber(h.get());
    TblSkipBelowInBlock(h.get(), reinterpret_cast<const uint8_t*>(c.Key.data()), c.Key.size());
    EXPECT_EQ(h->RecNo, c.RecNo) << "key '" << c.Key << "'";
    ASSERT_EQ(TblCurrent(h.get(), image.data(), nullptr), tblOk) << c.Key;
    EXPECT_EQ(image[0], static_cast<uint8_t>(c.Name)) << c.Key;
  }
  TblClose(h);
}

TEST(SkipBelowInBlock, DoesNothingWithoutAHeldRecord) {
  tb::TTempDir dir;
  THandlePtr h;
  ASSERT_EQ(TblOpen(WriteTable(dir), true, false, h), tblOk);
  ASSERT_EQ(TblFirst(h.get()), tblOk);  // nothing held
  const std::string key = "z";
  TblSkipBelowInBlock(h.get(), reinterpret_cast<const uint8_t*>(key.data()), key.size());
  EXPECT_EQ(TblCurrent(h.get(), nullptr, nullptr), tblBufferEmpty);
  TblSkipBelowInBlock(nullptr, nullptr, 0);
  TblClose(h);
}

}  // namespace
