// The one-pass readers of dBASE columns against the general decoder: for every
// stored form, TblGetField must hand out the same blank flag and the same value
// bytes as TblIsBlankField and TblDecodeValue over a copy of the stored bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/tbl.h"

namespace {

using TBytes8 = std::vector<uint8_t>;

// One column under test. Rows that leave Format out get fmtDBase3, so just the two FoxPro rows set
// it.
struct TColumn {
  const char* What;
  uint8_t Kind;
  uint16_t Width;
  TFormatKind Format = fmtDBase3;
};

// Forms worth a look for each column: plain ones, and the near misses that the
// general decoder must decide.
const std::vector<std::string> kHandForms = {
    "",         " ",          "0",         "-0",        "+0",       "-",        "+",
    ".",        "-.",         "5.",        ".5",        "-.5",      "+.25",     "+-5",
    "1e3",      "1E-2",       " 12 ",      "1 2",       "12-",      "--1",      "007",
    "inf",      "nan",        "0x1A",      "2147483647", "2147483648", "-2147483648",
    "-2147483649", "999999999", "1000000000", "123456789012345", "1234567890123456",
    "0.1",      "0.3",        "123.456",   "99999.99",  "-99999.99", "1.7976931348623157",
    "19991231", "20000229",   "20010229",  "18991231",  "21010101", "00000000", "20200000",
    "32767",    "32768",      "-32769",    "72226",     "12.5",     "******",   "1,5",
    "2020 1 5", "2020-1-5",   "T",         "t",         "Y",        "n",        "?",
    "F",        "x",          "abc",       "  abc  ",   "a\tb\t",   "\x80\x81\xFF",
};

// Text as wide as the column or wider is cut from the end whichever side is asked for:
// "2147483648" at width 6 becomes "214748". Shorter text is right-aligned when right is set, so
// "12" at width 5 becomes three spaces and "12".
std::string Pad(std::string s, size_t width, bool right) {
  if (s.size() >= width) return s.substr(0, width);
  const std::string fill(width - s.size(), ' ');
  return right ? fill + s : s + fill;
}

// Random stored bytes drawn from the characters that matter to number text.
std::string RandomForm(std::mt19937& rng, size_t width) {
  static const std::string kChars = "0123456789012345678901234567890123456789 .-+eE,*\x00\x80Tt?";
  std::uniform_int_distribution<size_t> pick(0, kChars.size() - 1), len(0, width);
  std::string s(len(rng), ' ');
  for (char& c : s) c = kChars[pick(rng)];
  return s;
}

class TOneColumn {
 public:
  explicit TOneColumn(const TColumn& c) {
    h_.Format = c.Format;
    TFieldDesc d;
    d.Number = 1;
    std::strcpy(d.Name, "F");
    d.Kind = c.Kind;
    d.Width = d.FileWidth = c.Width;
    // Needs Kind and Width in place, and must come before push_back, which stores a copy of d.
    TblSetValueSize(d);
    h_.Fields.push_back(d);
    h_.FieldCount = 1;
    h_.DataSize = c.Width;
  }

  // Compares TblGetField with the general decoder for these stored bytes.
  void Check(const std::string& text) {
    const TFieldDesc& d = h_.Fields[0];
    TBytes8 image(text.begin(), text.end());
    image.resize(d.FileWidth, ' ');
    const size_t valueBytes = size_t{d.ValueSize} + (d.Kind == ftString ? 1 : 0);

    TBytes8 got(valueBytes + 8, 0xEE);
    uint8_t blank = 0xEE;
    const TResult r = TblGetField(&h_, 1, image.data(), got.data(), &blank);

    const bool wantBlank = TblIsBlankField(&h_, d, image.data());
    ASSERT_EQ(blank, wantBlank ? 1 : 0) << "stored \"" << text << "\"";
    if (wantBlank) {
      EXPECT_EQ(r, tblOk) << "stored \"" << text << "\"";
      EXPECT_EQ(got, TBytes8(valueBytes + 8, 0xEE)) << "stored \"" << text << "\"";
      return;
    }
    TBytes8 scratch(std::max<size_t>(d.FileWidth, d.ValueSize) + 256, 0);
    std::memcpy(scratch.data(), image.data(), d.FileWidth);
    // A number the kind cannot hold whole is refused by both, the value untouched.
    ASSERT_EQ(TblDecodeValue(&h_, d, scratch.data()), r) << "stored \"" << text << "\"";
    if (r != tblOk) {
      EXPECT_EQ(got, TBytes8(valueBytes + 8, 0xEE)) << "stored \"" << text << "\"";
      return;
    }
    const size_t compared = d.Kind == ftString ? valueBytes : d.ValueSize;
    EXPECT_EQ(TBytes8(got.begin(), got.begin() + compared),
              TBytes8(scratch.begin(), scratch.begin() + compared))
        << "stored \"" << text << "\"";
    EXPECT_EQ(TBytes8(got.begin() + valueBytes, got.end()), TBytes8(8, 0xEE))
        << "written past the value for \"" << text << "\"";
  }

 private:
  TTableHandle h_;
};

TEST(ValueForms, OnePassReadersAgreeWithTheGeneralDecoder) {
  const TColumn columns[] = {
      {"smallint", ftSmallint, 6},   {"integer", ftInteger, 11},  {"float", ftFloat, 10},
      {"narrow float", ftFloat, 5},  {"wide float", ftFloat, 20}, {"date", ftDate, 8},
      {"short date", ftDate, 6},     {"logical", ftBoolean, 1},   {"text", ftString, 20},
      {"FoxPro float", ftFloat, 10, fmtFoxPro2},
  };
  std::mt19937 rng(2024);
  for (const TColumn& c : columns) {
    SCOPED_TRACE(c.What);
    TOneColumn column(c);
    for (const std::string& form : kHandForms) {
      column.Check(Pad(form, c.Width, true));
      column.Check(Pad(form, c.Width, false));
    }
    for (int i = 0; i < 3000; ++i) column.Check(RandomForm(rng, c.Width));
  }
}

}  // namespace
