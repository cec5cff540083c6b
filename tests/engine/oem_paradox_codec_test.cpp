// Text translation of dBASE and Clarion text; Paradox stored value forms.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "engine/tbl.h"

namespace {

// Exercises byte conversions done in place on the caller's buffer: OEM text translation with its
// table, the Paradox decode and encode pairs, and byte reversal. The Paradox example tests decode
// a copy of the stored bytes, compare the native number, then encode the same buffer and expect
// the stored bytes back. Those calls take no length, so the buffer must already hold the full 2, 4
// or 8 bytes.
TEST(OemToAnsi, TranslatesCyrillicAndBoxDrawing) {
  // The space after \xF1 is needed: a hex escape takes in as many hex digits as follow, so the A
  // would otherwise join it.
  char text[] = "\xC4\xC4\xC4 \x80\x81\x82 \xA0\xAF\xE0\xEF\xF0\xF1 AZaz09";
  TblOemToAnsi(text, std::strlen(text));
  EXPECT_STREQ(text, "--- \xC0\xC1\xC2 \xE0\xEF\xF0\xFF\xA8\xB8 AZaz09");
}

TEST(OemToAnsi, EmptyTextStaysEmpty) {
  char text[1] = {0};
  TblOemToAnsi(text, 0);
  EXPECT_EQ(text[0], 0);
  // With length 0 the pointer must not be read, so a null one has to be accepted.
  TblOemToAnsi(nullptr, 0);
}

TEST(OemToAnsi, KeepsTwoHundredAndTwoBytesAndReplacesFiftyFour) {
  // Bytes that keep their character are those that are not in the replacement list.
  const std::set<int> replaced = {0x0F, 0x14, 0x15, 0xB0, 0xB1, 0xB2, 0xBC, 0xBD, 0xBE, 0xC4, 0xD5,
                                  0xD9, 0xDA, 0xDB, 0xDC, 0xDF, 0xB3, 0xB5, 0xB6, 0xB9, 0xBA, 0xC6,
                                  0xC7, 0xCA, 0xCC, 0xCF, 0xD0, 0xDD, 0xDE, 0xFE, 0xB4, 0xC1, 0xC3,
                                  0xC5, 0xCE, 0xD7, 0xD8, 0xB7, 0xB8, 0xBB, 0xBF, 0xC0, 0xC8, 0xD3,
                                  0xD4, 0xC2, 0xCB, 0xD1, 0xD2, 0xC9, 0xD6, 0xCD, 0xF9, 0xFB};
  // A set drops duplicates, so a byte listed twice would make the size fall below 54. 256 - 54
  // gives the 202 of the test name.
  ASSERT_EQ(replaced.size(), 54u);
  const std::vector<std::pair<int, int>> replacements = {
      {0x0F, 0xA4}, {0x14, 0xB6}, {0x15, 0xA7}, {0xB0, 0x2D}, {0xDF, 0x2D},
      {0xB3, 0xA6}, {0xFE, 0xA6}, {0xB4, 0x2B}, {0xD8, 0x2B}, {0xB7, 0xAC},
      {0xBF, 0xAC}, {0xC0, 0x4C}, {0xD4, 0x4C}, {0xC2, 0x54}, {0xD2, 0x54},
      {0xC9, 0xE3}, {0xD6, 0xE3}, {0xCD, 0x3D}, {0xF9, 0x95}, {0xFB, 0x76}};
  for (auto [from, to] : replacements) EXPECT_EQ(OemToAnsiTable[from], to) << std::hex << from;
  // Stops at 0x80 because the letters above it move even though they keep their character, such as
  // 0x80 to 0xC0.
  for (int b = 0; b < 0x80; ++b)
    if (!replaced.count(b)) {
      EXPECT_EQ(OemToAnsiTable[b], b) << std::hex << b;
    }
  // Signs of code page 866 above the letters, at their code page 1251 places.
  EXPECT_EQ(OemToAnsiTable[0xF8], 0xB0);  // degree
  EXPECT_EQ(OemToAnsiTable[0xFC], 0xB9);  // numero
  EXPECT_EQ(OemToAnsiTable[0xFF], 0xA0);  // no-break space
}

using Bytes = std::vector<uint8_t>;

struct TPdxCase {
  double value;
  Bytes stored;
};

// Stored form is big-endian with the sign bit flipped: -5 is 0xFFFB, which becomes 7F FB.
TEST(PdxShort, DecodesAndEncodesTheExamples) {
  const std::vector<std::pair<int16_t, Bytes>> cases = {{5, {0x80, 0x05}},
                                                        {-5, {0x7F, 0xFB}},
                                                        {0, {0x80, 0x00}},
                                                        {-32768, {0x00, 0x00}},
                                                        {32767, {0xFF, 0xFF}}};
  for (const auto& [value, stored] : cases) {
    Bytes b = stored;
    TblDecodePdxShort(b.data());
    int16_t v;
    std::memcpy(&v, b.data(), 2);
    EXPECT_EQ(v, value);
    TblEncodePdxShort(b.data());
    EXPECT_EQ(b, stored) << value;
  }
}

TEST(PdxLong, DecodesAndEncodesTheExamples) {
  const std::vector<std::pair<int32_t, Bytes>> cases = {{5, {0x80, 0, 0, 0x05}},
                                                        {-1, {0x7F, 0xFF, 0xFF, 0xFF}},
                                                        {0, {0x80, 0, 0, 0}},
                                                        {INT32_MIN, {0, 0, 0, 0}},
                                                        {0x01020304, {0x81, 0x02, 0x03, 0x04}}};
  for (const auto& [value, stored] : cases) {
    Bytes b = stored;
    TblDecodePdxLong(b.data());
    int32_t v;
    std::memcpy(&v, b.data(), 4);
    EXPECT_EQ(v, value);
    TblEncodePdxLong(b.data());
    EXPECT_EQ(b, stored) << value;
  }
}

// A non-negative double is stored big-endian with its sign bit set, a negative one with all bits
// inverted: 5.0 is 0x4014..., stored C0 14; -5.0 is 0xC014..., stored 3F EB FF...
TEST(PdxNumber, DecodesAndEncodesTheExamples) {
  const std::vector<TPdxCase> cases = {{5.0, {0xC0, 0x14, 0, 0, 0, 0, 0, 0}},
                                       {-5.0, {0x3F, 0xEB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                                       {0.0, {0x80, 0, 0, 0, 0, 0, 0, 0}},
                                       {1.5, {0xBF, 0xF8, 0, 0, 0, 0, 0, 0}},
                                       {-0.25, {0x40, 0x2F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}};
  for (const auto& c : cases) {
    Bytes b = c.stored;
    TblDecodePdxNumber(b.data());
    double v;
    std::memcpy(&v, b.data(), 8);
    EXPECT_EQ(v, c.value);
    TblEncodePdxNumber(b.data());
    EXPECT_EQ(b, c.stored) << c.value;
  }
}

TEST(PdxNumber, NegativeZeroIsStoredAsZeroNotAsBlank) {
  const double negativeZero = -0.0;
  Bytes b(8);
  std::memcpy(b.data(), &negativeZero, 8);
  // Only the top bit of -0.0 is set. Flipping just that bit would give eight zero bytes, the
  // blank, so the encoder must treat it like 0.0.
  TblEncodePdxNumber(b.data());
  EXPECT_EQ(b, (Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PdxNumber, StoredOrderFollowsValueOrder) {
  const double values[] = {-1e300, -2.5, -1.0, -1e-300, 0.0, 1e-300, 1.0, 2.5, 1e300};
  Bytes previous;
  for (double v : values) {
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    TblEncodePdxNumber(b.data());
    if (!previous.empty()) {
      // Vectors compare byte by byte, unsigned, as an index would: -2.5 starts 3F, -1.0 starts 40
      // and 0.0 starts 80.
      EXPECT_LT(previous, b) << v;
    }
    previous = b;
  }
}

TEST(ReverseBytes, ReversesInPlace) {
  Bytes b = {1, 2, 3, 4, 5};
  TblReverseBytes(b.data(), 5);
  EXPECT_EQ(b, (Bytes{5, 4, 3, 2, 1}));
  // Length 4 leaves the fifth byte alone, so the 1 stays last.
  TblReverseBytes(b.data(), 4);
  EXPECT_EQ(b, (Bytes{2, 3, 4, 5, 1}));
  TblReverseBytes(b.data(), 1);
  TblReverseBytes(b.data(), 0);
  EXPECT_EQ(b, (Bytes{2, 3, 4, 5, 1}));
}

}  // namespace
