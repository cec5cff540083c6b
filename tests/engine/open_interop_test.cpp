// Real table files written by other programs: each opens, or is refused with
// "Unsupported file format", exactly as the signatures say. Paradox files are
// checked against pxlib, an independent reader, when it is available.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/open_support.h"
#include "interop.h"

#ifdef VEXA_HAVE_PXLIB
extern "C" {  // pxlib's header declares C functions without a C++ guard
#include <paradox.h>
}
#endif

namespace {

using open_support::ExpectFields;
using open_support::Open;

// Opens tables written by other software and compares what the handle reports with known values.
// One parameterised test serves both literal case lists, dBASE and Paradox, and handles accepted
// and refused rows alike. Two smaller tests look closer at the columns and names of single dBASE
// files. When pxlib is compiled in, a further test opens the same Paradox file through both
// readers and compares header values and columns side by side. The skip check comes before the
// open in these tests.
struct TInteropCase {
  const char* file = "";  // under VEXA_INTEROP_DIR
  TResult expected = tblOk;
  const char* format = "";  // when opened
  // A refused row leaves this and the members below at zero, because the test returns before it
  // compares them.
  int32_t recordCount = 0;
  uint16_t recordSize = 0, fieldCount = 0;
  int32_t dataStart = 0;
};
// GoogleTest finds this by argument-dependent lookup and then shows the file name for a failing
// case instead of the bytes of the struct.
void PrintTo(const TInteropCase& c, std::ostream* os) { *os << c.file; }

class OpenInterop : public ::testing::TestWithParam<TInteropCase> {};

TEST_P(OpenInterop, OpensOrIsRefusedAsTheSignaturesSay) {
  const TInteropCase& c = GetParam();
  const std::string path = InteropPath(c.file);
  SKIP_WITHOUT_INTEROP(c.file);
  THandlePtr h;
  // Fatal on a mismatch, because the lines for an accepted file read through h, which a refused
  // open leaves null.
  ASSERT_EQ(Open(path, h), c.expected);
  if (c.expected != tblOk) {
    EXPECT_EQ(h, nullptr);
    // The text is fixed here, so a row that expects a refusal with another code than
    // tblUnsupportedFormat would fail at this point.
    EXPECT_STREQ(TblResultMessage(c.expected), "Unsupported file format");
    return;
  }
  EXPECT_STREQ(h->FormatName, c.format);
  EXPECT_EQ(h->RecordCount, c.recordCount);
  EXPECT_EQ(h->RecordSize, c.recordSize);
  EXPECT_EQ(h->FieldCount, c.fieldCount);
  EXPECT_EQ(h->DataStart, c.dataStart);
  // Columns fill the record image without gaps (dBASE and Paradox alike), the
  // Visual FoxPro flag column included.
  uint32_t end = h->NullFlagsOffset + h->NullFlagsWidth;
  // The furthest column end must equal DataSize. In dbase_8b.dbf the last column starts at 149 and
  // is 10 bytes wide, which gives 159: the record size of 160 less the deletion mark. The type is
  // spelled out for std::max because its two arguments need not have the same type.
  for (const auto& d : h->Fields) end = std::max<uint32_t>(end, d.Offset + d.FileWidth);
  EXPECT_EQ(end, h->DataSize);
  EXPECT_EQ(TblClose(h), tblOk);
}

// The data start can be checked by hand: 32 bytes of header, 32 per descriptor and 1 for the end
// mark, so 31 fields give 1025. The FOXPRO3 and FOXPRO4 rows add 263 bytes, so 2 fields give 97 +
// 263 = 360. The two FOXPRO4 rows come out 32 bytes higher than their field count explains (10
// fields would give 616, not 648), which is the room of the flag column's descriptor; FieldCount
// leaves that column out.
INSTANTIATE_TEST_SUITE_P(
    DBase, OpenInterop,
    ::testing::Values(TInteropCase{"dbase/dbase_03.dbf", tblOk, "dBASE3", 14, 590, 31, 1025},
                      TInteropCase{"dbase/dbase_03_cyrillic.dbf", tblOk, "dBASE3", 2, 41, 2, 97},
                      TInteropCase{"dbase/dbase_83.dbf", tblOk, "dBASE3", 67, 805, 15, 513},
                      TInteropCase{"dbase/dbase_8b.dbf", tblOk, "dBASE4", 10, 160, 6, 225},
                      TInteropCase{"dbase/polygon.dbf", tblOk, "dBASE3", 1, 1, 0, 33},
                      TInteropCase{"dbase/dbase_02.dbf", tblUnsupportedFormat},
                      TInteropCase{"dbase/dbase_30.dbf", tblOk, "FOXPRO3", 34, 3907, 145, 4936},
                      TInteropCase{"dbase/dbase_31.dbf", tblOk, "FOXPRO4", 77, 95, 10, 648},
                      TInteropCase{"dbase/dbase_32.dbf", tblOk, "FOXPRO4", 1, 252, 1, 360},
                      TInteropCase{"dbase/dbase_f5.dbf", tblOk, "FOXPRO2", 975, 969, 59, 1921},
                      TInteropCase{"dbase/cp1251.dbf", tblOk, "FOXPRO3", 4, 105, 2, 360},
                      TInteropCase{"dbase/mazovia.dbf", tblOk, "FOXPRO3", 2, 18, 2, 360},
                      TInteropCase{"dbase/foxprodb/calls.dbf", tblOk, "FOXPRO3", 16, 283, 6, 488},
                      // side files are not tables of any family
                      TInteropCase{"dbase/dbase_83.dbt", tblUnsupportedFormat}));

// Tables without records must open as well, as the two joins rows show. One row has its data at
// 305, so a DataStart fixed at 2048 would not pass.
INSTANTIATE_TEST_SUITE_P(
    Paradox, OpenInterop,
    ::testing::Values(
        TInteropCase{"paradox/areas_ZIPCODES.DB", tblOk, "PARADOX4", 43185, 32, 3, 2048},
        TInteropCase{"paradox/db_AREACODE.DB", tblOk, "PARADOX4", 135, 56, 4, 2048},
        TInteropCase{"paradox/db_CUSTOMER.DB", tblOk, "PARADOX7", 20, 394, 10, 2048},
        TInteropCase{"paradox/db_GENERAL.DB", tblOk, "PARADOX5", 3, 37, 3, 2048},
        TInteropCase{"paradox/db_HERCULES.DB", tblOk, "PARADOX7", 20, 190, 2, 2048},
        TInteropCase{"paradox/db_ORDERS.DB", tblOk, "PARADOX7", 224, 71, 11, 2048},
        TInteropCase{"paradox/db_ROMAN8.db", tblOk, "PARADOX4", 1, 20, 1, 2048},
        TInteropCase{"paradox/fields_bcd.db", tblOk, "PARADOX5", 3, 51, 3, 2048},
        TInteropCase{"paradox/fields_bytes.db", tblOk, "PARADOX5", 1, 255, 1, 2048},
        TInteropCase{"paradox/fields_date35.db", tblOk, "PARADOX3", 3, 4, 1, 2048},
        TInteropCase{"paradox/fields_date4.db", tblOk, "PARADOX4", 3, 4, 1, 2048},
        TInteropCase{"paradox/fields_date5.db", tblOk, "PARADOX5", 3, 8, 2, 2048},
        TInteropCase{"paradox/fields_date7.db", tblOk, "PARADOX5", 5, 8, 2, 2048},
        TInteropCase{"paradox/fields_logical.db", tblOk, "PARADOX5", 4, 1, 1, 2048},
        TInteropCase{"paradox/fields_long.db", tblOk, "PARADOX5", 3, 8, 2, 2048},
        TInteropCase{"paradox/fields_time.db", tblOk, "PARADOX5", 3, 4, 1, 2048},
        TInteropCase{"paradox/fields_timestamp.db", tblOk, "PARADOX5", 2, 8, 1, 2048},
        TInteropCase{"paradox/joins_fk1.db", tblOk, "PARADOX5", 0, 8, 2, 2048},
        TInteropCase{"paradox/joins_paradox-ascii.db", tblOk, "PARADOX4", 0, 20, 1, 2048},
        TInteropCase{"paradox/geog_County.DB", tblOk, "PARADOX7", 3218, 36, 4, 2048},
        TInteropCase{"paradox/mtdemo_FILMS.DB", tblOk, "PARADOX3", 36, 86, 9, 305},
        // primary index files are not tables
        TInteropCase{"paradox/db_CUSTOMER.PX", tblUnsupportedFormat},
        TInteropCase{"paradox/areas_ZIPCODES.PX", tblUnsupportedFormat}));

TEST(OpenInteropDBase, DescriptorsOfDBase4File) {
  SKIP_WITHOUT_INTEROP("dbase/dbase_8b.dbf");
  const std::string path = InteropPath("dbase/dbase_8b.dbf");
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  // Offsets count from the first byte after the deletion mark, so the first column is at 0 and
  // each next one at the sum of the widths before it: 100, 120, 128, 129, 149. The last number is
  // the size of the value handed out, which differs from the text in the file: 20 digits become 8
  // bytes, an 8-character date becomes 4.
  ExpectFields(*h, {{"CHARACTER", ftString, 100, 0, 0, 100, 100},
                    {"NUMERICAL", ftFloat, 20, 2, 100, 20, 8},
                    {"DATE", ftDate, 8, 0, 120, 8, 4},
                    {"LOGICAL", ftBoolean, 1, 0, 128, 1, 2},
                    {"FLOAT", ftFloat, 20, 18, 129, 20, 8},
                    {"MEMO", ftMemo, 10, 0, 149, 10, 10}});
}

TEST(OpenInteropDBase, CyrillicNamesAreKeptAsStored) {
  SKIP_WITHOUT_INTEROP("dbase/dbase_03_cyrillic.dbf");
  const std::string path = InteropPath("dbase/dbase_03_cyrillic.dbf");
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  // The escapes give the name byte for byte, so the check does not depend on the encoding of the
  // source and would fail if the engine converted the name.
  EXPECT_STREQ(h->Fields[0].Name, "\xD0\xA8\xD0\x90\xD0\xA0");
  EXPECT_EQ(h->Fields[1].Kind, ftFloat);
  EXPECT_EQ(h->Fields[1].Decimals, 2);
}

#ifdef VEXA_HAVE_PXLIB

// pxlib's view of the same file: header values and field list.
class PxlibOracle : public ::testing::TestWithParam<const char*> {};

TEST_P(PxlibOracle, HeaderAndFieldsAgree) {
  SKIP_WITHOUT_INTEROP(GetParam());
  const std::string path = InteropPath(GetParam());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);

