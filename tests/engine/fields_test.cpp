// Field kinds: type mapping per family, value sizes, kind names.
#include <gtest/gtest.h>

#include <string>

#include "engine/tbl.h"

namespace {

// Sets just the format, which is what the mapping tests vary; no file is opened.
TTableHandle HandleOf(TFormatKind f) {
  TTableHandle h;
  h.Format = f;
  return h;
}

struct TMapCase {
  TFormatKind format;
  uint8_t code, width, decimals;
  TColumnType expected;
};

class MapFieldType : public ::testing::TestWithParam<TMapCase> {};

// One body serves the three families below. The message spells out format, code, width and
// decimals, since the parameter index alone would not tell which mapping failed.
TEST_P(MapFieldType, GivesTheFamilyKind) {
  const TMapCase& c = GetParam();
  TTableHandle h = HandleOf(c.format);
  EXPECT_EQ(TblMapFieldType(&h, c.code, c.width, c.decimals), c.expected)
      << FormatSignatures[c.format].Name << " code " << int(c.code) << " width " << int(c.width)
      << " decimals " << int(c.decimals);
}

// Codes are case-sensitive: 'C' is a string, 'c' unknown. For 'N' and 'F' the width and decimals
// choose the kind. Without decimals, width 6 gives a small integer and width 11 an integer, but 10
// and 12 both give a float. With decimals even widths 6 and 11 become floats.
INSTANTIATE_TEST_SUITE_P(
    DBase, MapFieldType,
    ::testing::Values(
        TMapCase{fmtDBase3, 'C', 20, 0, ftString}, TMapCase{fmtDBase3, 'D', 8, 0, ftDate},
        TMapCase{fmtDBase4, 'L', 1, 0, ftBoolean}, TMapCase{fmtDBase5, 'M', 10, 0, ftMemo},
        TMapCase{fmtDBase3, 'N', 6, 0, ftSmallint}, TMapCase{fmtDBase3, 'F', 6, 0, ftSmallint},
        TMapCase{fmtDBase3, 'N', 6, 2, ftFloat}, TMapCase{fmtDBase3, 'N', 11, 0, ftInteger},
        TMapCase{fmtDBase7, 'F', 11, 0, ftInteger}, TMapCase{fmtDBase3, 'N', 10, 0, ftFloat},
        TMapCase{fmtDBase3, 'N', 12, 0, ftFloat}, TMapCase{fmtDBase3, 'N', 11, 1, ftFloat},
        TMapCase{fmtDBase3, 'G', 10, 0, ftUnknown}, TMapCase{fmtDBase3, 'B', 10, 0, ftUnknown},
        TMapCase{fmtDBase3, 'c', 10, 0, ftUnknown}, TMapCase{fmtFoxPro2, 'C', 5, 0, ftString}));

// The known codes have gaps: 7, 8, 10, 11 and 17 to 19 map to unknown, as do 25 and 255 beyond the
// last one. These cases keep a neighbouring kind from spreading into a gap.
INSTANTIATE_TEST_SUITE_P(
    Paradox, MapFieldType,
    ::testing::Values(
        TMapCase{fmtParadox7, 1, 10, 0, ftString}, TMapCase{fmtParadox7, 2, 4, 0, ftDate},
        TMapCase{fmtParadox3, 3, 2, 0, ftSmallint}, TMapCase{fmtParadox4, 4, 4, 0, ftInteger},
        TMapCase{fmtParadox5, 5, 8, 0, ftCurrency}, TMapCase{fmtParadox7, 6, 8, 0, ftFloat},
        TMapCase{fmtParadox7, 9, 1, 0, ftBoolean}, TMapCase{fmtParadox7, 12, 30, 0, ftMemo},
        TMapCase{fmtParadox7, 13, 10, 0, ftBlob}, TMapCase{fmtParadox7, 14, 10, 0, ftFmtMemo},
        TMapCase{fmtParadox7, 15, 10, 0, ftParadoxOle}, TMapCase{fmtParadox7, 16, 10, 0, ftGraphic},
        TMapCase{fmtParadox7, 20, 4, 0, ftTime}, TMapCase{fmtParadox7, 21, 8, 0, ftDateTime},
        TMapCase{fmtParadox7, 22, 4, 0, ftAutoInc}, TMapCase{fmtParadox7, 23, 17, 0, ftBCD},
        TMapCase{fmtParadox7, 24, 5, 0, ftBytes}, TMapCase{fmtParadox7, 7, 4, 0, ftUnknown},
        TMapCase{fmtParadox7, 8, 4, 0, ftUnknown}, TMapCase{fmtParadox7, 10, 4, 0, ftUnknown},
        TMapCase{fmtParadox7, 11, 4, 0, ftUnknown}, TMapCase{fmtParadox7, 17, 4, 0, ftUnknown},
        TMapCase{fmtParadox7, 18, 4, 0, ftUnknown}, TMapCase{fmtParadox7, 19, 4, 0, ftUnknown},
        TMapCase{fmtParadox7, 25, 4, 0, ftUnknown}, TMapCase{fmtParadox7, 255, 4, 0, ftUnknown}));

// Clarion codes 5 and 6 give the same kind although they are stored in 1 and 2 bytes, so the kind
// alone does not tell the stored width. Codes 0 and 9 sit just outside the known range. Code 1 is
// an integer in Clarion but unknown for EJM, so a code means nothing without its format.
INSTANTIATE_TEST_SUITE_P(
    ClarionAndOthers, MapFieldType,
    ::testing::Values(
        TMapCase{fmtClarion2, 1, 4, 0, ftInteger}, TMapCase{fmtClarion2, 2, 8, 0, ftFloat},
        TMapCase{fmtClarion2, 3, 20, 0, ftString}, TMapCase{fmtClarion1, 4, 10, 0, ftGraphic},
        TMapCase{fmtClarion2, 5, 1, 0, ftSmallint}, TMapCase{fmtClarion2, 6, 2, 0, ftSmallint},
        TMapCase{fmtClarion2, 7, 10, 0, ftArray}, TMapCase{fmtClarion2, 8, 5, 2, ftFloat},
        TMapCase{fmtClarion2, 0, 4, 0, ftUnknown}, TMapCase{fmtClarion2, 9, 4, 0, ftUnknown},
        TMapCase{fmtEJM, 1, 10, 0, ftUnknown}, TMapCase{fmtExcel, 'C', 10, 0, ftUnknown},
        TMapCase{fmtUnknown, 1, 10, 0, ftUnknown}));

// A null handle is a permitted argument and gives unknown, even for a code that dBase would map.
TEST(MapFieldType, WithoutHandleIsUnknown) {
  EXPECT_EQ(TblMapFieldType(nullptr, 'C', 10, 0), ftUnknown);
}

struct TSizeCase {
  TColumnType kind;
  uint8_t subKind;
  uint16_t fileWidth;
  uint16_t expectedValueSize, expectedFileWidth;
};

class SetValueSize : public ::testing::TestWithParam<TSizeCase> {};

// A kind with a fixed size takes it whatever the file stores: a float of 3 stored bytes still has
// an 8-byte value. Other kinds take the stored width, as a string of 20 does. FileWidth is checked
// as well because the call may correct it.
TEST_P(SetValueSize, TakesTheKindSizeOrTheStoredWidth) {
  TFieldDesc d;
  d.Kind = GetParam().kind;
  d.SubKind = GetParam().subKind;
  d.FileWidth = GetParam().fileWidth;
  TblSetValueSize(d);
  EXPECT_EQ(d.ValueSize, GetParam().expectedValueSize) << ColumnTypeName(d.Kind);
  EXPECT_EQ(d.FileWidth, GetParam().expectedFileWidth) << ColumnTypeName(d.Kind);
}

// Small integers with SubKind 1 have FileWidth forced to 1, so a declared 4 becomes 1 while the
// value still takes 2 bytes. SubKind 2 on a float leaves the stored 5 alone.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SetValueSize,
    ::testing::Values(TSizeCase{ftString, 0, 20, 20, 20}, TSizeCase{ftSmallint, 0, 6, 2, 6},
                      TSizeCase{ftInteger, 0, 11, 4, 11}, TSizeCase{ftBoolean, 0, 1, 2, 1},
                      TSizeCase{ftFloat, 0, 3, 8, 3}, TSizeCase{ftDate, 0, 8, 4, 8},
                      TSizeCase{ftMemo, 0, 10, 10, 10}, TSizeCase{ftUnknown, 0, 7, 7, 7},
                      TSizeCase{ftArray, 0, 12, 12, 12}, TSizeCase{ftGraphic, 0, 4, 10, 4},
                      // one-byte Clarion integer: stored in 1 byte whatever was declared
                      TSizeCase{ftSmallint, 1, 4, 2, 1}, TSizeCase{ftSmallint, 1, 2, 2, 1},
                      TSizeCase{ftFloat, 2, 5, 8, 5}));

