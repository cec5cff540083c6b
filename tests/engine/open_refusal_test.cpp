// Headers the engine cannot use are refused with 4 "Invalid file", never read
// outside the bytes of the header.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "engine/open_support.h"
#include "engine/table_builder.h"

namespace {

// Feeds damaged or borderline headers of four table families to the opener and checks the code,
// the handle and the explanation. Each row builds its file from a small valid table with one thing
// changed, so that one check is the reason for the answer. Two parameterised tests run over the
// rows: the first looks at the code and the handle, the second at the detail text. A separate test
// at the end compares complete detail texts and makes sure an old text does not survive.
struct TRefusalCase {
  const char* what;
  // A function rather than ready bytes, so the file is built when the test runs and not when the
  // suite is registered.
  std::function<tb::TByteVec()> build;
  TResult expected;
  // Searched for inside the detail, so a fragment is enough, but brackets that belong to the text
  // need escaping. Leaving it empty on an "Invalid file" row would match whatever the detail says.
  const char* check = "";  // for "Invalid file": what the detail says (a regular expression)
};
// Declared ahead of the tests so that it is known wherever GoogleTest prints a case; the body
// follows further down.
void PrintTo(const TRefusalCase& c, std::ostream* os);

class OpenRefusal : public ::testing::TestWithParam<TRefusalCase> {
 protected:
  tb::TTempDir dir;
};

TEST_P(OpenRefusal, AnswersTheCodeAndLeavesNoHandle) {
  auto path = dir.Write("t", GetParam().build());
  THandlePtr h;
  EXPECT_EQ(open_support::Open(path, h), GetParam().expected) << GetParam().what;
  // Both directions are checked: a refusal must leave h null and a success must set it.
  EXPECT_EQ(h == nullptr, GetParam().expected != tblOk);
}

// Every "Invalid file" names the check that failed and the values that disagree.
TEST_P(OpenRefusal, NamesItsOwnCheck) {
  auto path = dir.Write("t", GetParam().build());
  THandlePtr h;
  std::string detail;
  // Same mode as open_support::Open, which has no way to pass the detail string.
  EXPECT_EQ(TblOpen(path, true, false, h, &detail), GetParam().expected) << GetParam().what;
  if (GetParam().expected != tblInvalidFile) {
    // Rows with another code carry no pattern. Success must leave the detail empty, while an
    // unsupported format must still give some explanation.
    EXPECT_EQ(detail.empty(), GetParam().expected == tblOk) << GetParam().what << ": " << detail;
    return;
  }
  EXPECT_TRUE(std::regex_search(detail, std::regex(GetParam().check)))
      << GetParam().what << ": " << detail;
  // Guards against a general phrase standing in for the particular check.
  EXPECT_EQ(detail.find("do not fit together"), std::string::npos) << detail;
}

void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.what; }

// Takes 1 + 10 + 5 = 16 bytes per record, the 1 being the deletion mark. The rows below rely on
// this: 16 is the smallest record size that still holds both fields.
tb::TDbfBuilder Dbf() { return tb::TDbfBuilder().Field("A", 'C', 10).Field("B", 'N', 5); }
// Takes 10 + 2 = 12 bytes per record, with no prefix, so a stated record size of 11 is one too
// small.
tb::TPxBuilder Px() {
  return tb::TPxBuilder(0x0C, 1).Field("A", tb::pxAlpha, 10).Field("B", tb::pxShort, 2);
}
// Takes 5 bytes of prefix and 12 of data, 17 in total, so a stated record size of 16 cuts the last
// field.
tb::TClarionBuilder Cla() {
  return tb::TClarionBuilder().Field(tb::clString, "CUS:A", 10).Field(tb::clShort, "CUS:B", 2);
}
// The two fields alone fill 14 bytes. A stated record size of 14 is refused because part of the
// record is not field data.
tb::TEjmBuilder Ejm() {
  return tb::TEjmBuilder().Field("A", ftString, 10).Field("B", ftInteger, 4);
}

