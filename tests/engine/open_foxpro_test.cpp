// Visual FoxPro records: the _NullFlags column, varchar lengths, the binary kinds,
// read field by field and a block at a time alike; headers whose flags do not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/open_support.h"
#include "engine/table_builder.h"

namespace {

using open_support::Open;
using tb::TByteVec;

// The descriptor flags of field i (0-based) of a built header.
void SetFlags(TByteVec& file, size_t field, uint8_t flags) { file[32 + 32 * field + 18] = flags; }

TByteVec Le(uint64_t v, size_t n) {
  TByteVec b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  return b;
}

// NAME C 5 (may be null: bit 0), V varchar 6 (length bit 1, null bit 2), N integer
// (may be null: bit 3), PRICE currency, WHEN date-time, then the flag column.
TByteVec Table(const std::vector<TByteVec>& records) {
  tb::TDbfBuilder b(0x32);
  b.Field("NAME", 'C', 5).Field("V", 'V', 6).Field("N", 'I', 4).Field("PRICE", 'Y', 8);
  b.Field("WHEN", 'T', 8).Field("_NullFlags", '0', 1);
  for (const auto& r : records) b.RawRecord(r);
  TByteVec file = b.Build();
  SetFlags(file, 0, 0x02);
  SetFlags(file, 1, 0x02);
  SetFlags(file, 2, 0x02);
  SetFlags(file, 5, 0x05);
  return file;
}

TByteVec Record(const std::string& name, const TByteVec& v, int64_t n, int64_t price,
                uint32_t julianDay, uint32_t ms, uint8_t flags) {
  return tb::Join({tb::Bytes(" " + name), v, Le(static_cast<uint64_t>(n), 4),
                   Le(static_cast<uint64_t>(price), 8), Le(julianDay, 4), Le(ms, 4), {flags}});
}

struct TRead {
  std::vector<uint8_t> blanks;
  std::vector<std::vector<uint8_t>> values;
};

class OpenFoxPro : public ::testing::Test {
 protected:
  tb::TTempDir dir;
};

template <typename T>
T As(const std::vector<uint8_t>& v) {
  T x;
  std::memcpy(&x, v.data(), sizeof x);
  return x;
}

TEST_F(OpenFoxPro, NullFlagsVarcharLengthsAndBinaryKinds) {
  const std::string path = dir.Write(
      "t.dbf",
      Table({Record("abc  ", tb::Bytes(std::string("xy\0\0\0\x02", 6)), -7, 12345, 2451545,
                    3600000, 0x02),
             Record("     ", tb::Bytes("zzzzzz"), 0, 0, 0, 0, 0x0D),
             Record("full ", tb::Bytes(std::string("abcde\xC8", 6)), 1, -1, 2451545, 0, 0x02),
             Record("     ", tb::Bytes("sixsix"), 2147483647, 922337203685477580, 2451545,
                    86399999, 0x00)}));
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_STREQ(h->FormatName, "FOXPRO4");
  ASSERT_EQ(h->FieldCount, 5);  // the flag column is no field
  EXPECT_EQ(h->NullFlagsOffset, 31);
  EXPECT_EQ(h->NullFlagsWidth, 1);
  EXPECT_EQ(h->Fields[1].VarLengthBit, 1);
  EXPECT_EQ(h->Fields[1].NullBit, 2);
  EXPECT_EQ(h->Fields[2].NullBit, 3);
  EXPECT_EQ(h->Fields[3].NullBit, -1);

  std::vector<TRead> byField;
  std::vector<uint8_t> image(h->DataSize);
  TblFirst(h.get());
  while (TblNext(h.get(), image.data(), nullptr) == tblOk) {
    TRead r;
    for (const TFieldDesc& d : h->Fields) {
      std::vector<uint8_t> value(d.ValueSize + 1u, 0);
      uint8_t blank = 0;
      ASSERT_EQ(TblGetField(h.get(), d.Number, image.data(), value.data(), &blank), tblOk);
      r.blanks.push_back(blank);
      r.values.push_back(value);
    }
    byField.push_back(r);
  }
  ASSERT_EQ(byField.size(), 4u);
  const TRead& a = byField[0];
  EXPECT_EQ(a.blanks, (std::vector<uint8_t>{0, 0, 0, 0, 0}));
  EXPECT_STREQ(reinterpret_cast<const char*>(a.values[0].data()), "abc");
  EXPECT_STREQ(reinterpret_cast<const char*>(a.values[1].data()), "xy");  // its length, 2
  EXPECT_EQ(As<int32_t>(a.values[2]), -7);
  EXPECT_EQ(As<double>(a.values[3]), 1.2345);
  EXPECT_EQ(As<double>(a.values[4]), (730120.0) * 86400000.0 + 3600000);  // 2000-01-01 01:00
  // Nulls are null, whatever their bytes; a blank text of a field not null is blank too;
  // a currency of 0 is a value, a date-time of day 0 none.
  EXPECT_EQ(byField[1].blanks, (std::vector<uint8_t>{1, 1, 1, 0, 1}));
  // A length byte past the width is cut to the width less that byte.
  EXPECT_STREQ(reinterpret_cast<const char*>(byField[2].values[1].data()), "abcde");
  EXPECT_EQ(As<double>(byField[2].values[3]), -0.0001);
  // Without its length bit a varchar is its whole width.
  EXPECT_STREQ(reinterpret_cast<const char*>(byField[3].values[1].data()), "sixsix");
  EXPECT_EQ(As<int32_t>(byField[3].values[2]), 2147483647);
  EXPECT_EQ(As<double>(byField[3].values[3]), 92233720368547.758);

  // A block at a time gives the same.
  TBlockValues block;
  TblFirst(h.get());
  ASSERT_EQ(TblNextBlockValues(h.get(), &block), tblOk);
  ASSERT_EQ(block.Count, 4u);
  for (size_t row = 0; row < 4; ++row)
    for (uint16_t f = 1; f <= 5; ++f) {
      SCOPED_TRACE(testing::Message() << "row " << row << " field " << f);
      ASSERT_EQ(block.Blank(row, f), byField[row].blanks[f - 1] != 0);
      if (!block.Blank(row, f)) {
        EXPECT_EQ(std::memcmp(block.Value(row, f), byField[row].values[f - 1].data(),
                              h->Fields[f - 1].ValueSize),
                  0);
      }
    }
  TblClose(h);
}

TEST_F(OpenFoxPro, WritingKeepsTheFlagsAndTheBinaryForms) {
  const std::string path = dir.Write(
      "t.dbf", Table({Record("abc  ", tb::Bytes("zzzzzz"), 1, 1, 2451545, 0, 0x00)}));
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, false, true, h), tblOk);
  std::vector<uint8_t> image(h->DataSize);
  TblFirst(h.get());
  ASSERT_EQ(TblNext(h.get(), image.data(), nullptr), tblOk);
  const double price = -12.3456, when = 730120.0 * 86400000.0 + 45296789;
  const int32_t n = 99;
  ASSERT_EQ(TblSetField(h.get(), 1, image.data(), nullptr), tblOk);  // null: blanks, its bit set
  ASSERT_EQ(TblSetField(h.get(), 2, image.data(), reinterpret_cast<const uint8_t*>("ab")), tblOk);
  ASSERT_EQ(TblSetField(h.get(), 3, image.data(), reinterpret_cast<const uint8_t*>(&n)), tblOk);
  ASSERT_EQ(TblSetField(h.get(), 4, image.data(), reinterpret_cast<const uint8_t*>(&price)), tblOk);
  ASSERT_EQ(TblSetField(h.get(), 5, image.data(), reinterpret_cast<const uint8_t*>(&when)), tblOk);
  ASSERT_EQ(TblWriteRecord(h.get(), image.data()), tblOk);
  TblClose(h);
  const TByteVec file = tb::ReadFile(path);
  const size_t at = file.size() - 33;  // the record size
  EXPECT_EQ(TByteVec(file.begin() + at, file.end()),
            tb::Join({tb::Bytes("      "), tb::Bytes(std::string("ab   \x02", 6)), Le(99, 4),
                      Le(static_cast<uint64_t>(int64_t{-123456}), 8), Le(2451545, 4),
                      Le(45296789, 4), {0x03}}));
}

