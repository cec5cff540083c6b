// vexa-table dump, run as a program: the exact CSV and JSON forms over tables of
// every family built by the test, refusals and bad usage, and the interop files
// against independent readers (dbfread for dBASE, pxlib for Paradox).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "engine/tbl.h"
#include "interop.h"
#include "tools/sample_tables.h"
#include "tools/tool_run.h"

#ifdef VEXA_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}
#include <charconv>
#include <climits>

#include "base/codepage/codepage.h"
#include "pxlib_blob.h"
#endif

namespace {

using tb::TByteVec;

using tooltest::kTool;
using tooltest::Quoted;
using tooltest::SamplePx;
using tooltest::TextOf;
using tooltest::TRun;

// Shared fixture of the dump tests. GoogleTest builds a new one for each test, so files written to
// dir by one test are not seen by another. FoxProOracle extends it with steps that run Python
// scripts.
class DumpTool : public ::testing::Test {
 protected:
  // Puts "dump" in front of args, so a test lists just the file and its options. Tests that also
  // need set, append or delete call tooltest::RunTool with the same dir instead.
  TRun Run(const std::vector<std::string>& args) {
    std::vector<std::string> all{"dump"};
    all.insert(all.end(), args.begin(), args.end());
    return tooltest::RunTool(dir, all);
  }
  tb::TTempDir dir;
};

// ---- dBASE -------------------------------------------------------------------------

TByteVec SampleDbf() {
  // One record for each kind of trouble: plain values, a deleted record, blanks with CSV quoting,
  // and odd but readable forms. The CSV and JSON tests spell out the whole output, so a change
  // here must be carried into both.
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 12)
      .Field("QTY", 'N', 6)
      .Field("PRICE", 'N', 8, 2)
      .Field("BORN", 'D', 8)
      .Field("OK", 'L', 1)
      .Field("BIG", 'N', 11)
      .Field("NOTE", 'M', 10);
  // The memo reference is ten bytes as stored, nine spaces and a "7". With --no-memo it is dumped
  // as their hex: nine times 20, then 37.
  b.Record({"Ana", "42", "3.50", "19991231", "T", "-100000", "         7"});
  // The trailing true marks the record deleted. It gives no row, yet keeps its number: the JSON
  // goes from recno 1 to recno 3.
  b.Record({"gone", "1", "1", "20000101", "T", "1", ""}, true);
  b.Record({"Say \"hi\", ok", "-7", "", "", "F", "", ""});
  // Bytes 80 81 must come out as Cyrillic "АБ", the number set to the left must lose its trailing
  // spaces, "1e3" is 1000, the bare year "2004" becomes 1 January, and "?" is no value. 2147483648
  // is one above the largest 32-bit signed integer, so it shows that an ftInteger column is not
  // cut to 32 bits.
  b.Record({"\x80\x81 line", "123   ", "1e3", "2004", "?", "2147483648", ""});
  return b.Build();
}