// Overwrites bytes from position at, first growing the file with zeros if it is too short. The
// vector is taken by value, so the caller's copy stays as it was.
tb::TByteVec Patched(tb::TByteVec v, size_t at, std::initializer_list<uint8_t> bytes) {
  if (v.size() < at + bytes.size()) v.resize(at + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(at));
  return v;
}

// Limits are tested from both sides: 32768 opens and 32769 does not, 16 holds the fields and 15
// does not. The last row has no fields at all: 32 bytes of header, the end mark and a one-byte
// record make 34 bytes, and it must open.
INSTANTIATE_TEST_SUITE_P(
    DBase, OpenRefusal,
    ::testing::Values(
        TRefusalCase{"record size 0", [] { return Dbf().RecordSize(0).Build(); }, tblInvalidFile, "record size is 0"},
        TRefusalCase{"record size above 32768", [] { return Dbf().RecordSize(32769).Build(); },
                     tblInvalidFile, "record size 32769 is above the largest record"},
        TRefusalCase{"record size 32768 is usable", [] { return Dbf().RecordSize(32768).Build(); },
                     tblOk},
        TRefusalCase{"field past the record", [] { return Dbf().RecordSize(15).Build(); },
                     tblInvalidFile, "field 2 \\(offset 10, 5 bytes\\) ends past the record data of 14 bytes"},
        TRefusalCase{"field ends at the record end", [] { return Dbf().RecordSize(16).Build(); },
                     tblOk},
        TRefusalCase{"no terminator", [] { return Dbf().NoTerminator().Build(); }, tblInvalidFile, "no end mark"},
        TRefusalCase{"terminator past the stated header",
                     [] { return Dbf().HeaderLength(64).Build(); }, tblInvalidFile, "stated header length 64"},
        TRefusalCase{"record count above 2^31-1",
                     [] { return Dbf().RecordCount(0x80000000u).Build(); }, tblInvalidFile, "record count 2147483648 is above 2147483647"},
        TRefusalCase{"descriptor list filling 64 KiB without terminator",
                     [] {
                       // descriptors of width 1 everywhere: they all fit the record
                       tb::TByteVec v(70000, 0x01);
                       // Clears the fixed header before it is patched. The patch states 1 record,
                       // a header length of 0xFFFF = 65535 and a record size of 0x8000 = 32768,
                       // the largest accepted. The remaining bytes are 1, so no end mark turns up,
                       // and with 70000 bytes the file really contains the stated header. The
                       // missing mark is therefore what gets it refused.
                       std::fill(v.begin(), v.begin() + 32, 0);
                       return Patched(v, 0, {0x03, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x80});
                     },
                     tblInvalidFile, "stated header length"},
        TRefusalCase{"header of 34 bytes with one empty record",
                     [] { return tb::TDbfBuilder().RecordCount(1).RawRecord({' '}).Build(); },
                     tblOk}));

// The two stated header lengths hit different checks. The names begin at 385 + 2 * 6 = 397, so a
// header of 400 bytes has the field information but loses the end mark of the second name, at byte
// 400. A header of 100 bytes already ends before the field information does.
INSTANTIATE_TEST_SUITE_P(
    Paradox, OpenRefusal,
    ::testing::Values(
        TRefusalCase{"record size 0", [] { return Px().RecordSize(0).Build(); }, tblInvalidFile, "record size is 0"},
        TRefusalCase{"field past the record", [] { return Px().RecordSize(11).Build(); },
                     tblInvalidFile, "ends past the record data"},
        TRefusalCase{"record larger than a block",
                     [] {
                       // Each column is acceptable by itself; together they make 5 * 255 = 1275
                       // bytes. A 1024-byte block keeps 6 bytes for its own header and has 1018
                       // left for records.
                       return tb::TPxBuilder(0x0C, 1)
                           .Field("A", tb::pxAlpha, 255)
                           .Field("B", tb::pxAlpha, 255)
                           .Field("C", tb::pxAlpha, 255)
                           .Field("D", tb::pxAlpha, 255)
                           .Field("E", tb::pxAlpha, 255)
                           .Build();
                     },
                     tblInvalidFile, "record size 1275 does not fit the 1018 bytes of records in a 1024-byte block"},
        TRefusalCase{"names past the stated header", [] { return Px().HeaderLength(400).Build(); },
                     tblInvalidFile, "name of field"},
        TRefusalCase{"field information past the stated header",
                     [] { return Px().HeaderLength(100).Build(); }, tblInvalidFile, "information of 2 fields"},
        TRefusalCase{"field count byte larger than the names",
                     [] { return Px().FieldCountByte(255).Build(); }, tblInvalidFile, "name of field|ends past the record data"},
        TRefusalCase{"names without terminator up to the header end",
                     [] {
                       auto v = Px().Build();
                       // Position 397 is where the names start: the base of 385 plus 6 bytes for
                       // each of the two fields. Filling up to 2048 removes every zero before the
                       // header ends, so the first name has no end.
                       std::fill(v.begin() + 385 + 12, v.begin() + 2048, 'n');
                       return v;
                     },
                     tblInvalidFile, "name of field 1 does not end"},
        TRefusalCase{"block size 64 KiB", [] { return Px().BlockSizeByte(64).Build(); },
                     tblUnsupportedFormat}));

