// Format detection from the first bytes of a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/format.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A zero-filled head of n bytes with the given (offset, value) bytes set.
Bytes Head(std::initializer_list<std::pair<size_t, uint8_t>> set, size_t n = kHeadSize) {
  // Bytes not listed in set stay zero, and that matters to the cases: Head({{0, 0x03}}) also
  // presents zeros at offsets 12, 14, 15 and 28, which the dBASE3 case relies on. Pass a smaller n
  // to build a truncated head.
  Bytes b(n, 0);
  // at() checks the offset against n, so a case that sets a byte beyond its own head throws
  // instead of writing out of bounds. If an offset is listed twice, the later value stays.
  for (auto [at, v] : set) b.at(at) = v;
  return b;
}

// One row of the detection table: what labels a failure, and head may be shorter than kHeadSize or
// even empty.
struct TDetectCase {
  const char* what;
  Bytes head;
  TFormatKind expected;
};

class DetectFormat : public ::testing::TestWithParam<TDetectCase> {};

// Table order settles heads that fit several formats. With 03 at 0, 1 at 5 and 04 at 57, both
// dBASE3 and PARADOX3 fit, and dBASE3 is expected, so reordering the signatures can break the
// "wins over" cases.
TEST_P(DetectFormat, MatchesFirstEntryWhosePatternsAllHold) {
  EXPECT_EQ(TblDetectFormat(GetParam().head), GetParam().expected) << GetParam().what;
}

