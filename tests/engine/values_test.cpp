// Field value reading: one column per case, decoded by TblGetField from a record
// image built by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/tbl.h"

namespace {

using TBytes8 = std::vector<uint8_t>;

// Takes ints so that character literals and hex bytes can mix in one list without narrowing
// errors; each is cut to its low byte.
TBytes8 B(std::initializer_list<int> bytes) {
  TBytes8 v;
  for (int b : bytes) v.push_back(static_cast<uint8_t>(b));
  return v;
}
// The bytes of the text without a terminator, so the padding spaces in a literal count towards the
// width of the column under test.
TBytes8 T(const std::string& s) { return TBytes8(s.begin(), s.end()); }

// A handle of one column: the stored bytes make the whole record image.
struct TOneField {
  // Filled in by hand and never opened from a file; it holds just what decoding one column takes.
  TTableHandle h;
  TBytes8 image;

  // The column is as wide as the stored bytes, so a case sets its width by the length of its
  // literal. A valueSize of 0 means "work it out from the format".
  TOneField(TFormatKind format, uint8_t kind, TBytes8 stored, uint16_t valueSize = 0,
            uint8_t subKind = 0, uint8_t decimals = 0) {
    h.Format = format;
    TFieldDesc d;
    d.Number = 1;
    std::strcpy(d.Name, "F");
    d.Kind = kind;
    d.SubKind = subKind;
    d.Width = d.FileWidth = static_cast<uint16_t>(stored.size());
    d.Decimals = decimals;
    // An explicit size wins. Otherwise dBASE and Clarion columns get the size that TblSetValueSize
    // derives from the kind, and the other formats keep the stored width: four stored Paradox
    // bytes give a four-byte value.
    if (valueSize) {
      d.ValueSize = valueSize;
    } else if (IsDBaseFamily(format) || IsClarionFamily(format)) {
      TblSetValueSize(d);
    } else {
      d.ValueSize = d.FileWidth;
    }
    // The descriptor is copied into the handle here, so its sizes have to be final by now.
    h.Fields.push_back(d);
    h.FieldCount = 1;
    // The move empties stored, so it must come after the width has been taken from its size.
    image = std::move(stored);
    image.resize(d.FileWidth);
    // The record ends exactly where the column ends; one byte less and TblGetField refuses the
    // column, as RefusesWhatIsNotThere shows.
    h.DataSize = static_cast<uint16_t>(image.size());
  }
  const TFieldDesc& D() const { return h.Fields[0]; }