// A record of 5 bytes is just the prefix and opens when the table has no fields, while 4 is
// refused. The last two rows belong together: 300 pictures push the header past 64 KiB, which is
// refused when an array descriptor still has to be read behind them and accepted when nothing
// follows.
INSTANTIATE_TEST_SUITE_P(
    Clarion, OpenRefusal,
    ::testing::Values(
        TRefusalCase{"record size 0", [] { return Cla().RecordSize(0).Build(); }, tblInvalidFile, "record size is 0"},
        TRefusalCase{"record size below the prefix", [] { return Cla().RecordSize(4).Build(); },
                     tblInvalidFile, "record size 4 is below the 5-byte record prefix"},
        TRefusalCase{"record size of the prefix alone",
                     [] { return tb::TClarionBuilder().RecordSize(5).Build(); }, tblOk},
        TRefusalCase{"record size above 32768", [] { return Cla().RecordSize(40000).Build(); },
                     tblInvalidFile, "record size 40000 is above the largest record"},
        TRefusalCase{"field past the record", [] { return Cla().RecordSize(16).Build(); },
                     tblInvalidFile, "field 2 .* ends past the record data"},
        TRefusalCase{"field offset far past the record",
                     [] {
                       // The offset is set by hand and the record size stays plausible at 20, so
                       // the size checks pass and the field check answers. The field would end at
                       // 65010, far beyond the 15 data bytes.
                       return tb::TClarionBuilder()
                           .FieldAt(tb::clString, "CUS:A", 65000, 10)
                           .RecordSize(20)
                           .Build();
                     },
                     tblInvalidFile, "field 1 \\(offset 65000, 10 bytes\\) ends past the record data"},
        TRefusalCase{"sections past the file", [] { return Cla().TruncateAfterHeader().Build(); },
                     tblInvalidFile, "past the file size"},
        TRefusalCase{"pictures past the file", [] { return Cla().PictureCountWord(1).Build(); },
                     tblInvalidFile, "past the file size|header bytes read"},
        TRefusalCase{"65535 fields claimed", [] { return Cla().FieldCountWord(65535).Build(); },
                     tblInvalidFile, "65535 fields.*header bytes read"},
        TRefusalCase{"deleted count above 2^31-1",
                     [] { return Cla().DeletedCount(0xFFFFFFFFu).Build(); }, tblInvalidFile, "deleted record count 4294967295"},
        TRefusalCase{"header only",
                     [] {
                       // These two bytes are enough to recognise the format, so the answer is
                       // "Invalid file" and not "Unsupported file format"; the absent record size
                       // counts as 0.
                       return tb::TByteVec{'C', '3'};
                     },
                     tblInvalidFile, "record size is 0"},
        TRefusalCase{
            "array descriptor beyond 64 KiB of header",
            [] { return Cla().Pictures(300).Array(1).Record(tb::Padded("a", 12)).Build(); },
            tblInvalidFile, "header bytes read|past the file size"},
        TRefusalCase{"pictures beyond 64 KiB with nothing to read after them",
                     [] { return Cla().Pictures(300).Record(tb::Padded("a", 12)).Build(); },
                     tblOk}));