  pxdoc_t* px = PX_new();
  ASSERT_NE(px, nullptr);
  // pxlib reports failure with a negative number. The header pointer read next is filled in by
  // this call, so a failure has to end the test here.
  ASSERT_GE(PX_open_file(px, path.c_str()), 0);
  const pxhead_t* head = px->px_head;
  EXPECT_EQ(h->RecordCount, head->px_numrecords);
  EXPECT_EQ(h->RecordSize, head->px_recordsize);
  EXPECT_EQ(h->DataStart, head->px_headersize);
  // pxlib keeps the block size in units of 1024 bytes: a stored 2 means 2048.
  EXPECT_EQ(h->BlockSize, head->px_maxtablesize * 1024);
  EXPECT_EQ(h->FirstBlock, static_cast<int32_t>(head->px_firstblock));
  EXPECT_EQ(h->LastBlock, static_cast<int32_t>(head->px_lastblock));
  // Fatal, because the loop below indexes h->Fields by pxlib's field count.
  ASSERT_EQ(h->FieldCount, head->px_numfields);
  const pxfield_t* fields = PX_get_fields(px);
  // The expected offset is the running sum of pxlib's field lengths, so the comparison also
  // requires the columns to be packed in file order.
  uint16_t offset = 0;
  for (int i = 0; i < head->px_numfields; ++i) {
    SCOPED_TRACE(fields[i].px_fname);
    EXPECT_STREQ(h->Fields[i].Name, fields[i].px_fname);
    EXPECT_EQ(h->Fields[i].FileWidth, fields[i].px_flen);
    EXPECT_EQ(h->Fields[i].Offset, offset);
    // Only Format is set in this handle. The expected kind comes from the engine's own mapping
    // applied to pxlib's type byte, so what is compared is the type read from the file; the
    // literal kinds are checked in the ExpectFields tests.
    TTableHandle probe;
    probe.Format = h->Format;
    EXPECT_EQ(h->Fields[i].Kind,
              TblMapFieldType(&probe, static_cast<uint8_t>(fields[i].px_ftype), 0, 0));
    // Advanced after the checks, which need the start of the current column. The sum is computed
    // as int, hence the cast back to 16 bits.
    offset = static_cast<uint16_t>(offset + fields[i].px_flen);
  }
  // head and fields point into the pxlib document, so nothing may read them from here on.
  PX_close(px);
  PX_delete(px);
}

INSTANTIATE_TEST_SUITE_P(InteropParadox, PxlibOracle,
                         ::testing::Values("paradox/areas_ZIPCODES.DB", "paradox/db_AREACODE.DB",
                                           "paradox/db_CUSTOMER.DB", "paradox/db_GENERAL.DB",
                                           "paradox/db_HERCULES.DB", "paradox/db_ORDERS.DB",
                                           "paradox/db_ROMAN8.db", "paradox/fields_bcd.db",
                                           "paradox/fields_bytes.db", "paradox/fields_date35.db",
                                           "paradox/fields_date4.db", "paradox/fields_date5.db",
                                           "paradox/fields_date7.db", "paradox/fields_logical.db",
                                           "paradox/fields_long.db", "paradox/fields_time.db",
                                           "paradox/fields_timestamp.db", "paradox/joins_fk1.db",
                                           "paradox/joins_paradox-ascii.db"));

#endif  // VEXA_HAVE_PXLIB

}  // namespace