  // Value bytes after TblGetField; the buffer is pre-filled with 0xEE.
  TBytes8 Value(uint8_t* blank = nullptr) {
    // The four extra bytes leave room for the zero that ends a text, which lies past ValueSize,
    // and let callers see which bytes were written.
    TBytes8 value(size_t{D().ValueSize} + 4, 0xEE);
    // Neither 0 nor 1, so a flag that was not set cannot pass for an answer.
    uint8_t flag = 0xEE;
    // Success is expected here, so tests of refused values call TblGetField themselves.
    EXPECT_EQ(TblGetField(&h, 1, image.data(), value.data(), &flag), tblOk);
    if (blank) *blank = flag;
    return value;
  }
  // Reads the value as a V. V should be no larger than ValueSize, or the 0xEE filler becomes part
  // of the result. The blank flag is dropped, and a blank column yields the filler pattern.
  template <typename V>
  V As() {
    TBytes8 value = Value();
    V v;
    std::memcpy(&v, value.data(), sizeof v);
    return v;
  }
  // Stops at the first zero byte. A text with a zero inside has to be compared through Value
  // instead.
  std::string Text() {
    TBytes8 value = Value();
    return std::string(reinterpret_cast<const char*>(value.data()));
  }
};

// ---- Blank fields -------------------------------------------------------------

TEST(FieldValues, BlankFieldsLeaveTheValueUntouched) {
  struct TCase {
    TFormatKind format;
    uint8_t kind;
    TBytes8 stored;
  };
  // What counts as blank depends on the format: all spaces in dBASE, all zero bytes in Paradox,
  // Clarion and EJM.
  const TCase cases[] = {
      {fmtDBase3, ftString, T("     ")},         {fmtDBase3, ftFloat, T("        ")},
      {fmtDBase4, ftDate, T("        ")},        {fmtParadox7, ftString, B({0, 0, 0})},
      {fmtParadox4, ftInteger, B({0, 0, 0, 0})}, {fmtClarion2, ftString, B({0, 0})},
      {fmtEJM, ftInteger, B({0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    TOneField f(c.format, c.kind, c.stored);
    uint8_t blank = 0;
    TBytes8 value = f.Value(&blank);
    EXPECT_EQ(blank, 1) << int(c.format);
    // The whole buffer is compared, extra bytes included, so a blank column must not write even a
    // terminator.
    EXPECT_EQ(value, TBytes8(value.size(), 0xEE)) << int(c.format);
  }
}

// The reverse of the blank cases: each format gets the other's filler, which is then ordinary
// content.
TEST(FieldValues, ZeroBytesAreNotBlankInDBaseAndSpacesNotInParadox) {
  TOneField dbf(fmtDBase3, ftString, B({0, 0}));
  uint8_t blank = 9;
  dbf.Value(&blank);
  EXPECT_EQ(blank, 0);
  TOneField pdx(fmtParadox7, ftString, T("  "));
  pdx.Value(&blank);
  EXPECT_EQ(blank, 0);
}

TEST(FieldValues, BlankTestWithoutValueBuffer) {
  TOneField f(fmtDBase3, ftString, T("abc"));
  uint8_t blank = 9;
  // A null value buffer is allowed and asks for the blank flag alone.
  EXPECT_EQ(TblGetField(&f.h, 1, f.image.data(), nullptr, &blank), tblOk);
  EXPECT_EQ(blank, 0);
  // The column is three bytes wide, so each literal supplies exactly the three bytes that are
  // tested.
  EXPECT_TRUE(TblIsBlankField(&f.h, f.D(), reinterpret_cast<const uint8_t*>("   ")));
  EXPECT_FALSE(TblIsBlankField(&f.h, f.D(), reinterpret_cast<const uint8_t*>("  x")));
  // Changes a copy, so the handle's own column keeps its width. A column of no width is blank
  // whatever the image holds.
  TFieldDesc empty = f.D();
  empty.FileWidth = 0;
  EXPECT_TRUE(TblIsBlankField(&f.h, empty, f.image.data()));
}

TEST(FieldValues, RefusesWhatIsNotThere) {
  TOneField f(fmtDBase3, ftString, T("abc"));
  uint8_t value[8], blank;
  EXPECT_EQ(TblGetField(nullptr, 1, f.image.data(), value, &blank), tblInvalidHandle);
  // Field numbers start at 1, so with one column both 0 and 2 are out of range.
  EXPECT_EQ(TblGetField(&f.h, 0, f.image.data(), value, &blank), tblInvalidFieldDesc);
  EXPECT_EQ(TblGetField(&f.h, 2, f.image.data(), value, &blank), tblInvalidFieldDesc);
  f.h.DataSize = 2;  // the column reaches beyond the record image
  EXPECT_EQ(TblGetField(&f.h, 1, f.image.data(), value, &blank), tblInvalidFieldDesc);
}

// ---- Text -----------------------------------------------------------------------

TEST(FieldValues, DBaseAndClarionTextIsTrimmedAndTranslated) {
  struct TCase {
    TFormatKind format;
    TBytes8 stored;
    std::string expected;
  };
  // Trailing spaces, tabs and line ends are cut while leading spaces stay, and a zero byte ends
  // the text early. High bytes are translated one for one: 0x80 comes out as 0xC0, and 0xC4 as a
  // plain hyphen.
  const TCase cases[] = {
      {fmtDBase3, T("abc   "), "abc"},
      {fmtDBase3, T("  ab c"), "  ab c"},
      {fmtDBase3, B({'a', 'b', 9, 13, 10, ' '}), "ab"},
      {fmtDBase3, B({0x80, 0x81, 0x82}), "\xC0\xC1\xC2"},
      {fmtDBase3, B({0xC4, 0xC4, 0xC4}), "---"},
      {fmtDBase3, B({'a', 0, 'b'}), "a"},
      {fmtClarion2, T("CLARION  "), "CLARION"},
      {fmtClarion2, B({0xE0, 0xEF, 0}), "\xF0\xFF"},
  };
  for (const auto& c : cases) {
    TOneField f(c.format, ftString, c.stored);
    EXPECT_EQ(f.Text(), c.expected);
    EXPECT_EQ(f.Value()[c.expected.size()], 0) << "text ends in a zero byte";
  }
}

TEST(FieldValues, ParadoxAndEjmTextIsUnchanged) {
  for (TFormatKind format : {fmtParadox7, fmtEJM}) {
    TOneField f(format, ftString, B({'a', 0x80, ' ', 0, 'z'}));
    TBytes8 value = f.Value();
    // Six bytes are compared: the five stored ones, with the space and the inner zero kept, and
    // the terminator added after them.
    EXPECT_EQ(TBytes8(value.begin(), value.begin() + 6), B({'a', 0x80, ' ', 0, 'z', 0}));
  }
}

// ---- dBASE numbers ----------------------------------------------------------------

// An integer kind hands out the number whole or refuses it: never wrapped or cut.
TEST(FieldValues, DBaseIntegerText) {
  // Lies outside the range of both integer kinds, so it cannot be mistaken for a number that a
  // case expects.
  constexpr int64_t kRefused = INT64_MIN;  // tblValueOutOfRange, the value untouched
  struct TCase {
    uint8_t kind;
    std::string stored;
    int64_t expected;
  };
  // Text that is no number, such as " 12 3 " or "  +-1 ", reads as 0, while a real number that
  // does not fit is refused. Cut to 16 bits, 72226 would become 6690, and 4294967296 cut to 32
  // bits would become 0. A fraction is refused too, but 12.0 and 1e3 are whole and pass.
  const TCase cases[] = {
      {ftSmallint, "  -123", -123},        {ftSmallint, "123   ", 123},
      {ftSmallint, " 12 3 ", 0},           {ftSmallint, "  +7  ", 7},
      {ftSmallint, "   abc", 0},           {ftSmallint, "     -", 0},
      {ftSmallint, "  +-1 ", 0},           {ftSmallint, " 32767", 32767},
      {ftSmallint, "-32768", -32768},      {ftSmallint, " 32768", kRefused},
      {ftSmallint, "-32769", kRefused},    {ftSmallint, "100000", kRefused},
      {ftSmallint, " 72226", kRefused},    {ftSmallint, "  12.5", kRefused},
      {ftSmallint, "  1e3 ", 1000},        {ftSmallint, "  12.0", 12},
      {ftSmallint, "  -0  ", 0},           {ftSmallint, "999999", kRefused},
      {ftInteger, "-2147483648", INT32_MIN}, {ftInteger, " 2147483647", INT32_MAX},
      {ftInteger, " 2147483648", kRefused},  {ftInteger, "-2147483649", kRefused},
      {ftInteger, "99999999999", kRefused},  {ftInteger, "42         ", 42},
      {ftInteger, "      1.5  ", kRefused},  {ftInteger, " 4294967296", kRefused},
      {ftInteger, "      72226", 72226},
  };
  for (const auto& c : cases) {
    TOneField f(fmtDBase3, c.kind, T(c.stored));
    const size_t size = c.kind == ftSmallint ? 2 : 4;
    ASSERT_EQ(f.D().ValueSize, size);
    TBytes8 value(size + 4, 0xEE);
    // Called directly because Value expects success; the null blank pointer is allowed.
    const TResult r = TblGetField(&f.h, 1, f.image.data(), value.data(), nullptr);
    if (c.expected == kRefused) {
      EXPECT_EQ(r, tblValueOutOfRange) << c.stored;
      EXPECT_EQ(value, TBytes8(size + 4, 0xEE)) << c.stored;
      continue;
    }
    ASSERT_EQ(r, tblOk) << c.stored;
    int32_t v = 0;
    std::memcpy(&v, value.data(), size);
    // Two bytes copied into a zeroed int32_t carry no sign: -123 would read as 65413 without this
    // cast.
    if (size == 2) v = static_cast<int16_t>(v);
    EXPECT_EQ(v, c.expected) << c.stored;
  }
}

// Every dBASE number column read whole: the number its text says.
TEST(FieldValues, DBaseNumbersWhole) {
  constexpr int kBlank = -1;
  struct TCase {
    uint8_t kind;
    std::string stored;
    int form;  // TNumberForm, or kBlank
    int64_t integer;
    double real;
  };
  // The column's kind sets no limit here: 72226 comes back whole from a smallint column that
  // TblGetField refuses. The form follows the text, so "1e5" and "100000.00" are real although
  // their values are whole. One past INT64_MAX also turns real; it is 2 to the 63rd, which a
  // double holds exactly. A comma serves as the decimal point, and a field of asterisks is blank.
  const TCase cases[] = {
      {ftSmallint, " 72226", nfInteger, 72226, 0},
      {ftSmallint, "-99999", nfInteger, -99999, 0},
      {ftSmallint, "  12.5", nfReal, 0, 12.5},
      {ftSmallint, "******", kBlank, 0, 0},
      {ftSmallint, "      ", kBlank, 0, 0},
      {ftSmallint, "  abc ", nfInteger, 0, 0},
      {ftInteger, "99999999999", nfInteger, 99999999999, 0},
      {ftInteger, "-2147483649", nfInteger, -2147483649, 0},
      {ftInteger, "  4294967296  ", nfInteger, 4294967296, 0},
      {ftInteger, "    100000 ", nfInteger, 100000, 0},
      {ftInteger, "       1e5 ", nfReal, 0, 100000},
      {ftFloat, "  9223372036854775807", nfInteger, INT64_MAX, 0},
      {ftFloat, " -9223372036854775808", nfInteger, INT64_MIN, 0},
      {ftFloat, "  9223372036854775808", nfReal, 0, 9223372036854775808.0},
      {ftFloat, "   123456789012345678", nfInteger, 123456789012345678, 0},
      {ftFloat, "     100000.00", nfReal, 0, 100000},
      {ftFloat, "         -0.25", nfReal, 0, -0.25},
      {ftFloat, "           1,5", nfReal, 0, 1.5},
      {ftFloat, "  +7", nfInteger, 7, 0},
      {ftFloat, "**********", kBlank, 0, 0},
  };
  for (const TCase& c : cases) {
    TOneField f(fmtDBase3, c.kind, T(c.stored));
    ASSERT_TRUE(TblIsNumberText(&f.h, f.D()));
    TNumberValue n;
    // A marker that no case expects, so an untouched result can be told from a written one.
    n.Integer = 12345;
    uint8_t blank = 0xEE;
    ASSERT_EQ(TblGetNumber(&f.h, 1, f.image.data(), &n, &blank), tblOk) << c.stored;
    EXPECT_EQ(blank, c.form == kBlank ? 1 : 0) << c.stored;
    if (c.form == kBlank) {
      EXPECT_EQ(n.Integer, 12345) << "untouched: " << c.stored;
      // The other readers see the same blank.
      EXPECT_EQ(f.Value(&blank), TBytes8(f.D().ValueSize + 4, 0xEE));
      EXPECT_EQ(blank, 1) << c.stored;
      continue;
    }
    EXPECT_EQ(n.Form, c.form) << c.stored;
    // Only the member that Form names is compared; the table's other number is a filler 0.
    if (c.form == nfInteger) EXPECT_EQ(n.Integer, c.integer) << c.stored;
    else EXPECT_EQ(n.Real, c.real) << c.stored;
  }
}

TEST(FieldValues, WholeNumbersOnlyFromNumberText) {
  TOneField text(fmtDBase3, ftString, T("12"));
  // A number column, but stored in binary rather than as text, so TblGetNumber refuses it just
  // like the text column.
  TOneField paradox(fmtParadox7, ftSmallint, B({0x80, 0x05}));
  TOneField fox(fmtFoxPro2, ftFloat, T("    3.25"));  // FoxPro N and F columns hold it too
  EXPECT_TRUE(TblIsNumberText(&fox.h, fox.D()));
  for (TOneField* f : {&text, &paradox}) {
    EXPECT_FALSE(TblIsNumberText(&f->h, f->D()));
    TNumberValue n;
    EXPECT_EQ(TblGetNumber(&f->h, 1, f->image.data(), &n, nullptr), tblInvalidFieldDesc);
  }
  TOneField number(fmtDBase7, ftFloat, T("  1"));
  EXPECT_EQ(TblGetNumber(&number.h, 2, number.image.data(), nullptr, nullptr),
            tblInvalidFieldDesc);
  EXPECT_EQ(TblGetNumber(nullptr, 1, number.image.data(), nullptr, nullptr), tblInvalidHandle);
  uint8_t blank = 0xEE;
  // With no number buffer the call still succeeds and reports the blank flag.
  EXPECT_EQ(TblGetNumber(&number.h, 1, number.image.data(), nullptr, &blank), tblOk);
  EXPECT_EQ(blank, 0);
}

TEST(FieldValues, DBaseFloatText) {
  struct TCase {
    std::string stored;
    double expected;
  };
  // Malformed text reads as 0 without an error. That includes inf, nan, hex and the overflowing
  // 1e9999, forms which strtod would take in its own way. Digits on one side of the point are
  // enough, so "5." and "-.5" are numbers, but a lone point is not.
  const TCase cases[] = {
      {"    3.25", 3.25},  {"1.5     ", 1.5}, {"   -.5  ", -0.5}, {"     1e3", 1000},
      {"  2.5E-1", 0.25},  {"   1.2.3", 0},   {"     inf", 0},    {"     nan", 0},
      {"    0x10", 0},     {"  1e9999", 0},   {"       .", 0},    {"      5.", 5},
      {" -0012.5", -12.5},
  };
  for (const auto& c : cases) {
    TOneField f(fmtDBase4, ftFloat, T(c.stored));
    ASSERT_EQ(f.D().ValueSize, 8);
    EXPECT_EQ(f.As<double>(), c.expected) << c.stored;
  }
  // FoxPro numbers are number text as well.
  TOneField fox(fmtFoxPro2, ftFloat, T("    3.25"));
  EXPECT_EQ(fox.As<double>(), 3.25);
}

TEST(FieldValues, DBaseLogical) {
  constexpr int16_t kBlank = 1;  // no value: the blank flag is set
  struct TCase {
    uint8_t stored;
    int16_t expected;
  };
  // True is -1, not 1, and false is 0. A character outside T, Y, F and N in either case, even the
  // digit 1, makes the field blank.
  const TCase cases[] = {
      {'T', -1},     {'t', -1},     {'Y', -1},     {'y', -1},     {'F', 0},
      {'f', 0},      {'N', 0},      {'n', 0},      {'?', kBlank}, {' ', kBlank},
      {'X', kBlank}, {'1', kBlank}, {0x00, kBlank},
  };
  for (TFormatKind format : {fmtDBase3, fmtDBase7, fmtFoxPro2}) {
    for (const TCase& c : cases) {
      TOneField f(format, ftBoolean, B({c.stored}));
      ASSERT_EQ(f.D().ValueSize, 2);
      uint8_t blank = 0;
      const TBytes8 value = f.Value(&blank);
      EXPECT_EQ(blank, c.expected == kBlank ? 1 : 0) << format << " '" << c.stored << "'";
      // A blank leaves the value bytes as filler, so there is nothing to compare.
      if (c.expected == kBlank) continue;
      int16_t v;
      std::memcpy(&v, value.data(), 2);
      EXPECT_EQ(v, c.expected) << format << " '" << c.stored << "'";
    }
  }
}

TEST(FieldValues, DBaseDates) {
  struct TCase {
    std::string stored;
    // A day count in which 1 January of year 1 is day 1.
    int32_t expected;
  };
  // A year outside 1900 to 2100, or one that is not a number, becomes 1900: 18991230 is read as 30
  // December 1900, 693596 + 363 = 693959. A blank or zero month or day becomes 1, so "2004    " is
  // 1 January 2004. A month 13 or a 29 February in a common year gives 0.
  const TCase cases[] = {
      {"19991231", 730119}, {"18991230", 693959},  // year below 1900 becomes 1900
      {"00000000", 693596}, {"20040229", 731640}, {"2004    ", 731581}, {"18500101", 693596},
      {"20041301", 0},      {"20030229", 0},      {"21010101", 693596}, {"21001231", 767009},
      {"2000 1 2", 730121}, {"abcd0101", 693596},
  };
  for (const auto& c : cases) {
    TOneField f(fmtDBase3, ftDate, T(c.stored));
    ASSERT_EQ(f.D().ValueSize, 4);
    EXPECT_EQ(f.As<int32_t>(), c.expected) << c.stored;
  }
}

// ---- Paradox --------------------------------------------------------------------

TEST(FieldValues, ParadoxStoredForms) {
  // Integers are stored most significant byte first with the sign bit flipped: 0x8005 gives 5, and
  // 0x7FFB becomes 0xFFFB, which is -5.
  EXPECT_EQ(TOneField(fmtParadox7, ftSmallint, B({0x80, 0x05})).As<int16_t>(), 5);
  EXPECT_EQ(TOneField(fmtParadox7, ftSmallint, B({0x7F, 0xFB})).As<int16_t>(), -5);
  EXPECT_EQ(TOneField(fmtParadox7, ftSmallint, B({0x00, 0x01})).As<int16_t>(), -32767);
  EXPECT_EQ(TOneField(fmtParadox7, ftInteger, B({0x80, 0, 0, 5})).As<int32_t>(), 5);
  EXPECT_EQ(TOneField(fmtParadox7, ftAutoInc, B({0x80, 0, 1, 0})).As<int32_t>(), 256);
  EXPECT_EQ(TOneField(fmtParadox7, ftInteger, B({0x7F, 0xFF, 0xFF, 0xFF})).As<int32_t>(), -1);
  // A number that is not negative has only its sign bit flipped: 0xC014 at the front becomes
  // 0x4014, the start of the double 5.0.
  EXPECT_EQ(TOneField(fmtParadox7, ftFloat, B({0xC0, 0x14, 0, 0, 0, 0, 0, 0})).As<double>(), 5.0);
  // A negative number has all its bits inverted: 0x3FEB followed by 0xFF bytes turns into 0xC014
  // followed by zeros, which is -5.0.
  EXPECT_EQ(TOneField(fmtParadox7, ftCurrency, B({0x3F, 0xEB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}))
                .As<double>(),
            -5.0);
  // Stored like a four-byte integer: without the flipped bit it is 0x000B2417, day 730135.
  EXPECT_EQ(TOneField(fmtParadox7, ftDate, B({0x80, 0x0B, 0x24, 0x17})).As<int32_t>(), 730135);
}

TEST(FieldValues, ParadoxTimeAndTimestampAreNativeNumbers) {
  // 10:30:00 is 37800000 ms = 0x0240C840.
  TOneField time(fmtParadox7, ftTime, B({0x82, 0x40, 0xC8, 0x40}));
  EXPECT_EQ(time.As<int32_t>(), 37800000);
  // 63 000 000 000 000.0 ms stored in the number form.
  const double ms = 63e12;
  uint64_t u;
  std::memcpy(&u, &ms, 8);
  // Setting the sign bit is enough because ms is positive; a negative number would need every bit
  // inverted.
  u |= 0x8000000000000000ull;
  TBytes8 stored(8);
  // Writes the top byte first: the shift runs from 56 down to 0.
  for (int i = 0; i < 8; ++i) stored[i] = static_cast<uint8_t>(u >> (56 - 8 * i));
  TOneField stamp(fmtParadox7, ftDateTime, stored);
  EXPECT_EQ(stamp.As<double>(), ms);
}

TEST(FieldValues, ParadoxLogicalReadsLikeDBase) {
  struct TCase {
    uint8_t stored;
    int16_t expected;
  };
  for (TCase c : {TCase{0x80, 0}, TCase{0x81, -1}, TCase{0x01, 1}}) {
    // The size of 2 is passed in because a Paradox column would otherwise get its stored width of
    // one byte as value size.
    TOneField f(fmtParadox7, ftBoolean, B({c.stored}), 2);
    EXPECT_EQ(f.As<int16_t>(), c.expected) << int(c.stored);
  }
  uint8_t blank = 0;
  TOneField none(fmtParadox7, ftBoolean, B({0x00}), 2);
  none.Value(&blank);
  EXPECT_EQ(blank, 1);
  // A one-byte value keeps the low byte of the 16-bit value.
  EXPECT_EQ(TOneField(fmtParadox7, ftBoolean, B({0x81}), 1).Value()[0], 0xFF);
  EXPECT_EQ(TOneField(fmtParadox7, ftBoolean, B({0x80}), 1).Value()[0], 0x00);
}

TEST(FieldValues, ParadoxColumnOfAnUnexpectedWidthIsHandedOutAsStored) {
  // An integer column should have four bytes. With two, the bytes are neither reordered nor is the
  // sign bit flipped.
  TOneField f(fmtParadox7, ftInteger, B({0x80, 0x05}));
  EXPECT_EQ(f.Value()[0], 0x80);
  EXPECT_EQ(f.Value()[1], 0x05);
}

TEST(FieldValues, ParadoxOtherKindsAreUnchanged) {
  const TBytes8 bcd = B({0xC2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x30});
  TBytes8 value = TOneField(fmtParadox7, ftBCD, bcd).Value();
  EXPECT_EQ(TBytes8(value.begin(), value.begin() + 17), bcd);
}

// ---- Clarion ----------------------------------------------------------------------

TEST(FieldValues, ClarionDates) {
  struct TCase {
    int32_t stored;
    int32_t expected;
  };
  // The stored day count is moved by 657433: 74207 + 657433 = 731640, which is 29 February 2004. A
  // result of 0 stays 0, and a sum too large for 32 bits gives 0 as well.
  for (TCase c : {TCase{36161, 693594}, TCase{74207, 731640}, TCase{1, 657434}, TCase{-657433, 0},
                  TCase{INT32_MAX, 0}}) {
    TBytes8 stored(4);
    std::memcpy(stored.data(), &c.stored, 4);
    TOneField f(fmtClarion2, ftDate, stored);
    EXPECT_EQ(f.As<int32_t>(), c.expected) << c.stored;
  }
}

TEST(FieldValues, ClarionPackedDecimal) {
  struct TCase {
    TBytes8 stored;
    uint8_t decimals;
    double expected;
  };
  // The first half-byte is the sign, 0 for plus and 8 or F for minus in these cases; the others
  // are decimal digits. With 2 decimals, 00 12 34 56 holds the digits 0123456 and reads as
  // 1234.56.
  const TCase cases[] = {
      {B({0x00, 0x12, 0x34, 0x56}), 2, 1234.56},
      {B({0x80, 0x12, 0x34, 0x56}), 2, -1234.56},
      {B({0xF1, 0x23}), 0, -123},
      {B({0x09, 0x99}), 1, 99.9},
      {B({0x00, 0x00, 0x05}), 3, 0.005},
      {B({0x01, 0x2A}), 0, 0},  // a nibble above 9 is no digit
      {B({0x07}), 0, 7},
  };
  for (const auto& c : cases) {
    TOneField f(fmtClarion2, ftFloat, c.stored, 0, 2, c.decimals);
    ASSERT_EQ(f.D().ValueSize, 8);
    // Allows for the rounding of a scaled decimal, which need not hit the nearest double exactly.
    EXPECT_DOUBLE_EQ(f.As<double>(), c.expected);
  }
}

TEST(FieldValues, ClarionBinaryColumnsAreUnchanged) {
  // The single byte is widened without a sign, so 200 stays 200 and does not become -56.
  TOneField byte(fmtClarion2, ftSmallint, B({200}), 2, 1);
  EXPECT_EQ(byte.As<int16_t>(), 200);
  // Clarion integers have the low byte first and no flipped sign bit, so FE FF is simply -2.
  TOneField shortInt(fmtClarion2, ftSmallint, B({0xFE, 0xFF}));
  EXPECT_EQ(shortInt.As<int16_t>(), -2);
  TOneField longInt(fmtClarion2, ftInteger, B({1, 2, 0, 0}));
  EXPECT_EQ(longInt.As<int32_t>(), 0x201);
  const double real = -2.75;
  TBytes8 stored(8);
  std::memcpy(stored.data(), &real, 8);
  TOneField realCol(fmtClarion2, ftFloat, stored);
  EXPECT_EQ(realCol.As<double>(), real);
}

TEST(FieldValues, EjmValuesAreTheStoredBytes) {
  // The same day number as in the Paradox date case, but low byte first and with a plain sign bit,
  // so no conversion is needed.
  TOneField f(fmtEJM, ftDate, B({0x17, 0x24, 0x0B, 0x00}));
  EXPECT_EQ(f.As<int32_t>(), 0x000B2417);
  TOneField logical(fmtEJM, ftBoolean, B({1}));
  // The stored 1 stays 1; it is not turned into the -1 that dBASE and Paradox columns give for
  // true.
  EXPECT_EQ(logical.Value()[0], 1);
}

}  // namespace