TEST_F(DumpTool, DBaseAsCsv) {
  // The memo column as its stored reference: the table has no memo file.
  const TRun r = Run({dir.Write("t.dbf", SampleDbf()), "--no-memo"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A cell is quoted only where its text calls for it, with inner quotes doubled; lines end in CR
  // LF. Blank numbers, dates and logicals are empty cells, not 0 or false.
  EXPECT_EQ(r.out,
            "NAME,QTY,PRICE,BORN,OK,BIG,NOTE\r\n"
            "Ana,42,3.5,1999-12-31,true,-100000,20202020202020202037\r\n"
            "\"Say \"\"hi\"\", ok\",-7,,,false,,\r\n"
            "АБ line,123,1000,2004-01-01,,2147483648,\r\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(DumpTool, DBaseAsJson) {
  const TRun r = Run({dir.Write("t.dbf", SampleDbf()), "--format", "json", "--no-memo"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The kind of an N column follows its size: width 6 is ftSmallint, width 11 ftInteger, and two
  // decimals make ftFloat. What CSV shows as an empty cell is null here, so a blank stays apart
  // from a real value.
  EXPECT_EQ(
      r.out,
      "{\"format\": \"dBASE3\", \"fields\": ["
      "{\"name\": \"NAME\", \"kind\": \"ftString\", \"width\": 12, \"decimals\": 0}, "
      "{\"name\": \"QTY\", \"kind\": \"ftSmallint\", \"width\": 6, \"decimals\": 0}, "
      "{\"name\": \"PRICE\", \"kind\": \"ftFloat\", \"width\": 8, \"decimals\": 2}, "
      "{\"name\": \"BORN\", \"kind\": \"ftDate\", \"width\": 8, \"decimals\": 0}, "
      "{\"name\": \"OK\", \"kind\": \"ftBoolean\", \"width\": 1, \"decimals\": 0}, "
      "{\"name\": \"BIG\", \"kind\": \"ftInteger\", \"width\": 11, \"decimals\": 0}, "
      "{\"name\": \"NOTE\", \"kind\": \"ftMemo\", \"width\": 10, \"decimals\": 0}],\n"
      "\"records\": [\n"
      "{\"recno\": 1, \"values\": {\"NAME\": \"Ana\", \"QTY\": 42, \"PRICE\": 3.5, "
      "\"BORN\": \"1999-12-31\", \"OK\": true, \"BIG\": -100000, \"NOTE\": "
      "\"20202020202020202037\"}},\n"
      "{\"recno\": 3, \"values\": {\"NAME\": \"Say \\\"hi\\\", ok\", \"QTY\": -7, \"PRICE\": null, "
      "\"BORN\": null, \"OK\": false, \"BIG\": null, \"NOTE\": null}},\n"
      "{\"recno\": 4, \"values\": {\"NAME\": \"АБ line\", \"QTY\": 123, \"PRICE\": 1000, "
      "\"BORN\": \"2004-01-01\", \"OK\": null, \"BIG\": 2147483648, \"NOTE\": null}}\n"
      "]}\n");
}

TEST_F(DumpTool, OutputThatCannotBeWrittenIsAFailure) {
  const std::string table = dir.Write("t.dbf", SampleDbf()), err = dir.PathOf("stderr");
  for (const char* format : {"csv", "json"}) {
    // The command goes through the shell rather than Run because stdout has to be /dev/full, the
    // Linux device on which every write fails for want of space. The dump is small, so a buffered
    // writer may meet the failure only at its last flush; that too has to end in exit code 3.
    const std::string cmd = Quoted(kTool) + " dump " + Quoted(table) + " --no-memo --format " +
                            format + " >/dev/full 2>" + Quoted(err);
    const int status = std::system(cmd.c_str());
    // std::system gives a wait status, not an exit code; WEXITSTATUS has a meaning only once
    // WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << format;
    EXPECT_EQ(TextOf(err), "vexa-table dump: Cannot write file\n") << format;
  }
}

TEST_F(DumpTool, BlankCellAloneOnItsLineIsQuoted) {
  tb::TDbfBuilder b;
  // In a one-column table a blank cell would leave an empty line, which many CSV readers pass
  // over, losing the record. It is written as "" instead; in wider tables the commas already mark
  // the row and a blank stays bare.
  b.Field("A", 'C', 3).Record({"x"}).Record({""}).Record({"y"});
  const TRun r = Run({dir.Write("t.dbf", b.Build())});
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "A\r\nx\r\n\"\"\r\ny\r\n");
}

// JSON text is escaped wherever in a long value the byte to escape lies (the
// values are checked eight bytes at a time): at each place of the first and
// second eight, and in the last few bytes.
TEST_F(DumpTool, JsonEscapesABytePlacedAnywhereInALongText) {
  struct TCase {
    char Byte;
    std::string Escaped;
  };
  // Both sides of each limit: 1F is the last control byte and must be escaped, while the space
  // (20) and "!" (21), which lie between it and the quote (22), must pass unchanged. An off-by-one
  // in the test for special bytes shows up here.
  const std::vector<TCase> cases = {{'"', "\\\""}, {'\\', "\\\\"}, {'\x01', "\\u0001"},
                                    {'\x1F', "\\u001f"}, {' ', " "}, {'!', "!"}};
  tb::TDbfBuilder b(0x03);
  // The field is four bytes wider than the text, so each value is stored with padding. The
  // expected strings end right after the text, which also requires the padding to be trimmed.
  b.Field("T", 'C', 24);
  std::vector<std::string> want;
  for (const TCase& c : cases)
    for (size_t at : {0, 1, 6, 7, 8, 9, 15, 16, 18}) {
      std::string text = "abcdefghijklmnopqrst";  // 20 bytes
      // The last place used is 18, so a letter still follows the byte. A space put at the very end
      // would be trimmed as padding and the case would prove nothing.
      text[at] = c.Byte;
      b.Record({text});
      // The text before and after the byte is expected untouched. For a quote at place 7 the value
      // reads abcdefg\"ijklmnopqrst, so a byte lost or doubled around the escape is noticed as
      // well.
      want.push_back("\"T\": \"" + std::string(text, 0, at) + c.Escaped +
                     std::string(text, at + 1) + "\"}");
    }
  const TRun r = Run({dir.Write("t.dbf", b.Build()), "--format", "json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // All 54 records come from a single run; each expected value differs from the others by its byte
  // or its place, so a plain search cannot match the wrong record.
  for (const std::string& w : want) EXPECT_NE(r.out.find(w), std::string::npos) << w;
}

TEST_F(DumpTool, EmptyTableHasOnlyItsHead) {
  tb::TDbfBuilder b;
  // The comma in the field name makes the header line need quotes, by the same rule as a data
  // cell.
  b.Field("A,B", 'C', 3);
  const std::string path = dir.Write("t.dbf", b.Build());
  TRun r = Run({path});
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "\"A,B\"\r\n");
  r = Run({path, "--format", "json"});
  // With no records the array is opened and closed with no comma between, so the text is still
  // valid JSON.
  EXPECT_EQ(r.out,
            "{\"format\": \"dBASE3\", \"fields\": [{\"name\": \"A,B\", \"kind\": \"ftString\", "
            "\"width\": 3, \"decimals\": 0}],\n\"records\": [\n]}\n");
}

// ---- Paradox -----------------------------------------------------------------------

TEST_F(DumpTool, ParadoxKindsAsJson) {
  const TRun r = Run({dir.Write("t.db", SamplePx()), "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Cuts off the field list so that the records can be compared whole. Were "records" absent,
  // substr would throw std::out_of_range and the test would fail there.
  const std::string records = r.out.substr(r.out.find("\"records\""));
  // Zeros in S and L and false in B are values and must not turn into null, unlike the blank text,
  // date, time and bytes of the same record. N is given in its shortest form, -0.1 and 1e+21, and
  // the line feed in Name is escaped.
  EXPECT_EQ(records,
            "\"records\": [\n"
            "{\"recno\": 1, \"values\": {\"Name\": \"şa\\\"\\u000a\", \"S\": -5, \"L\": 70000, "
            "\"N\": -0.1, \"D\": \"2004-02-29\", \"B\": true, \"T\": \"10:30:00.250\", "
            "\"TS\": \"2004-02-29T10:30:00.250\", \"X\": \"ab01\"}},\n"
            "{\"recno\": 2, \"values\": {\"Name\": null, \"S\": 0, \"L\": 0, \"N\": 1e+21, "
            "\"D\": null, \"B\": false, \"T\": null, \"TS\": null, \"X\": null}}\n"
            "]}\n");
  EXPECT_NE(
      r.out.find("{\"name\": \"TS\", \"kind\": \"ftDateTime\", \"width\": 8, \"decimals\": 0}"),
      std::string::npos);
}

TEST_F(DumpTool, ParadoxTextFollowsTheEncodingOption) {
  const std::string path = dir.Write("t.db", SamplePx());
  TRun r = Run({path, "--encoding", "windows-1251", "--format", "csv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Takes the header line and the first cell: the search for a comma starts at the first CR LF, so
  // those of the header are passed over. The byte shown as "ş" by default becomes "є" in
  // windows-1251. The cell holds a quote and a line feed, so it is quoted and runs over two lines.
  EXPECT_EQ(r.out.substr(0, r.out.find(',', r.out.find("\r\n"))),
            "Name,S,L,N,D,B,T,TS,X\r\n\"єa\"\"\n\"");
}

// ---- Clarion and EJM ---------------------------------------------------------------

TEST_F(DumpTool, ClarionValues) {
  tb::TClarionBuilder b;
  // The names are stored with the prefix "CUS:", but the header line is expected without it.
  b.Field(tb::clString, "CUS:NAME", 6)
      .Field(tb::clLong, "CUS:HIREDATE", 4)
      .Field(tb::clDecimal, "CUS:PRICE", 3, 5, 2)
      .Field(tb::clByte, "CUS:AGE", 1)
      .Field(tb::clReal, "CUS:RATE", 8);
  // An eighth is exact in binary, so the expected "0.125" does not depend on rounding.
  const double rate = 0.125;
  TByteVec realBytes(8);
  std::memcpy(realBytes.data(), &rate, 8);
  // The B is written as \x42 because a plain B after \x80 would be read as one more hex digit of
  // that escape. The long is little-endian: DF 21 01 00 is 74207. In the decimal 81 23 45 the
  // first half-byte is the sign and the other five are digits, 12345 with two decimals, giving
  // -123.45.
  TByteVec image = tb::Join({tb::Padded("\x80\x42\xC4", 6),
                             {0xDF, 0x21, 0x01, 0x00},
                             {0x81, 0x23, 0x45},
                             {200},
                             realBytes});
  // The same image is stored again with the mark 0x10. The expected output has a single row, so a
  // record so marked must be left out.
  b.Record(image).Record(image, 0x10);
  const TRun r = Run({dir.Write("t.dat", b.Build())});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 74207 days from 28 December 1800 is 29 February 2004.
  EXPECT_EQ(r.out, "NAME,HIREDATE,PRICE,AGE,RATE\r\nАB-,2004-02-29,-123.45,200,0.125\r\n");
}

TEST_F(DumpTool, EjmValuesAreTheEngineValueForms) {
  tb::TEjmBuilder b;
  b.Field("TEXT", ftString, 4)
      .Field("DAY", ftDate, 4)
      .Field("AT", ftTime, 4)
      .Field("WHEN", ftDateTime, 8)
      .Field("W", ftWord, 2)
      .Field("ODD", 200, 1);
  // Days times the milliseconds of a day. 731640 is also what the DAY bytes F8 29 0B 00 hold
  // (0x0B29F8), so both columns must show 29 February 2004.
  const double when = 731640.0 * 86400000;
  TByteVec whenBytes(8);
  std::memcpy(whenBytes.data(), &when, 8);
  // The time 10 27 00 00 is 10000 milliseconds, ten seconds past midnight. The ftWord column is
  // dumped as its stored bytes, 3412, not as the number 0x1234, and the unknown type 200 falls
  // back to hex in the same way.
  b.Record(tb::Join({tb::Padded("\xBA", 4, 0),
                     {0xF8, 0x29, 0x0B, 0x00},
                     {0x10, 0x27, 0, 0},
                     whenBytes,
                     {0x34, 0x12},
                     {7}}));
  const TRun r = Run({dir.Write("t.ejm", b.Build())});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "TEXT,DAY,AT,WHEN,W,ODD\r\nş,2004-02-29,00:00:10.000,2004-02-29T00:00:00.000,3412,07\r\n");
}

// ---- Refusals and usage ---------------------------------------------------------------

TEST_F(DumpTool, FilesTheSignaturesDoNotCoverAreRefused) {
  const std::vector<std::string> names = {"dbase/dbase_02.dbf", "paradox/db_CUSTOMER.PX"};
  // The presence of both files is settled before the first run, so the test is not left half done
  // when one of them is absent.
  for (const std::string& name : names) SKIP_WITHOUT_INTEROP(name);
  for (const std::string& name : names) {
    const TRun r = Run({InteropPath(name), "--format", "json"});
    EXPECT_EQ(r.exitCode, 3) << name;
    EXPECT_NE(r.err.find("Unsupported file format"), std::string::npos) << name << ": " << r.err;
    // A refusal must leave stdout empty, or a program reading the pipe could take the start of a
    // JSON text for data.
    EXPECT_EQ(r.out, "") << name;
  }
}

TEST_F(DumpTool, EmptyFileIsRefused) {
  // A file of no bytes has no signature to read. It counts as an unsupported format, not as a file
  // that could not be opened.
  const TRun empty = Run({dir.Write("empty", {})});
  EXPECT_EQ(empty.exitCode, 3);
  EXPECT_NE(empty.err.find("Unsupported file format"), std::string::npos);
}

TEST_F(DumpTool, MissingFileCannotBeOpened) {
  const TRun r = Run({dir.PathOf("none.dbf")});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("Cannot open file"), std::string::npos) << r.err;
}

TEST_F(DumpTool, BadUsage) {
  const std::string path = dir.Write("t.dbf", SampleDbf());
  // The table itself is good, so each refusal must come from the arguments: no file, an option
  // without its value, an unknown format, an unknown code page, two files, an unknown option. Exit
  // code 2 keeps these apart from the 3 of a file that is refused.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {path, "--format"},
      {path, "--format", "xml"},
      {path, "--encoding", "no-such-code-page"},
      {path, path},
      {path, "--frobnicate"},
  };
  for (const auto& args : cases) {
    const TRun r = Run(args);
    // The label is the last argument; back() on the empty list would be undefined, hence the test
    // for it.
    EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "" : args.back());
    EXPECT_EQ(r.out, "");
    // rfind with start 0 can match only at the very beginning, so this asks that the message start
    // with the program's name.
    EXPECT_EQ(r.err.rfind("vexa-table dump: ", 0), 0u) << r.err;
  }
  const TRun help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: vexa-table dump FILE"), std::string::npos);
}

// ---- Memo contents -----------------------------------------------------------------

// A dBASE III table whose NOTE memos lie in t.dbt: record 1 "first\r\nmemo", record 2
// blank, record 3 block 9 (past the end of the memo file).
std::string MemoTable(const tb::TTempDir& dir, bool withMemoFile) {
  tb::TDbfBuilder b(0x83);
  b.Field("NAME", 'C', 4).Field("NOTE", 'M', 10);
  b.Record({"a", "         1"}).Record({"b", ""}).Record({"c", "         9"});
  if (withMemoFile) {
    tb::TByteImage m;
    // A dBASE III memo file begins with the number of its next free block. Block 0 is this header
    // and block 1 holds the text, so the next is 2.
    m.Put32(0, 2);
    // Block 1 starts at byte 512, the block size. The two 1A bytes end the memo and must not
    // appear in the dump.
    m.PutText(512, "first\r\n\x80\x81, \"memo\"\x1A\x1A");
    // Fills the file up to two whole blocks; the warning about record 3 quotes this length, 1024
    // bytes.
    m.Reserve(1024);
    dir.Write("t.dbt", m.bytes);
  }
  return dir.Write("t.dbf", b.Build());
}

TEST_F(DumpTool, MemoContentsInCsvAndJson) {
  const std::string table = MemoTable(dir, true);
  TRun r = Run({table});
  // Exit code 4 goes with a dump that is complete except for the memos named in the warnings: all
  // three rows are there, and record 3 has a blank NOTE.
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(r.out, "NAME,NOTE\r\na,\"first\r\nАБ, \"\"memo\"\"\"\r\nb,\r\nc,\r\n");
  // The byte in the message is the block times its size: 9 * 512 = 4608, beyond the 1024 bytes of
  // the file.
  EXPECT_EQ(r.err,
            "vexa-table dump: warning: record 3, field NOTE: memo file t.dbt: the record's "
            "reference, block 9 at byte 4608, lies past the end of the file (1024 bytes)\n");
  r = Run({table, "--format", "json"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_NE(r.out.find("\"NOTE\": \"first\\u000d\\u000aАБ, \\\"memo\\\"\"}"), std::string::npos)
      << r.out;
  // Without memo contents the bad reference of record 3 does no harm: there is no warning, the
  // exit code is 0, and the reference is shown as hex.
  r = Run({table, "--no-memo"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "NAME,NOTE\r\na,20202020202020202031\r\nb,\r\nc,20202020202020202039\r\n");
}

TEST_F(DumpTool, AMissingMemoFileLeavesItsCellsBlankWithAWarning) {
  const std::string table = MemoTable(dir, false);
  for (const char* format : {"csv", "json", "sqlite"}) {
    std::vector<std::string> args{table, "--format", format};
    // This format writes a database file instead of stdout, so it alone is given --out.
    if (std::string(format) == "sqlite") args.insert(args.end(), {"--out", dir.PathOf("t.db")});
    const TRun r = Run(args);
    EXPECT_EQ(r.exitCode, 4) << format;
    // The whole of stderr is compared, so the absent file must be reported once for the table and
    // not again for each record that points into it.
    EXPECT_EQ(r.err,
              "vexa-table dump: warning: memo file t.DBT not found beside the table; memo "
              "contents kept in it are left blank\n")
        << format;
  }
  EXPECT_EQ(Run({table}).out, "NAME,NOTE\r\na,\r\nb,\r\nc,\r\n");
}

TEST_F(DumpTool, ParadoxMemoKindsAsTextAndHex) {
  SKIP_WITHOUT_INTEROP("paradox/db_HERCULES.MB");
  const TRun r = Run({InteropPath("paradox/db_HERCULES.DB"), "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"HTML\": \"<TABLE BORDER=2>\\u000a<TR><TH>Name</TH>"), std::string::npos)
      << r.out.substr(0, 600);
  // This second group needs its own file. Without it the test ends here as skipped, after the
  // first group has been checked.
  SKIP_WITHOUT_INTEROP("paradox/fields_graphic.mb");
  const TRun g = Run({InteropPath("paradox/fields_graphic.db"), "--format", "json"});
  ASSERT_EQ(g.exitCode, 0) << g.err;
  EXPECT_NE(g.out.find("\"Graphic\": \"424d"), std::string::npos);  // "BM": the bitmap itself
}

// ---- dBASE interop files against dbfread ------------------------------------------

// A Python 3 that has dbfread, or empty.
TEST_F(DumpTool, DBaseInteropFilesAgreeWithDbfread) {
  const std::string python = tooltest::PythonWith("dbfread");
  if (python.empty()) GTEST_SKIP() << "python3 with dbfread is not installed";
  // Found from the test data folder: __FILE__ may be a path relative to the build folder
  // (a compiler cache rewrites it so), which does not lead here from the test's folder.
  const std::string oracle =
      (std::filesystem::path(VEXA_TEST_DATA_DIR).parent_path() / "tools" / "dbf_oracle.py")
          .string();  // absolute: the test runs from any folder
  const std::vector<std::string> names = {"dbase_03.dbf", "dbase_03_cyrillic.dbf", "dbase_83.dbf",
                                          "dbase_8b.dbf", "polygon.dbf"};
  for (const std::string& name : names) SKIP_WITHOUT_INTEROP("dbase/" + name);
  for (const std::string& name : names) {
    const std::string table = InteropPath("dbase/" + name);
    const TRun r = Run({table, "--format", "json"});
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
    // The script compares two files, the table and our JSON, so the captured output is written to
    // disk first.
    const std::string dump = dir.Write("dump.json", TByteVec(r.out.begin(), r.out.end()));
    const std::string report = dir.PathOf("oracle.txt");
    const std::string cmd = python + " " + Quoted(oracle) + " " + Quoted(table) + " " +
                            Quoted(dump) + " >" + Quoted(report) + " 2>&1";
    // The script's exit status is the verdict; its output, stderr included, is kept to explain a
    // mismatch. A mismatch in one table does not stop the others from being compared.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << name << ":\n" << TextOf(report);
  }
}

// ---- FoxPro tables against dbfread -------------------------------------------------

class FoxProOracle : public DumpTool {
 protected:
  // The dump of table agrees with dbfread's reading (tests/tools/fox_oracle.py).
  void ExpectAgrees(const std::string& python, const std::string& table) {
    const TRun r = Run({table, "--format", "json"});
    // An ASSERT in a helper returns from the helper only; the calling test goes on with its next
    // statement.
    ASSERT_EQ(r.exitCode, 0) << table << ": " << r.err;
    const std::string dump = dir.Write("dump.json", TByteVec(r.out.begin(), r.out.end()));
    // Starts as a failure, so that a script which never set the code could not pass for agreement.
    int exitCode = -1;
    const std::string report = tooltest::RunScript(dir, python, "fox_oracle.py", {table, dump},
                                                   &exitCode);
    EXPECT_EQ(exitCode, 0) << table << ":\n" << report;
  }
  // A table written by python-dbf (tests/tools/fox_make.py, kind vfp or fp).
  void Make(const std::string& python, const std::string& table, const std::string& kind) {
    int exitCode = -1;
    const std::string out = tooltest::RunScript(dir, python, "fox_make.py", {table, kind},
                                                &exitCode);
    ASSERT_EQ(exitCode, 0) << out;
  }
};

TEST_F(FoxProOracle, InteropFilesAgreeWithDbfread) {
  const std::string python = tooltest::PythonWith("dbfread");
  if (python.empty()) GTEST_SKIP() << "python3 with dbfread is not installed";
  // mazovia.dbf is left out: dbfread stops at its first record, whose mark is 00.
  const std::vector<std::string> names = {
      "dbase_30.dbf", "dbase_31.dbf", "dbase_32.dbf", "dbase_f5.dbf", "cp1251.dbf",
      "foxprodb/calls.dbf", "foxprodb/contacts.dbf", "foxprodb/setup.dbf", "foxprodb/types.dbf"};
  for (const std::string& name : names) SKIP_WITHOUT_INTEROP("dbase/" + name);
  for (const std::string& name : names) ExpectAgrees(python, InteropPath("dbase/" + name));
}

TEST_F(FoxProOracle, TablesWrittenByPythonDbfAgreeWithDbfread) {
  const std::string python = tooltest::PythonWith("dbfread dbf");
  if (python.empty()) GTEST_SKIP() << "python3 with dbfread and dbf is not installed";
  // The loop variable is a std::string, not a const char*, because the file name below is joined
  // with +.
  for (const std::string kind : {"vfp", "fp"}) {
    const std::string table = dir.PathOf("made_" + kind + ".dbf");
    Make(python, table, kind);
    ExpectAgrees(python, table);
  }
}

TEST_F(FoxProOracle, EditsAreReadBackByDbfreadAndPythonDbf) {
  const std::string python = tooltest::PythonWith("dbfread dbf");
  if (python.empty()) GTEST_SKIP() << "python3 with dbfread and dbf is not installed";
  const std::string table = dir.PathOf("edited.dbf");
  Make(python, table, "vfp");
  // The second row is blank in all columns, and the header leaves out some columns of the table,
  // such as WHEN and QTY. Both ways of giving no value are thus appended and read back.
  const std::string csv = "NAME,N,PRICE,NOTE,RATE,PIC\nappended,5,0.5,appended memo,2.25,0aff\n,,,,,\n";
  // The order matters: each step works on the table the one before has left, and record numbers
  // count in that state. The values include text outside ASCII, negative and fractional numbers,
  // milliseconds and a date in the year 500.
  const std::vector<std::vector<std::string>> steps = {
      {"set", table, "1", "NAME=Ärger", "N=42", "X=-1.5", "PRICE=12.3456",
       "WHEN=2021-03-04T05:06:07.890", "NOTE=new memo", "BORN=0500-01-02"},
      {"set", table, "2", "QTY=3.5", "NAME=late"},
      {"append", table, "--from", dir.Write("in.csv", TByteVec(csv.begin(), csv.end()))},
      {"delete", table, "4"},
  };
  for (const auto& step : steps) {
    const TRun r = tooltest::RunTool(dir, step);
    ASSERT_EQ(r.exitCode, 0) << step[0] << ": " << r.err;
  }
  // Compares our dump of the edited table with dbfread's reading, which also takes in edited
  // columns that the listing below does not print, such as X and BORN.
  ExpectAgrees(python, table);
  // python-dbf's reading of the live records: a null prints as an empty word.
  EXPECT_EQ(tooltest::RunScript(dir, python, "fox_make.py", {table, "read"}),
            "Ärger 42 12.3456 new memo 2021-03-04 05:06:07.890000\n"
            "late    \n"
            "appended 5 0.5000 appended memo \n"
            "None    \n");
}

// Currency is a 64-bit count of ten-thousandths: dumped as the exact decimal dbfread
// gives (a double holds only about 15 digits), written from its decimal text exactly.
TEST_F(FoxProOracle, CurrencyAndDateTimeAreExactBothWays) {
  const std::string python = tooltest::PythonWith("dbfread dbf");
  if (python.empty()) GTEST_SKIP() << "python3 with dbfread and dbf is not installed";
  const std::string table = dir.PathOf("money.dbf");
  Make(python, table, "money");
  ExpectAgrees(python, table);
  const TRun csv = Run({table});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  // The first two prices are the count 9223372036854775807, the largest of 64 bits, and its
  // negative. 900719925474.0993 is the count 9007199254740993, or 2^53 + 1, the first whole number
  // a double cannot hold: a detour through double would change its last digit. Trailing zeros are
  // dropped, so 12.0000 is "12".
  EXPECT_EQ(csv.out,
            "PRICE,WHEN\r\n"
            "922337203685477.5807,9999-12-31T23:59:59.999\r\n"
            "-922337203685477.5807,0001-01-01T00:00:00.001\r\n"
            "-0.0001,2020-02-29T12:00:00.005\r\n"
            "12.34,1970-01-01T00:00:00.000\r\n"
            "12,2000-06-15T08:30:00.123\r\n"
            "900719925474.0993,1582-10-15T00:00:01.000\r\n"
            "-900719925474.0993,2038-01-19T03:14:08.007\r\n");

  // A leading plus and trailing zeros are accepted on input; the second row also leaves WHEN
  // blank, which must be read back as None.
  const std::string in = "PRICE,WHEN\n900719925474.0993,2021-03-04T05:06:07.890\n+0.1000,\n";
  // Record 1 gets the lowest count there is, one below the negative in the table so far, and
  // record 2 the highest. Records 3 and 4 are given only a price, so their WHEN must stay as it
  // was.
  const std::vector<std::vector<std::string>> steps = {
      {"set", table, "1", "PRICE=-922337203685477.5808", "WHEN=0001-01-01T00:00:00.000"},
      {"set", table, "2", "PRICE=922337203685477.5807", "WHEN=9999-12-31T23:59:59.999"},
      {"set", table, "3", "PRICE=-0.0001"},
      {"set", table, "4", "PRICE=1234567890123.4567"},
      {"append", table, "--from", dir.Write("in.csv", TByteVec(in.begin(), in.end()))},
  };
  for (const auto& step : steps) {
    const TRun r = tooltest::RunTool(dir, step);
    // Item 3 exists in each step: the first assignment of a set, or the path given to append.
    ASSERT_EQ(r.exitCode, 0) << step[3] << ": " << r.err;
  }
  // Refused, with the table unchanged: what the count cannot hold is never rounded.
  const struct {
    const char* price;
    const char* why;
  } refused[] = {
      {"1.00001", "has more than the field's 4 decimals"},
      {"922337203685477.5808", "is out of range"},
      {"-922337203685477.5809", "is out of range"},
      {"99999999999999999999", "is out of range"},
      {"1e3", "is not a decimal number"},
      {"12,5", "is not a decimal number"},
  };
  for (const auto& c : refused) {
    // All of these aim at record 5, whose price is 12. The listing below still expects 12.0000
    // there, which shows that no refused value was written.
    const TRun r = tooltest::RunTool(dir, {"set", table, "5", std::string("PRICE=") + c.price});
    EXPECT_NE(r.exitCode, 0) << c.price;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << c.price << ": " << r.err;
  }
  ExpectAgrees(python, table);
  EXPECT_EQ(tooltest::RunScript(dir, python, "fox_make.py", {table, "readmoney"}),
            "-922337203685477.5808 0001-01-01 00:00:00\n"
            "922337203685477.5807 9999-12-31 23:59:59.999000\n"
            "-0.0001 2020-02-29 12:00:00.005000\n"
            "1234567890123.4567 1970-01-01 00:00:00\n"
            "12.0000 2000-06-15 08:30:00.123000\n"
            "900719925474.0993 1582-10-15 00:00:01\n"
            "-900719925474.0993 2038-01-19 03:14:08.007000\n"
            "900719925474.0993 2021-03-04 05:06:07.890000\n"
            "0.1000 None\n");
  // SQLite: the decimal text, every digit kept.
  const std::string db = dir.PathOf("money.sqlite");
  const TRun sql = Run({table, "--format", "sqlite", "--out", db});
  ASSERT_EQ(sql.exitCode, 0) << sql.err;
  // The values must be stored as text, since SQLite's REAL is a double and would lose digits of
  // the large amounts. They take the same trimmed form as in CSV: 12 and 0.1.
  EXPECT_EQ(tooltest::RunScript(dir, python, "fox_make.py", {db, "sqlite"}),
            "text -922337203685477.5808\ntext 922337203685477.5807\ntext -0.0001\n"
            "text 1234567890123.4567\ntext 12\ntext 900719925474.0993\n"
            "text -900719925474.0993\ntext 900719925474.0993\ntext 0.1\n");
}

TEST_F(DumpTool, FoxProTextInItsCodePageUnlessAnEncodingIsGiven) {
  SKIP_WITHOUT_INTEROP("dbase/cp1251.dbf");
  const std::string table = InteropPath("dbase/cp1251.dbf");
  const TRun own = Run({table});
  ASSERT_EQ(own.exitCode, 0) << own.err;
  // With no option the table's own code page decides. The same bytes are read as windows-1252
  // below: E1, the first letter of the word, is "б" here and "á" there.
  EXPECT_NE(own.out.find("2,больничное\r\n"), std::string::npos) << own.out;
  const TRun given = Run({table, "--encoding", "windows-1252"});
  ASSERT_EQ(given.exitCode, 0) << given.err;
  EXPECT_NE(given.out.find("2,áîëüíè÷íîå\r\n"), std::string::npos) << given.out;
}

// ---- dBASE logicals written by Python dbf ----------------------------------------

// A Python 3 that has the dbf module (python3-dbf), or empty.
std::string PythonWithDbf() {
  // The system's interpreter comes first because a distribution's package installs the module for
  // that one; another python3 earlier on the PATH may lack it.
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    // The exit status of the import is the whole answer; the output is thrown away so that a
    // failed try does not clutter the test log.
    const std::string cmd = std::string(python) + " -c 'import dbf' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return python;
  }
  return "";
}

TEST_F(DumpTool, DBaseLogicalsWrittenByPythonDbf) {
  const std::string python = PythonWithDbf();
  if (python.empty()) GTEST_SKIP() << "python3 with dbf (python3-dbf) is not installed";
  const std::string table = dir.PathOf("logical.dbf");
  const std::string script =
      "import dbf, sys\n"
      "t = dbf.Table(sys.argv[1], 'OK L', dbf_type='db3')\n"
      "t.open(dbf.READ_WRITE)\n"
      "for v in (True, False, None):\n"
      "    t.append((v,))\n"
      "t.close()\n";
  const std::string source = dir.Write("make.py", TByteVec(script.begin(), script.end()));
  const std::string cmd = python + " " + Quoted(source) + " " + Quoted(table);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const TRun r = Run({table, "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // None is stored as "?": no value.
  for (const char* value : {"\"OK\": true", "\"OK\": false", "\"OK\": null"})
    EXPECT_NE(r.out.find(value), std::string::npos) << value << " in " << r.out;
}

// ---- Paradox interop files against pxlib --------------------------------------------

// The cells of an RFC 4180 text, line by line.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  // True between the opening and the closing quote. Commas and line ends met in that state belong
  // to the cell.
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Two quotes inside a quoted cell stand for one, and ++i takes both: "a""b" gives a"b. A
      // quote followed by anything else closes the cell.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') cell += text[++i];
      else if (c == '"') quoted = false;
      else cell += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(cell);
      cell.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // The line end also closes the last cell, so "b," followed by CR LF gives two cells, the
      // second empty.
      row.push_back(cell);
      rows.push_back(row);
      row.clear();
      cell.clear();
      ++i;
    } else {
      cell += c;
    }
  }
  // A row is stored when its CR LF is met. Text after the last one would be dropped, which suits
  // the dump, as it ends each line that way.
  return rows;
}

#ifdef VEXA_HAVE_PXLIB

std::string Hex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  // The high half of the byte comes first and the digits are lowercase, as in the dump: the byte
  // AB gives "ab".
  for (size_t i = 0; i < n; ++i) s += {digits[p[i] >> 4], digits[p[i] & 15]};
  return s;
}

std::string DateOfSdn(long days) {
  int y, m, d;
  // The offset turns a count in which day 1 is 1 January of year 1 into a serial day number. Day
  // 731640 becomes 2453065, which is 29 February 2004.
  PX_SdnToGregorian(days + 1721425, &y, &m, &d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string TimeOfMs(long ms) {
  char buf[48];
  // Each part is divided down and then cut by the next larger unit: 37800250 gives 10 hours, 630 %
  // 60 = 30 minutes, 37800 % 60 = 0 seconds and 250 ms, so 10:30:00.250.
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld.%03ld", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return buf;
}

std::string Shortest(double v) {
  char buf[64];
  // Without a format or precision, to_chars writes the shortest text that reads back as the same
  // double. It adds no terminating zero, so the string is built up to end.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

// The dump's cell for one pxlib field; pxlib's value functions give 0 for a blank.
std::string PxCell(pxdoc_t* px, const pxfield_t& f, char* data) {
  long l;
  double d;
  short s;
  char b;
  char* text = nullptr;
  switch (f.px_ftype) {
    case pxfAlpha: {
      // An empty string stands for a blank in all branches, because that is what ParseCsv yields
      // for an empty cell of the dump.
      if (PX_get_data_alpha(px, data, f.px_flen, &text) <= 0 || !text) return "";
      std::string v = ToUtf8(text, "windows-1250");
      // pxlib allocated the text, so it goes back through the document's own free function, after
      // ToUtf8 has made the string that is returned.
      px->free(px, text);
      return v;
    }
    case pxfShort:
      return PX_get_data_short(px, data, f.px_flen, &s) > 0 ? std::to_string(s) : "";
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
    case pxfTime:
      // pxlib tests a long for zero over 8 bytes on 64-bit hosts: -2^31 is the blank form.
      if (PX_get_data_long(px, data, f.px_flen, &l) <= 0 || l == INT32_MIN) return "";
      if (f.px_ftype == pxfDate) return DateOfSdn(l);
      if (f.px_ftype == pxfTime) return TimeOfMs(l);
      return std::to_string(l);
    case pxfNumber:
    case pxfCurrency:
      return PX_get_data_double(px, data, f.px_flen, &d) > 0 ? Shortest(d) : "";
    case pxfTimestamp: {
      if (PX_get_data_double(px, data, f.px_flen, &d) <= 0) return "";
      // The stored double counts milliseconds. Rounding rather than cutting keeps a value a hair
      // below a whole millisecond from showing one too few.
      const long long ms = std::llround(d);
      return DateOfSdn(static_cast<long>(ms / 86400000)) + "T" + TimeOfMs(ms % 86400000);
    }
    case pxfLogical:
      return PX_get_data_byte(px, data, f.px_flen, &b) > 0 ? (b ? "true" : "false") : "";
    case pxfMemoBLOb:
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE:
    case pxfGraphic: {  // the memo's content: text of a memo, hex of the other kinds
      std::string bytes;
      if (pxblob::ReadMemo(px, f, data, &bytes) <= 0) return "";
      if (f.px_ftype == pxfMemoBLOb) return ToUtf8(bytes, "windows-1250");
      return Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    default: {  // bytes and BCD columns: the stored bytes, blank when all zero
      // Read as unsigned bytes, because a negative char would give Hex an index outside its table
      // of digits.
      const auto* p = reinterpret_cast<const uint8_t*>(data);
      bool zero = true;
      for (int i = 0; i < f.px_flen; ++i) zero = zero && p[i] == 0;
      return zero ? "" : Hex(p, f.px_flen);
    }
  }
}

std::vector<std::vector<std::string>> PxlibCsv(const std::string& path) {
  pxdoc_t* px = PX_new();
  std::vector<std::vector<std::string>> rows;
  if (PX_open_file(px, path.c_str()) >= 0) {
    const std::string stem = path.substr(0, path.rfind('.'));
    // File names may be case-sensitive, and the sample tables come with both .MB and .mb.
    const std::string mb = std::filesystem::exists(stem + ".MB") ? stem + ".MB" : stem + ".mb";
    // Built on px, and gone at the end of this block, before px is closed and deleted below.
    pxblob::TPxBlobFile memos(px, mb);  // when the table has one
    pxfield_t* fields = PX_get_fields(px);
    const int count = PX_get_num_fields(px);
    std::vector<std::string> head;
    int size = 0;
    for (int i = 0; i < count; ++i) {
      head.push_back(ToUtf8(fields[i].px_fname, "windows-1250"));
      size += fields[i].px_flen;
    }
    rows.push_back(head);
    // The eight spare bytes keep a read of up to eight bytes that starts within the last field
    // inside the buffer.
    std::vector<char> record(size + 8);
    for (int r = 0; r < PX_get_num_records(px); ++r) {
      // An unreadable record ends the list early. The row counts then differ, and the comparison
      // in the test fails instead of passing over the record.
      if (!PX_get_record(px, r, record.data())) break;
      std::vector<std::string> row;
      char* p = record.data();
      for (int i = 0; i < count; ++i) {
        row.push_back(PxCell(px, fields[i], p));
        // The fields lie one after another with no gaps, so the lengths alone lead to the next
        // one.
        p += fields[i].px_flen;
      }
      rows.push_back(row);
    }
  }
  PX_close(px);
  PX_delete(px);
  return rows;
}

TEST_F(DumpTool, ParadoxInteropFilesAgreeWithPxlib) {
  const std::vector<std::string> names = {
      "areas_ZIPCODES.DB",   "db_AREACODE.DB",    "db_CUSTOMER.DB",        "db_GENERAL.DB",
      "db_HERCULES.DB",      "db_ORDERS.DB",      "db_ROMAN8.db",          "fields_bcd.db",
      "fields_bytes.db",     "fields_date35.db",  "fields_date4.db",       "fields_date5.db",
      "fields_date7.db",     "fields_logical.db", "fields_long.db",        "fields_time.db",
      "fields_timestamp.db", "joins_fk1.db",      "joins_paradox-ascii.db", "fields_memo.db",
      "fields_fmemo.db",     "fields_graphic.db", "fields_ole.db"};
  for (const std::string& name : names) SKIP_WITHOUT_INTEROP("paradox/" + name);
  for (const std::string& name : names) {
    const std::string path = InteropPath("paradox/" + name);
    const TRun r = Run({path});
    // Exit code 0 also rules out memo warnings, which would give 4.
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
    const auto mine = ParseCsv(r.out);
    const auto theirs = PxlibCsv(path);
    // Equal row counts come first, since the loop below uses one index for both lists. A table
    // pxlib could not open gives no rows at all and fails here, as the dump has at least its
    // header line.
    ASSERT_EQ(mine.size(), theirs.size()) << name;
    for (size_t i = 0; i < mine.size(); ++i)
      ASSERT_EQ(mine[i], theirs[i]) << name << " line " << i + 1;
  }
}

#endif  // VEXA_HAVE_PXLIB

}  // namespace