// Read and written whole, a currency is its count of ten-thousandths, exactly: at
// the ends of 64 bits and past the integers a double holds; a number the count
// cannot hold exactly is refused and nothing changes.
TEST_F(OpenFoxPro, CurrencyWholeIsItsExactCount) {
  const int64_t counts[] = {INT64_MIN, INT64_MAX, -1, 0, (int64_t{1} << 53) + 1, 123400};
  std::vector<TByteVec> records;
  for (int64_t c : counts) records.push_back(Record("abc  ", tb::Bytes("zzzzzz"), 1, c, 2451545, 0, 0));
  const std::string path = dir.Write("t.dbf", Table(records));
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, false, true, h), tblOk);
  const TFieldDesc& price = h->Fields[3];
  ASSERT_TRUE(TblIsFoxCurrency(h.get(), price));
  EXPECT_FALSE(TblHasWholeNumber(h.get(), h->Fields[2]));  // the 32-bit integer
  std::vector<uint8_t> image(h->DataSize);
  TRecordValues values;
  values.WholeNumbers = true;
  TblFirst(h.get());
  for (int64_t c : counts) {
    SCOPED_TRACE(c);
    ASSERT_EQ(TblNextValues(h.get(), &values, nullptr), tblOk);
    TNumberValue n;
    uint8_t blank = 1;
    ASSERT_EQ(TblGetNumber(h.get(), 4, values.Image.data(), &n, &blank), tblOk);
    EXPECT_EQ(blank, 0);
    EXPECT_EQ(n.Form, nfTenThousandths);
    EXPECT_EQ(n.Integer, c);
    TNumberValue decoded;  // the record's values give the same, member by member
    std::memcpy(&decoded, values.Value(4), sizeof decoded);
    EXPECT_EQ(decoded.Form, nfTenThousandths);
    EXPECT_EQ(decoded.Integer, c);
  }
  EXPECT_EQ(TblGetNumber(h.get(), 3, values.Image.data(), nullptr, nullptr), tblInvalidFieldDesc);

  const struct {
    TNumberValue number;
    TResult result;
    int64_t count;  // stored, when the result is tblOk
  } writes[] = {
      {{INT64_MIN, 0, nfTenThousandths}, tblOk, INT64_MIN},
      {{INT64_MAX, 0, nfTenThousandths}, tblOk, INT64_MAX},
      {{-922337203685477, 0, nfInteger}, tblOk, -9223372036854770000},
      {{922337203685478, 0, nfInteger}, tblValueOutOfRange, 0},
      {{0, -12.5, nfReal}, tblOk, -125000},
      {{0, 0.0003, nfReal}, tblOk, 3},
      {{0, 0.00001, nfReal}, tblValueOutOfRange, 0},
      {{0, 1e300, nfReal}, tblValueOutOfRange, 0},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(testing::Message() << w.number.Integer << " " << w.number.Real);
    std::vector<uint8_t> edited = image;
    const int64_t before = 77;
    std::memcpy(edited.data() + price.Offset, &before, 8);
    ASSERT_EQ(TblSetImageNumber(h.get(), 4, edited.data(), w.number), w.result);
    int64_t stored = 0;
    std::memcpy(&stored, edited.data() + price.Offset, 8);
    EXPECT_EQ(stored, w.result == tblOk ? w.count : before);
  }
  // The value forms of TblSetImageField: a currency or date-time its binary form
  // cannot hold is refused, not stored as 0.
  const struct {
    uint16_t field;
    double value;
  } refused[] = {{4, 1e300}, {4, -1e15}, {4, std::nan("")}, {5, -1}, {5, 1e300}};
  for (const auto& r : refused) {
    SCOPED_TRACE(testing::Message() << r.field << " " << r.value);
    std::vector<uint8_t> edited(image.size(), 0x55);
    EXPECT_EQ(TblSetImageField(h.get(), r.field, edited.data(),
                               reinterpret_cast<const uint8_t*>(&r.value)),
              tblValueOutOfRange);
    EXPECT_EQ(edited, std::vector<uint8_t>(image.size(), 0x55));
  }
  TblClose(h);
}

TEST_F(OpenFoxPro, FlagsWithoutRoomInTheirColumnAreRefused) {
  tb::TDbfBuilder b(0x30);
  for (int i = 0; i < 9; ++i) b.Field("F" + std::to_string(i), 'C', 1);
  b.Field("_NullFlags", '0', 1);
  TByteVec file = b.Build();
  for (size_t i = 0; i < 9; ++i) SetFlags(file, i, 0x02);
  THandlePtr h;
  std::string detail;
  EXPECT_EQ(TblOpen(dir.Write("t.dbf", file), true, false, h, &detail), tblInvalidFile);
  EXPECT_NE(detail.find("no flag bit for field 9"), std::string::npos) << detail;
  // Without the column the flags are left aside: nothing is null.
  tb::TDbfBuilder plain(0x30);
  plain.Field("F", 'C', 1).Record({"x"});
  TByteVec noColumn = plain.Build();
  SetFlags(noColumn, 0, 0x02);
  ASSERT_EQ(Open(dir.Write("u.dbf", noColumn), h), tblOk);
  EXPECT_EQ(h->Fields[0].NullBit, -1);
  TblClose(h);
}

}  // namespace
