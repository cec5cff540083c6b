// A record's values at once: TblNextValues and TblGetRecordValues give, record
// for record and field for field, what TblNext and TblGetField give, over
// tables of every family built by the test and the real files of the interop folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "engine/dbase_text.h"
#include "engine/table_builder.h"
#include "interop.h"
#include "engine/tbl.h"

namespace {

using tb::TByteVec;

// One record as read: its number, each field's blank flag and (when not blank)
// value bytes; refused when a value could not be read (nothing else kept then).
struct TRead {
  int32_t recNo = 0;
  std::vector<uint8_t> blanks;
  std::vector<TByteVec> values;
  bool refused = false;
  bool operator==(const TRead&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TRead& r) {
  os << "#" << r.recNo << (r.refused ? " refused" : "") << " [";
  for (size_t i = 0; i < r.values.size(); ++i) {
    os << (i ? " | " : "") << (r.blanks[i] ? "blank" : "");
    for (uint8_t b : r.values[i]) os << ' ' << int(b);
  }
  return os << "]";
}

// The bytes of field d's value that TblGetField defines: ValueSize, and the zero after text.
size_t ValueBytes(const TFieldDesc& d) {
  return d.Kind == ftString ? size_t{d.ValueSize} + 1 : d.ValueSize;
}

// A whole number as bytes to compare: its form, then its integer or double.
TByteVec NumberBytes(const TNumberValue& n) {
  TByteVec out{uint8_t(n.Form)};
  const auto* p = n.Form == nfReal ? reinterpret_cast<const uint8_t*>(&n.Real)
                                   : reinterpret_cast<const uint8_t*>(&n.Integer);
  out.insert(out.end(), p, p + 8);
  return out;
}

// Field d's value bytes at v as read with or without whole numbers.
TByteVec ValueAt(const TTableHandle* h, const TFieldDesc& d, bool whole, const uint8_t* v) {
  if (!whole || !TblHasWholeNumber(h, d)) return TByteVec(v, v + ValueBytes(d));
  TNumberValue n;
  std::memcpy(&n, v, sizeof n);
  return NumberBytes(n);
}

// Walks the table with TblNext, every field through TblGetField, or with whole
// the fields read whole (number text, FoxPro currency) through TblGetNumber.
std::vector<TRead> ByFields(TTableHandle* h, bool whole = false) {
  std::vector<TRead> out;
  std::vector<uint8_t> image(h->DataSize);
  TRecordInfo info;
  TblFirst(h);
  while (TblNext(h, image.data(), &info) == tblOk) {
    TRead r{info.RecNo, {}, {}};
    for (const TFieldDesc& d : h->Fields) {
      TByteVec value(size_t{d.ValueSize} + 8, 0xEE);
      uint8_t blank = 0;
      TResult got = tblOk;
      if (whole && TblHasWholeNumber(h, d)) {
        TNumberValue n;
        got = TblGetNumber(h, d.Number, image.data(), &n, &blank);
        value = NumberBytes(n);
      } else {
        got = TblGetField(h, d.Number, image.data(), value.data(), &blank);
        value.resize(ValueBytes(d));
      }
      if (got == tblValueOutOfRange) r.refused = true;
      else EXPECT_EQ(got, tblOk);
      if (blank) value.clear();
      r.blanks.push_back(blank);
      r.values.push_back(value);
    }
    if (r.refused) r = {info.RecNo, {}, {}, true};
    out.push_back(r);
  }
  return out;
}

// The record a refusal left current, as ByFields gives it.
TRead Refused(TTableHandle* h) {
  TRecordInfo info;
  EXPECT_EQ(TblCurrent(h, nullptr, &info), tblOk);
  return {info.RecNo, {}, {}, true};
}

// Walks the table with TblNextValues, and checks TblGetRecordValues of each image agrees.
std::vector<TRead> ByRecords(TTableHandle* h, TResult* end, bool whole = false) {
  std::vector<TRead> out;
  TRecordValues values, again;
  values.WholeNumbers = again.WholeNumbers = whole;
  TRecordInfo info;
  TblFirst(h);
  while ((*end = TblNextValues(h, &values, &info)) == tblOk || *end == tblValueOutOfRange) {
    if (*end == tblValueOutOfRange) {
      out.push_back(Refused(h));
      continue;
    }
    TRead r{info.RecNo, values.Blanks, {}};
    for (const TFieldDesc& d : h->Fields) {
      const bool blank = values.Blanks[d.Number - 1] != 0;
      r.values.push_back(blank ? TByteVec{} : ValueAt(h, d, whole, values.Value(d.Number)));
    }
    EXPECT_EQ(TblGetRecordValues(h, values.Image.data(), &again), tblOk);
    EXPECT_EQ(again.Blanks, values.Blanks);
    out.push_back(r);
  }
  return out;
}

// Walks the table with TblNextBlockValues; each row's image must be the one TblNext copies out.
std::vector<TRead> ByBlocks(TTableHandle* h, TResult* end, bool whole = false) {
  std::vector<TRead> out;
  TBlockValues values;
  values.WholeNumbers = whole;
  std::vector<TByteVec> images;
  TblFirst(h);
  while ((*end = TblNextBlockValues(h, &values)) == tblOk || *end == tblValueOutOfRange) {
    if (*end == tblOk) {
      EXPECT_GT(values.Count, 0u);
    }
    for (size_t row = 0; row < values.Count; ++row) {
      TRead r{values.RecNos[row], {}, {}};
      for (const TFieldDesc& d : h->Fields) {
        const bool blank = values.Blank(row, d.Number);
        r.blanks.push_back(blank ? 1 : 0);
        r.values.push_back(blank ? TByteVec{} : ValueAt(h, d, whole, values.Value(row, d.Number)));
      }
      images.emplace_back(values.Images[row], values.Images[row] + h->DataSize);
      out.push_back(r);
    }
    if (*end == tblValueOutOfRange) {
      // The record that could not be read is the current one; the walk goes on behind it.
      out.push_back(Refused(h));
      images.emplace_back();
      continue;
    }
    // The last record decoded is the current one.
    TRecordInfo info;
    EXPECT_EQ(TblCurrent(h, nullptr, &info), tblOk);
    EXPECT_EQ(info.RecNo, out.back().recNo);
  }
  EXPECT_EQ(values.Count, 0u);
  // The images are those of the walk record by record.
  std::vector<uint8_t> image(h->DataSize);
  size_t i = 0;
  TblFirst(h);
  while (TblNext(h, image.data(), nullptr) == tblOk && i < images.size()) {
    if (!images[i].empty()) {
      EXPECT_EQ(images[i], image) << "record " << i;
    }
    ++i;
  }
  EXPECT_EQ(i, images.size());
  return out;
}

struct TCase {
  const char* name;
  const char* file;
  std::function<TByteVec()> build;
  size_t records;  // live records expected
};

std::string CaseName(const ::testing::TestParamInfo<TCase>& info) { return info.param.name; }

// dBASE: every kind with a one-pass reader, values outside the plain forms, blanks,
// deleted records, and enough records for several blocks and a partial last one.
TByteVec DBaseTable(uint8_t version) {
  tb::TDbfBuilder b(version);
  b.Field("NAME", 'C', 20)
      .Field("QTY", 'N', 6)
      .Field("PRICE", 'N', 10, 2)
      .Field("BORN", 'D', 8)
      .Field("OK", 'L', 1)
      .Field("CODE", 'N', 11)
      .Field("RATE", 'F', 12, 3);
  const std::vector<std::vector<std::string>> odd = {
      {"", "", "", "", "", "", ""},
      {"\x8F\xE0\xA8\xA2\xA5\xE2", "-12", "-0.5", "19000101", "?", "-2147483648", "1e3"},
      {" lead", "+7", "1.", "2024021", "y", "12 34", ".5"},
      {"x", "1234567", "12345678.91", "00000000", "n", "99999999999", "inf"},
      {"a\x0F\x14", " 3 ", "--1", "abcdefgh", "T", "+", "-"},
      // At and past the 16- and 32-bit limits, "*" marks of a number too wide, fractions.
      {"limits", "32767", "99999.99", "20000101", "F", "2147483647", "-1234567.125"},
      {"big", "32768", "1e5", "20000101", "T", "2147483648", "12345678901"},
      {"low", "-32769", "-9999999.99", "", "", "-2147483649", "*****"},
      {"stars", "******", "**********", "", "", "***********", "  1,5"},
      {"frac", "12.5", "  1e5", "", "", "4.5e3", "72226"},
  };
  for (const auto& r : odd) b.Record(r);
  for (int i = 0; i < 1500; ++i)
    b.Record({"name" + std::to_string(i), std::to_string(i % 3000),
              std::to_string(i) + "." + std::to_string(i % 100), std::to_string(19500101 + i % 28),
              i % 2 ? "T" : "F", std::to_string(i * 7), std::to_string(i * 3) + ".125"},
             i % 97 == 5);
  return b.Build();
}

// Fields narrower than a word, the last at the record's end: the last record of
// a full block ends at the block's end. Several full blocks and a partial one.
TByteVec NarrowDBaseTable() {
  tb::TDbfBuilder b(0x03);
  b.Field("A", 'C', 3).Field("N", 'N', 6).Field("OK", 'L', 1).Field("M", 'N', 4);
  const std::vector<std::vector<std::string>> odd = {
      {"", "", "", ""}, {"\x8F\xE0", "-12", "?", "-1"}, {"ab", "1 2", "y", "+"},
      {"x\x0F", "999999", "n", "9999"}, {"   ", "+00007", "T", "0"}};
  for (const auto& r : odd) b.Record(r);
  for (int i = 0; i < 5000; ++i)
    b.Record({std::to_string(i % 1000), std::to_string(i * 13 % 1000000), i % 3 ? "T" : "F",
              std::to_string(i % 10000)},
             i % 89 == 7);
  return b.Build();
}

// Little-endian bytes of v, n of them.
TByteVec Le(uint64_t v, size_t n) {
  TByteVec b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  return b;
}

// Visual FoxPro: currency (may be null) at and past the ends of its count and of a
// double's exact integers, date-times, a number text and a nullable text, over
// several blocks; nulls, blanks and deleted records.
TByteVec FoxProTable() {
  tb::TDbfBuilder b(0x30);
  b.Field("NAME", 'C', 6).Field("PRICE", 'Y', 8).Field("WHEN", 'T', 8).Field("QTY", 'N', 8, 2);
  b.Field("_NullFlags", '0', 1);
  const int64_t counts[] = {INT64_MIN, INT64_MAX, -1, 1, 0, (int64_t{1} << 53) + 1,
                            -(int64_t{1} << 53) - 1, 123400};
  auto record = [&](bool deleted, const std::string& name, int64_t price, uint32_t day,
                    uint32_t ms, const std::string& qty, uint8_t flags) {
    b.RawRecord(tb::Join({tb::Bytes(deleted ? "*" : " "), tb::Padded(name, 6),
                          Le(static_cast<uint64_t>(price), 8), Le(day, 4), Le(ms, 4),
                          tb::Padded(std::string(8 - std::min<size_t>(qty.size(), 8), ' ') + qty, 8),
                          {flags}}));
  };
  for (int i = 0; i < 1200; ++i) {
    const int64_t price = i < 8 ? counts[i] : int64_t{i} * 1000003 - 600000000;
    const uint32_t day = i % 13 == 4 ? 0 : 1721426 + uint32_t(i) * 3000;
    const uint32_t ms = uint32_t(i) * 71993 % 86400000;
    record(i % 61 == 9, i % 7 == 3 ? "" : "n" + std::to_string(i), price, day, ms,
           std::to_string(i) + ".25", uint8_t(i % 5 == 2 ? 0x02 : i % 11 == 1 ? 0x03 : 0));
  }
  TByteVec file = b.Build();
  file[32 + 18] = 0x02;           // NAME may be null: bit 0
  file[32 + 32 + 18] = 0x02;      // PRICE may be null: bit 1
  file[32 + 4 * 32 + 18] = 0x05;  // the flag column
  return file;
}

// negative: numbers below zero as well (every stored form of the signed kinds).
TByteVec ParadoxTable(uint8_t version, bool negative = false) {
  tb::TPxBuilder b(version);
  b.Field("NAME", tb::pxAlpha, 12)
      .Field("N", tb::pxShort, 2)
      .Field("L", tb::pxLong, 4)
      .Field("X", tb::pxNumber, 8)
      .Field("D", tb::pxDate, 4)
      .Field("OK", tb::pxLogical, 1)
      .RecordsPerBlock(7);
  b.Record(TByteVec(35, 0));
  for (int i = 0; i < 100; ++i)
    b.Record(tb::Join({tb::PdxAlpha("p" + std::to_string(i), 12), tb::PdxShort(int16_t(i - 50)),
                       tb::PdxLong(negative ? (i - 50) * 1000 : i * 1000),
                       tb::PdxNumber(negative ? (i - 50) * 0.75 : i * 0.5), tb::PdxLong(730000 + i),
                       TByteVec{uint8_t(i % 3 == 0 ? 0 : 0x80 + i % 2)}}));
  return b.Build();
}

TByteVec ClarionTable() {
  tb::TClarionBuilder b;
  b.Field(tb::clString, "T:NAME", 10)
      .Field(tb::clLong, "T:NUM", 4)
      .Field(tb::clShort, "T:SHORT", 2)
      .Field(tb::clReal, "T:RATE", 8)
      .Field(tb::clDecimal, "T:AMOUNT", 5, 9, 2)
      .Field(tb::clByte, "T:FLAG", 1);
  for (int i = 0; i < 60; ++i) {
    TByteVec image = tb::Padded("c" + std::to_string(i), 10);
    for (int k = 0; k < 4; ++k) image.push_back(uint8_t((i * 1000) >> (8 * k)));
    image.insert(image.end(), {uint8_t(i), 0});
    double rate = i * 1.25;
    uint8_t raw[8];
    std::memcpy(raw, &rate, 8);
    image.insert(image.end(), raw, raw + 8);
    image.insert(image.end(), {0x00, 0x00, 0x12, 0x34, uint8_t(0x50 + i % 10)});
    image.push_back(uint8_t(i));
    b.Record(i % 4 == 0 ? TByteVec(30, 0) : image, i % 11 == 3 ? 0x10 : 0);
  }
  return b.Build();
}

TByteVec EjmTable() {
  tb::TEjmBuilder b;
  b.Field("WORD", ftString, 30).Field("COUNT", ftInteger, 4).Field("PRICE", ftFloat, 8, 2);
  for (int i = 0; i < 40; ++i)
    b.Record(i % 5 == 0 ? TByteVec(42, 0) : tb::Padded("w" + std::to_string(i), 42, uint8_t(i)));
  return b.Build();
}

class RecordValues : public ::testing::TestWithParam<TCase> {};

TEST_P(RecordValues, GiveWhatTblNextAndTblGetFieldGive) {
  const TCase& c = GetParam();
  tb::TTempDir dir;
  THandlePtr h;
  ASSERT_EQ(TblOpen(dir.Write(c.file, c.build()), true, false, h), tblOk);
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole numbers" : "values of the field kinds");
    const std::vector<TRead> expected = ByFields(h.get(), whole);
    TResult end = tblOk;
    EXPECT_EQ(ByRecords(h.get(), &end, whole), expected);
    EXPECT_EQ(end, tblAtEnd);
    EXPECT_EQ(expected.size(), c.records);
    EXPECT_EQ(ByBlocks(h.get(), &end, whole), expected);
    EXPECT_EQ(end, tblAtEnd);
  }
}

// Whole blocks and single steps mixed: each goes on behind the record the other
// ended on, and a walk back from a block's end meets the records before it.
TEST_P(RecordValues, BlocksAndStepsMix) {
  const TCase& c = GetParam();
  tb::TTempDir dir;
  THandlePtr h;
  ASSERT_EQ(TblOpen(dir.Write(c.file, c.build()), true, false, h), tblOk);
  const std::vector<TRead> expected = ByFields(h.get());
  std::vector<int32_t> seen;
  TBlockValues block;
  TRecordValues one;
  // No number is refused: the walks are not cut short.
  block.WholeNumbers = one.WholeNumbers = true;
  TRecordInfo info;
  TblFirst(h.get());
  for (int turn = 0;; ++turn) {
    if (turn % 2) {
      if (TblNextValues(h.get(), &one, &info) != tblOk) break;
      seen.push_back(info.RecNo);
    } else {
      if (TblNextBlockValues(h.get(), &block) != tblOk) break;
      seen.insert(seen.end(), block.RecNos.begin(), block.RecNos.begin() + block.Count);
    }
  }
  std::vector<int32_t> numbers;
  for (const TRead& r : expected) numbers.push_back(r.recNo);
  EXPECT_EQ(seen, numbers);
  // Back from the end of the first block's rows: the record before its last row.
  TblFirst(h.get());
  ASSERT_EQ(TblNextBlockValues(h.get(), &block), tblOk);
  if (block.Count >= 2) {
    ASSERT_EQ(TblPrior(h.get(), nullptr, &info), tblOk);
    EXPECT_EQ(info.RecNo, block.RecNos[block.Count - 2]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryFamily, RecordValues,
    ::testing::Values(TCase{"DBase3", "t.dbf", [] { return DBaseTable(0x03); }, 10 + 1500 - 16},
                      TCase{"DBase4", "t.dbf", [] { return DBaseTable(0x8B); }, 10 + 1500 - 16},
                      TCase{"DBase5", "t.dbf", [] { return DBaseTable(0x05); }, 10 + 1500 - 16},
                      TCase{"DBase7", "t.dbf", [] { return DBaseTable(0x9B); }, 10 + 1500 - 16},
                      TCase{"DBaseNarrow", "t.dbf", NarrowDBaseTable, 5 + 5000 - 57},
                      TCase{"FoxPro", "t.dbf", FoxProTable, 1200 - 20},
                      TCase{"Paradox7", "t.db", [] { return ParadoxTable(0x0C); }, 101},
                      TCase{"Paradox4", "t.db", [] { return ParadoxTable(0x09); }, 101},
                      TCase{"ParadoxSigned", "t.db", [] { return ParadoxTable(0x0C, true); }, 101},
                      TCase{"Clarion", "t.dat", ClarionTable, 60 - 6},
                      TCase{"Ejm", "t.ejm", EjmTable, 40}),
    CaseName);

// A dBASE file cut inside its last record gives what TblNext gives, reading
// nothing outside the block; a Paradox block whose header promises more records
// than the block holds is refused by every walk that reaches it.
TEST(RecordValuesDamaged, CutFileAndOverpromisingBlock) {
  tb::TTempDir dir;
  TByteVec dbf = DBaseTable(0x03);
  dbf.resize(dbf.size() - 40);
  TByteVec px = ParadoxTable(0x0C);
  const size_t firstBlock = 2048;
  px[firstBlock + 4] = 0xF0;  // the last record's offset, far past the block
  px[firstBlock + 5] = 0x7F;
  for (const auto& [file, bytes] : {std::pair{"cut.dbf", dbf}, std::pair{"over.db", px}}) {
    SCOPED_TRACE(file);
    THandlePtr h;
    ASSERT_EQ(TblOpen(dir.Write(file, bytes), true, false, h), tblOk);
    const bool refused = std::string(file) == "over.db";
    for (bool whole : {false, true}) {
      const std::vector<TRead> expected = ByFields(h.get(), whole);
      TResult end = tblOk;
      EXPECT_EQ(ByRecords(h.get(), &end, whole), expected);
      EXPECT_EQ(expected.empty(), refused);
      EXPECT_EQ(ByBlocks(h.get(), &end, whole), expected);
      EXPECT_EQ(end, refused ? tblInvalidFile : tblAtEnd);
    }
    if (refused) {
      EXPECT_EQ(h->ChainDamage, "block chain: block 1 states more records than a block holds");
    }
  }
}

// A field that does not lie inside the record image is refused, before any step.
TEST(RecordValuesDamaged, FieldOutsideTheImageIsRefused) {
  TTableHandle h;
  h.Format = fmtDBase3;
  TFieldDesc d;
  d.Number = 1;
  d.Kind = ftString;
  d.Offset = 4;
  d.Width = d.FileWidth = d.ValueSize = 8;
  h.Fields.push_back(d);
  h.FieldCount = 1;
  h.DataSize = 10;
  const std::vector<uint8_t> image(12, ' ');
  TRecordValues values;
  EXPECT_EQ(TblGetRecordValues(&h, image.data(), &values), tblInvalidFieldDesc);
  EXPECT_EQ(TblNextValues(&h, &values, nullptr), tblInvalidFieldDesc);
  h.DataSize = 12;
  EXPECT_EQ(TblGetRecordValues(&h, image.data(), &values), tblOk);
  EXPECT_EQ(TblGetRecordValues(&h, nullptr, &values), tblInvalidFieldDesc);
  EXPECT_EQ(TblGetRecordValues(nullptr, image.data(), &values), tblInvalidHandle);
  EXPECT_EQ(TblGetRecordValues(&h, image.data(), nullptr), tblInvalidHandle);
  EXPECT_EQ(TblNextValues(nullptr, &values, nullptr), tblInvalidHandle);
  TBlockValues block;
  h.DataSize = 10;
  EXPECT_EQ(TblNextBlockValues(&h, &block), tblInvalidHandle);  // no buffer
  EXPECT_EQ(TblNextBlockValues(nullptr, &block), tblInvalidHandle);
  h.Buffer = std::make_unique<IBuffer>(&h);
  EXPECT_EQ(TblNextBlockValues(&h, &block), tblInvalidFieldDesc);
  EXPECT_EQ(TblNextBlockValues(&h, nullptr), tblInvalidHandle);
  EXPECT_EQ(block.Count, 0u);
}

// Values laid out for one table are laid out again for another.
TEST(RecordValuesLayout, FollowsTheTable) {
  tb::TTempDir dir;
  THandlePtr a, b;
  ASSERT_EQ(TblOpen(dir.Write("a.dbf", tb::TDbfBuilder().Field("A", 'C', 3).Record({"abc"}).Build()),
                    true, false, a),
            tblOk);
  ASSERT_EQ(TblOpen(dir.Write("b.dbf", tb::TDbfBuilder()
                                           .Field("N", 'N', 6)
                                           .Field("B", 'C', 2)
                                           .Record({"12", "xy"})
                                           .Build()),
                    true, false, b),
            tblOk);
  TRecordValues values;
  TblFirst(a.get());
  ASSERT_EQ(TblNextValues(a.get(), &values, nullptr), tblOk);
  EXPECT_STREQ(reinterpret_cast<const char*>(values.Value(1)), "abc");
  TblFirst(b.get());
  ASSERT_EQ(TblNextValues(b.get(), &values, nullptr), tblOk);
  ASSERT_EQ(values.Offsets.size(), 2u);
  int16_t n = 0;
  std::memcpy(&n, values.Value(1), 2);
  EXPECT_EQ(n, 12);
  EXPECT_STREQ(reinterpret_cast<const char*>(values.Value(2)), "xy");
}

}  // namespace

namespace {

// The one-pass readers against the C library, over right-aligned numbers of
// many widths and shapes (eight bytes and more are read a word at a time).
TEST(DBaseTextReaders, AgreeWithTheCLibrary) {
  const std::vector<std::string> numbers = {
      "0",        "7",         "-7",        "+7",         "12345678",  "-12345678", "123456789",
      "0.5",      "-0.25",     "1234.25",   "12345678.9", "1.2345678", "99999999.99999",
      "7654321.1234567", "-00000001.10000000", "3.14159265358979", "1.", ".5", "1e3",
      "12 34",    "--1",       "1-",        "0x10",       "1.2.3",     "9999999999999999",
      "-0.00",    "+12.50",    "-.25",      "- 1.5",      "12345678.1234567", "1 .5",
      "99999999.9999999", "0.1234567", "-7.0",  "1.25",      "1.-2"};
  for (size_t width = 1; width <= 20; ++width) {
    for (const std::string& n : numbers) {
      if (n.size() > width) continue;
      const std::string stored = std::string(width - n.size(), ' ') + n;
      const auto* s = reinterpret_cast<const uint8_t*>(stored.data());
      SCOPED_TRACE("\"" + stored + "\"");
      double f = -1;
      const TDBaseTextRead rf = ReadDBaseFloat(s, width, &f);
      char* end = nullptr;
      const double expected = std::strtod(n.c_str(), &end);
      if (rf == dtValue) {
        EXPECT_EQ(f, expected);
      }
      const bool plainFloat = n.find_first_not_of("+-.0123456789") == std::string::npos &&
                              n.find('e') == std::string::npos && *end == 0;
      if (!plainFloat) {
        EXPECT_NE(rf, dtValue);
      }
      int32_t i = -1;
      const TDBaseTextRead ri = ReadDBaseInteger(s, width, &i);
      if (ri == dtValue) {
        EXPECT_EQ(i, std::stoll(n));
      }
      if (n.find_first_not_of("0123456789") == std::string::npos && n.size() <= 9) {
        EXPECT_EQ(ri, dtValue);
      }
      // Bytes behind the field that may be read (a record's next field, the
      // buffer's slack) change nothing, whatever they hold.
      const std::vector<std::string> behinds = {"        ", "98765432",
                                                std::string("-.+ 1x\0\xFF", 8)};
      for (const std::string& behind : behinds) {
        const std::string padded = stored + behind;
        const auto* p = reinterpret_cast<const uint8_t*>(padded.data());
        double pf = -1;
        EXPECT_EQ(ReadDBaseFloat(p, width, &pf, padded.size()), rf) << behind;
        if (rf == dtValue) {
          EXPECT_EQ(pf, f) << behind;
        }
        // The column's decimals known: the same, whether the value is written with them or not.
        for (size_t decimals = 1; decimals <= 9; ++decimals) {
          double df = -1;
          EXPECT_EQ(ReadDBaseFloat(p, width, &df, padded.size(), decimals), rf) << decimals;
          if (rf == dtValue) {
            EXPECT_EQ(df, f) << decimals;
            EXPECT_EQ(std::signbit(df), std::signbit(f)) << decimals;
          }
        }
        int32_t pi = -1;
        EXPECT_EQ(ReadDBaseInteger(p, width, &pi, padded.size()), ri) << behind;
        if (ri == dtValue) {
          EXPECT_EQ(pi, i) << behind;
        }
      }
    }
  }
}

// Every month and day around the edges of the years the dBASE rules keep, and
// those they replace by 1900: the day number the calendar gives.
TEST(DBaseTextReaders, DatesFollowTheCalendar) {
  for (int year : {0, 1, 1899, 1900, 1901, 1904, 1970, 1999, 2000, 2023, 2024, 2100, 2101, 9999}) {
    for (int month = 0; month <= 99; month += month < 14 ? 1 : 17) {
      for (int dayOfMonth = 0; dayOfMonth <= 99; dayOfMonth += dayOfMonth < 32 ? 1 : 33) {
        char stored[40];  // 9 are used: the room the compiler asks for any int
        std::snprintf(stored, sizeof stored, "%04d%02d%02d", year, month, dayOfMonth);
        const int64_t y = year < 1900 || year > 2100 ? 1900 : year;
        const int64_t m = month ? month : 1, d = dayOfMonth ? dayOfMonth : 1;
        const int32_t expected = IsValidDate(y, m, d) ? DayNumberFromCivil(y, m, d) : 0;
        int32_t day = -1;
        EXPECT_EQ(ReadDBaseDate(reinterpret_cast<const uint8_t*>(stored), 8, &day), dtValue)
            << stored;
        EXPECT_EQ(day, expected) << stored;
      }
    }
  }
  int32_t day = -1;
  for (const char* other : {"2024022 ", " 2024022", "2024-2-1", "2024022\x00", "+2024022"})
    EXPECT_EQ(ReadDBaseDate(reinterpret_cast<const uint8_t*>(other), 8, &day), dtOther) << other;
  EXPECT_EQ(ReadDBaseDate(reinterpret_cast<const uint8_t*>("        "), 8, &day), dtBlank);
  EXPECT_EQ(ReadDBaseDate(reinterpret_cast<const uint8_t*>("   "), 3, &day), dtBlank);
  EXPECT_EQ(ReadDBaseDate(reinterpret_cast<const uint8_t*>("2024"), 4, &day), dtOther);
}

TEST(DBaseTextReaders, DatesAndTextAWordAtATime) {
  int32_t day = -1;
  EXPECT_EQ(ReadDBaseDate(reinterpret_cast<const uint8_t*>("20240229"), 8, &day), dtValue);
  EXPECT_EQ(day, DayNumberFromCivil(2024, 2, 29));
  EXPECT_EQ(ReadDBaseDate(reinterpret_cast<const uint8_t*>("2024 229"), 8, &day), dtOther);
  // Printable ASCII passes the code page's table unchanged: read a word at a time.
  for (int c = 0x20; c < 0x80; ++c) EXPECT_EQ(OemToAnsiTable[c], c) << c;
  const std::string stored = "abcdefgh ijk\x80lmnopq   \x0F   ";
  std::vector<uint8_t> out(stored.size() + 1, 0xEE);
  ASSERT_EQ(ReadDBaseText(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(),
                          OemToAnsiTable, out.data()),
            dtValue);
  const std::string expected = "abcdefgh ijk\xC0lmnopq";  // 0F is no text byte: cut off
  EXPECT_STREQ(reinterpret_cast<const char*>(out.data()), expected.c_str());
  // Text of every width up to 20, with readable bytes behind it: the same text.
  const std::string source = "Ab cd\x80" "efghijklmnopqrs";
  for (size_t width = 1; width <= 20; ++width) {
    for (const std::string& stored :
         {source.substr(0, width), std::string(width, ' '), std::string(width - 1, ' ') + "z",
          "a" + std::string(width - 1, ' ')}) {
      SCOPED_TRACE("\"" + stored + "\"");
      const std::string padded = stored + "xyzxyzxy";
      std::vector<uint8_t> plain(width + 1, 0xEE), read(((width + 1 + 7) & ~size_t{7}), 0xEE);
      const auto* s = reinterpret_cast<const uint8_t*>(padded.data());
      const TDBaseTextRead r = ReadDBaseText(s, width, OemToAnsiTable, plain.data());
      EXPECT_EQ(ReadDBaseText(s, width, OemToAnsiTable, read.data(), padded.size()), r);
      if (r == dtValue) {
        EXPECT_EQ(TByteVec(read.begin(), read.begin() + width + 1), plain);
      }
    }
  }
}

}  // namespace

namespace {

// Every table file of other programs in the interop folder: the same records and values.
TEST(RecordValuesInterop, GiveWhatTblNextAndTblGetFieldGive) {
  SKIP_WITHOUT_INTEROP("dbase");
  SKIP_WITHOUT_INTEROP("paradox");
  int tables = 0;
  for (const char* folder : {"dbase", "paradox"}) {
    for (const auto& entry : std::filesystem::directory_iterator(InteropPath(folder))) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".dbf" && ext != ".DB") continue;
      SCOPED_TRACE(entry.path().string());
      THandlePtr h;
      if (TblOpen(entry.path().string(), true, false, h) != tblOk) continue;
      bool fit = true;
      for (const TFieldDesc& d : h->Fields) fit = fit && d.Offset + d.FileWidth <= h->DataSize;
      TRecordValues values;
      if (!fit) {  // a field outside the record image: the table is refused as a whole
        EXPECT_EQ(TblNextValues(h.get(), &values, nullptr), tblInvalidFieldDesc);
        continue;
      }
      for (bool whole : {false, true}) {
        const std::vector<TRead> expected = ByFields(h.get(), whole);
        TResult end = tblOk;
        EXPECT_EQ(ByRecords(h.get(), &end, whole), expected);
        EXPECT_EQ(end, tblAtEnd);
        EXPECT_EQ(ByBlocks(h.get(), &end, whole), expected);
        EXPECT_EQ(end, tblAtEnd);
      }
      ++tables;
    }
  }
  EXPECT_GT(tables, 0);
}

}  // namespace