// Most refusals sit next to an accepted head and differ in a byte or two, which pins the limits of
// a pattern. For Paradox version 0C, byte 5 is accepted as 4, 16 or 32 but refused as 0, 5 or 64.
// Three of the four EJM bytes in a 3-byte head must give fmtUnknown, so a pattern reaching past
// the end of the head may not count as holding.
INSTANTIATE_TEST_SUITE_P(
    Signatures, DetectFormat,
    ::testing::Values(
        TDetectCase{"dBASE3 03", Head({{0, 0x03}}), fmtDBase3},
        TDetectCase{"dBASE3 83 with flags 01", Head({{0, 0x83}, {14, 1}, {15, 1}, {28, 1}}),
                    fmtDBase3},
        TDetectCase{"02 at 14 is not dBASE", Head({{0, 0x03}, {14, 2}}), fmtUnknown},
        TDetectCase{"nonzero at 12", Head({{0, 0x03}, {12, 1}}), fmtUnknown},
        TDetectCase{"02 at 28", Head({{0, 0x03}, {28, 2}}), fmtUnknown},
        TDetectCase{"dBASE4 04", Head({{0, 0x04}}), fmtDBase4},
        TDetectCase{"dBASE4 7B", Head({{0, 0x7B}}), fmtDBase4},
        TDetectCase{"dBASE4 8B", Head({{0, 0x8B}}), fmtDBase4},
        TDetectCase{"dBASE4 8E", Head({{0, 0x8E}}), fmtDBase4},
        TDetectCase{"dBASE5", Head({{0, 0x05}}), fmtDBase5},
        TDetectCase{"dBASE7", Head({{0, 0x9B}}), fmtDBase7},
        TDetectCase{"FoxBASE FB", Head({{0, 0xFB}}), fmtFoxPro1},
        TDetectCase{"FoxPro F5", Head({{0, 0xF5}, {28, 0x02}}), fmtFoxPro2},
        TDetectCase{"Visual FoxPro 30", Head({{0, 0x30}, {28, 0x07}}), fmtFoxPro3},
        TDetectCase{"Visual FoxPro 31", Head({{0, 0x31}}), fmtFoxPro4},
        TDetectCase{"Visual FoxPro 32", Head({{0, 0x32}}), fmtFoxPro4},
        TDetectCase{"FoxPro flags 08", Head({{0, 0x30}, {28, 0x08}}), fmtUnknown},
        TDetectCase{"Paradox record size 30h is not FoxPro", Head({{0, 0x30}, {5, 1}, {57, 0x0C}}),
                    fmtParadox7},
        TDetectCase{"PARADOX3", Head({{5, 1}, {57, 0x04}}), fmtParadox3},
        TDetectCase{"PARADOX4", Head({{4, 2}, {5, 2}, {57, 0x09}}), fmtParadox4},
        TDetectCase{"PARADOX5", Head({{5, 3}, {57, 0x0B}}), fmtParadox5},
        TDetectCase{"PARADOX7", Head({{5, 4}, {57, 0x0C}}), fmtParadox7},
        TDetectCase{"Paradox type 01", Head({{4, 1}, {5, 2}, {57, 0x0C}}), fmtUnknown},
        TDetectCase{"Paradox block 0", Head({{5, 0}, {57, 0x0C}}), fmtUnknown},
        TDetectCase{"Paradox block 5", Head({{5, 5}, {57, 0x0C}}), fmtUnknown},
        TDetectCase{"Paradox block 16", Head({{5, 16}, {57, 0x0C}}), fmtParadox7},
        TDetectCase{"Paradox block 32", Head({{5, 32}, {57, 0x0C}}), fmtParadox7},
        TDetectCase{"Paradox block 64", Head({{5, 64}, {57, 0x0C}}), fmtUnknown},
        TDetectCase{"Paradox version 03", Head({{5, 1}, {57, 0x03}}), fmtParadox3},
        TDetectCase{"Paradox version 0A", Head({{5, 1}, {57, 0x0A}}), fmtUnknown},
        TDetectCase{"CLARION2", Head({{0, 'C'}, {1, '3'}, {2, 0xFF}, {100, 7}}), fmtClarion2},
        TDetectCase{"C2 is not Clarion", Head({{0, 'C'}, {1, '2'}}), fmtUnknown},
        TDetectCase{"EJM", Head({{0, 0x09}, {1, 0x04}, {2, 0x4A}, {3, 0x13}}), fmtEJM},
        TDetectCase{"three EJM bytes", Head({{0, 0x09}, {1, 0x04}, {2, 0x4A}}, 3), fmtUnknown},
        TDetectCase{"empty", Bytes{}, fmtUnknown}, TDetectCase{"all zero", Head({}), fmtUnknown},
        TDetectCase{"dBASE3 wins over PARADOX3", Head({{0, 0x03}, {5, 1}, {57, 0x04}}), fmtDBase3},
        TDetectCase{"PARADOX7 wins over CLARION2", Head({{0, 'C'}, {1, '3'}, {5, 1}, {57, 0x0C}}),
                    fmtParadox7},
        TDetectCase{"PARADOX4 wins over EJM",
                    Head({{0, 0x09}, {1, 0x04}, {2, 0x4A}, {3, 0x13}, {5, 1}, {57, 0x09}}),
                    fmtParadox4}));

TEST(FormatSignatures, NamesFollowTheFormatValues) {
  // The list is positional: names[i] belongs to the entry at index i, so a format inserted in the
  // middle needs its name at the same place here.
  const std::vector<std::string> names = {
      "UNKNOWN",  "dBASE3",   "dBASE4",   "dBASE5",   "dBASE7",   "FOXPRO1",
      "FOXPRO2",  "FOXPRO3",  "FOXPRO4",  "PARADOX3", "PARADOX4", "PARADOX5",
      "PARADOX7", "CLARION1", "CLARION2", "EXCEL",    "EJM"};
  // A fatal assertion, because the loop below indexes FormatSignatures up to names.size() and
  // would run past a shorter table.
  ASSERT_EQ(FormatSignatures.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(FormatSignatures[i].Name, names[i]);
}

// An entry without patterns must be passed over, not taken as "all patterns hold". Otherwise
// CLARION1, which stands before CLARION2, would claim the heads meant for it.
TEST(FormatSignatures, EntriesThatAreNeverDetectedHaveNoPattern) {
  for (TFormatKind f : {fmtUnknown, fmtClarion1, fmtExcel})
    EXPECT_EQ(FormatSignatures[f].PatternCount, 0) << FormatSignatures[f].Name;
}

}  // namespace