// The descriptors of the two fields end at byte 91. A stated header length of 88 therefore fails
// on the descriptors, while 93 lets them pass and fails on the names.
INSTANTIATE_TEST_SUITE_P(
    Ejm, OpenRefusal,
    ::testing::Values(
        TRefusalCase{"record size 0", [] { return Ejm().RecordSize(0).Build(); }, tblInvalidFile, "record size is 0"},
        TRefusalCase{"record size above 32768", [] { return Ejm().RecordSize(33000).Build(); },
                     tblInvalidFile, "record size 33000 is above the largest record"},
        TRefusalCase{"field past the record", [] { return Ejm().RecordSize(14).Build(); },
                     tblInvalidFile, "ends past the record data"},
        TRefusalCase{"names past the stated header", [] { return Ejm().HeaderLength(93).Build(); },
                     tblInvalidFile, "name of field .* stated header length 93"},
        TRefusalCase{"descriptors past the stated header",
                     [] { return Ejm().HeaderLength(88).Build(); }, tblInvalidFile, "descriptors of 2 fields end at byte 91, past the stated header length 88"},
        TRefusalCase{"field count larger than the header",
                     [] { return Ejm().FieldCountWord(60000).Build(); }, tblInvalidFile, "descriptors of 60000 fields"},
        TRefusalCase{"three bytes of signature",
                     [] {
                       // One byte short of the signature, so no format is recognised.
                       return tb::TByteVec{0x09, 0x04, 0x4A};
                     },
                     tblUnsupportedFormat},
        TRefusalCase{"signature alone",
                     [] {
                       // The fourth byte completes the signature. The format is now known and the
                       // refusal moves on to the header, whose record size counts as 0.
                       return tb::TByteVec{0x09, 0x04, 0x4A, 0x13};
                     },
                     tblInvalidFile, "record size is 0"}));

}  // namespace

namespace {

// A refusal keeps its code and says what was wrong and where.
TEST(OpenRefusalDetail, SaysWhatAndWhere) {
  tb::TTempDir dir;
  struct TCase {
    const char* what;
    tb::TByteVec file;
    TResult code;
    // The complete text, compared for equality and not as a pattern.
    std::string detail;
  };
  // With two columns the second descriptor ends at 32 + 2 * 32 = 96, past a header of 65 bytes.
  // With one column it ends at 64, exactly the stated length, which leaves no byte for the end
  // mark. The last two rows tell an empty file from unknown content: same code, different text.
  const TCase cases[] = {
      {"descriptor past the header",
       tb::TDbfBuilder().Field("A", 'C', 4).Field("B", 'C', 4).HeaderLength(65).Build(),
       tblInvalidFile,
       "dBASE: field descriptor 2 ends at byte 96, past the stated header length 65"},
      {"no end mark", tb::TDbfBuilder().Field("A", 'C', 4).HeaderLength(64).Build(), tblInvalidFile,
       "dBASE: no end mark of the field descriptors before the stated header length 64"},
      {"empty file", {}, tblUnsupportedFormat, "the file is empty"},
      {"no format", tb::Bytes("not a table at all"), tblUnsupportedFormat,
       "its first bytes match no known table format"},
  };
  for (const TCase& c : cases) {
    const std::string path = dir.Write("t", c.file);
    // A new handle for each case, because an open into a handle that is already set is refused
    // with tblInvalidHandle.
    THandlePtr h;
    // Starts with old text, so the comparison below also proves that the opener replaces what the
    // string held.
    std::string detail = "left over";
    EXPECT_EQ(TblOpen(path, true, false, h, &detail), c.code) << c.what;
    EXPECT_EQ(detail, c.detail) << c.what;
    EXPECT_FALSE(h);
  }
  // A successful open must clear the old text too, or a caller could take it for the reason of a
  // failure.
  const std::string good = dir.Write("g", tb::TDbfBuilder().Field("A", 'C', 4).Build());
  THandlePtr h;
  std::string detail = "left over";
  EXPECT_EQ(TblOpen(good, true, false, h, &detail), tblOk);
  EXPECT_EQ(detail, "");
}

}  // namespace