TEST(KindValueSize, MatchesTheKindTable) {
  // Indexed by kind number, so the order matters. Zero stands for no fixed size: strings and
  // unknown kinds have it here and take their stored width in the cases above.
  const uint8_t expected[36] = {0,  0, 2,  4,  2,  2, 8, 8, 0, 4, 4, 8, 0,  0,  4, 10, 10, 10,
                                10, 0, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 10, 10, 0, 10, 0,  0};
  for (size_t k = 0; k < 36; ++k) EXPECT_EQ(KindValueSize[k], expected[k]) << ColumnTypeName(k);
}

TEST(ColumnTypeName, NamesEveryKindAndUnknownAbove) {
  EXPECT_STREQ(ColumnTypeName(ftUnknown), "ftUnknown");
  EXPECT_STREQ(ColumnTypeName(ftString), "ftString");
  EXPECT_STREQ(ColumnTypeName(ftDate), "ftDate");
  EXPECT_STREQ(ColumnTypeName(ftParadoxOle), "ftParadoxOle");
  EXPECT_STREQ(ColumnTypeName(ftArray), "ftArray");
  EXPECT_STREQ(ColumnTypeName(ftGuid), "ftGuid");
  EXPECT_STREQ(ColumnTypeName(ftTimeStamp), "ftTimeStamp");
  EXPECT_STREQ(ColumnTypeName(ftFMTBcd), "ftFMTBcd");
  // Numbers beyond the named kinds get the name of the unknown kind, up to the largest byte value.
  EXPECT_STREQ(ColumnTypeName(38), "ftUnknown");
  EXPECT_STREQ(ColumnTypeName(255), "ftUnknown");
  // Searching backwards from position 0 can match only at the start, so this requires each name to
  // begin with "ft". An empty table entry would fail too.
  for (int k = 0; k < kColumnTypeCount; ++k)
    EXPECT_EQ(std::string(ColumnTypeName(k)).rfind("ft", 0), 0u);
}

}  // namespace
