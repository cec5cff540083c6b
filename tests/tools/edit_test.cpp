// vexa-table append, set and delete, run as a program over tables of every
// family built by the test: values read back by `dump` as they were given,
// values that do not fit refused before anything is written, indexed tables,
// tables open elsewhere, read-only files and writes that fail half-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "engine/tbl.h"
#include "tools/sample_tables.h"
#include "tools/tool_run.h"

namespace {

using tb::TByteVec;
using tooltest::RunTool;
using tooltest::SampleClarion;
using tooltest::SampleDbf;
using tooltest::SamplePx;
using tooltest::TRun;
using tooltest::TTmpfs;

// ---- Tables of every family, with and without their records ----------------------------

TByteVec SampleEjm(bool records) {
  // The six fields add up to a 23-byte record. ODD is declared with the bare type number 200 and
  // one byte; the dumps expected further down show it as hexadecimal, 07.
  tb::TEjmBuilder b;
  b.Field("TEXT", ftString, 4)
      .Field("DAY", ftDate, 4)
      .Field("AT", ftTime, 4)
      .Field("WHEN", ftDateTime, 8)
      .Field("W", ftWord, 2)
      .Field("ODD", 200, 1);
  if (records) {
    // Milliseconds as a double: 731640 whole days of 86400000 ms plus 1500 ms, which the set test
    // below expects to read back as 2004-02-29T00:00:01.500. The eight bytes are copied as the
    // host lays them out.
    const double when = 731640.0 * 86400000 + 1500;
    TByteVec whenBytes(8);
    std::memcpy(whenBytes.data(), &when, 8);
    // One byte run per field, in the order and widths declared above. DAY is little-endian
    // 0x000B29F8, or 731640, the same day number as in WHEN; AT is 0x2710, or 10000 ms, ten
    // seconds past midnight. A changed field width needs its run changed too, or the later fields
    // shift.
    b.Record(tb::Join({tb::Padded("\xBA", 4, 0),
                       {0xF8, 0x29, 0x0B, 0x00},
                       {0x10, 0x27, 0, 0},
                       whenBytes,
                       {0x34, 0x12},
                       {7}}));
  }
  return b.Build();
}

// A table to build under a given file name. make(true) fills in the sample records, make(false)
// gives the same fields with no records, so a dump of the first can be appended to the second.
struct TSample {
  const char* file;
  TByteVec (*make)(bool records);
  // Records that a dump shows, not records stored: the DBF sample holds three, but its record 2 is
  // marked deleted, so the count is 2.
  int liveRecords;
};

// SamplePx takes a second, defaulted parameter, so its address does not fit the one-argument
// pointer; a lambda without captures does. The other samples are used directly.
const TSample kSamples[] = {
    {"t.dbf", &SampleDbf, 2},
    {"t.db", [](bool r) { return SamplePx(r); }, 2},
    {"t.dat", &SampleClarion, 1},
    {"t.ejm", &SampleEjm, 1},
};

// Each TEST_F gets its own fixture object and so its own folder; tests share no files. Within a
// test, loops reuse file names and rely on Write replacing what the previous round left.
class EditTool : public ::testing::Test {
 protected:
  // The prefix is shell text run ahead of the tool, used below to set a file size limit for that
  // one run.
  TRun Run(const std::vector<std::string>& args, const std::string& prefix = "") {
    return RunTool(dir, args, prefix);
  }
  // The text goes to the same in.csv on each call, so a second call replaces the first one's rows;
  // pass the returned path to a run before calling this again with other text.
  std::string Csv(const std::string& text) {
    return dir.Write("in.csv", TByteVec(text.begin(), text.end()));
  }
  // A failed dump is reported but does not stop the test: the caller still gets whatever was
  // printed, so its own comparison is likely to fail as well.
  std::string Dump(const std::string& path, const char* format = "csv") {
    const TRun r = Run({"dump", path, "--format", format});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  tb::TTempDir dir;
};

// ---- Values as dump reads them -----------------------------------------------------------

TEST_F(EditTool, AppendedDumpReadsBackAsItWas) {
  // A round trip: the filled table is dumped, that text is appended to an empty table of the same
  // fields, and the two dumps must match byte for byte. A value that dump prints in a form append
  // cannot read breaks it.
  for (const TSample& s : kSamples) {
    const std::string full = dir.Write(std::string("full-") + s.file, s.make(true));
    const std::string empty = dir.Write(s.file, s.make(false));
    const std::string dump = Dump(full);
    const TRun r = Run({"append", empty, "--from", Csv(dump)});
    ASSERT_EQ(r.exitCode, 0) << s.file << ": " << r.err;
    EXPECT_EQ(r.out, "appended " + std::to_string(s.liveRecords) + " records\n") << s.file;
    EXPECT_EQ(Dump(empty), dump) << s.file;
    // Appending again adds the same records behind the first ones.
    ASSERT_EQ(Run({"append", empty, "--from", Csv(dump)}).exitCode, 0) << s.file;
    // The expected text is the dump followed by its rows again; cutting after the first newline
    // drops the header line, including its carriage return.
    EXPECT_EQ(Dump(empty), dump + dump.substr(dump.find('\n') + 1)) << s.file;
  }
}

TEST_F(EditTool, ColumnsInAnyOrderAndCaseOthersBlank) {
  // The CSV mixes what other programs produce: a byte order mark that must not become part of the
  // first column name, both line endings, blank lines, doubled quotes and a last row without a
  // line end. That last row, two commas, is three empty cells and so a blank record, while the two
  // blank lines add nothing, which leaves three records.
  const std::string table = dir.Write("t.dbf", SampleDbf(false));
  const TRun r = Run({"append", table, "--from",
                      Csv("\xEF\xBB\xBFok,name,Born\r\ntrue,\"Ion, \"\"Ilie\"\"\",2004-02-29\n"
                          "\r\nFALSE,Юля,\n\n,,")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "appended 3 records\n");
  EXPECT_EQ(Dump(table),
            "NAME,QTY,PRICE,BORN,OK,BIG\r\n"
            "\"Ion, \"\"Ilie\"\"\",,,2004-02-29,true,\r\n"
            "Юля,,,,false,\r\n"
            ",,,,,\r\n");
}

TEST_F(EditTool, EmptyLineIsNoRowButAQuotedEmptyCellIsABlankRecord) {
  // With a single column, a blank record and a blank line would look alike in CSV. So dump writes
  // the blank value as a pair of quotes, and append must take that as a row: x, the quoted blank
  // and y make three, the bare empty line none.
  tb::TDbfBuilder b;
  b.Field("A", 'C', 3);
  const std::string table = dir.Write("t.dbf", b.Build());
  const TRun r = Run({"append", table, "--from", Csv("A\r\nx\r\n\r\n\"\"\r\ny")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "appended 3 records\n");
  EXPECT_EQ(Dump(table), "A\r\nx\r\n\"\"\r\ny\r\n");
}

TEST_F(EditTool, DBaseFieldsAreStoredAsDBaseProgramsWriteThem) {
  const std::string table = dir.Write("t.dbf", SampleDbf(false));
  ASSERT_EQ(Run({"append", table, "--from", Csv("NAME,QTY,PRICE,BIG\nAl,42,-1.5,7\n")}).exitCode,
            0);
  const TByteVec bytes = tb::ReadFile(table);
  // One byte for the deletion mark, then the widths of NAME, QTY, PRICE, BORN, OK and BIG: 47
  // bytes in all. The file ends in the marker byte 1A, so the last record is the 47 bytes just
  // before it.
  const size_t recordSize = 1 + 12 + 6 + 8 + 8 + 1 + 11;
  const std::string record(bytes.end() - 1 - recordSize, bytes.end() - 1);
  // Text is set left and numbers right, padded with spaces. The 14 spaces are 10 after Al in its
  // 12 characters and 4 before 42 in its 6; PRICE is filled to its two decimals, -1.50, in 8; the
  // 19 are 8 for the blank date, 1 for the blank logical and 10 before the 7.
  EXPECT_EQ(record, " Al" + std::string(14, ' ') + "42   -1.50" + std::string(19, ' ') + "7");
  EXPECT_EQ(bytes.back(), 0x1A);
}

// ---- Values that do not fit ----------------------------------------------------------------

TByteVec DbfWithMemo(bool) {
  // Has a memo field but no memo file is written beside it, so storing a memo text must be
  // refused. The parameter is there to fit TBadCase::make and is ignored.
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 4).Field("NOTE", 'M', 10).Record({"a", ""});
  return b.Build();
}

// One CSV text that append must refuse for the table make builds. The message is a part of stderr,
// so a case may leave out the row and column in front.
struct TBadCase {
  const char* file;
  TByteVec (*make)(bool records);
  const char* csv;
  const char* message;
};

// A value of megabytes is echoed cut to 60 characters.
const std::string kHugeCsv = "NAME\n" + std::string(2 << 20, 'n') + "\n";
// 2 << 20 is 2097152, and as each n is one byte the message gives the same number for bytes and
// characters. Both strings must stay defined above kBadCases, which keeps pointers into them:
// objects in one source file are initialised in order of definition.
const std::string kHugeMessage = "row 1, column NAME: \"" + std::string(60, 'n') +
                                 "\u2026 (2097152 bytes)\" is 2097152 characters long; the field holds 12";

const TBadCase kBadCases[] = {
    {"t.dbf", &SampleDbf, "NAME\nabcdefghijklm\n",
     "row 1, column NAME: \"abcdefghijklm\" is 13 characters long; the field holds 12"},
    {"t.dbf", &SampleDbf, kHugeCsv.c_str(), kHugeMessage.c_str()},
    // A dBASE number column holds what its width holds, whatever its kind.
    {"t.dbf", &SampleDbf, "NAME,QTY\nok,1\nok,2\nok,1000000\n",
     "row 3, column QTY: \"1000000\" does not fit in 6 characters"},
    {"t.dbf", &SampleDbf, "QTY\n-100000\n", "\"-100000\" does not fit in 6 characters"},
    {"t.dbf", &SampleDbf, "QTY\n1.5\n", "row 1, column QTY: \"1.5\" has more than the field's 0 decimals"},
    {"t.dbf", &SampleDbf, "BIG\n100000000000\n", "\"100000000000\" does not fit in 11 characters"},
    {"t.dbf", &SampleDbf, "BIG\n1e300\n", "\"1e300\" does not fit in 11 characters"},
    {"t.dbf", &SampleDbf, "PRICE\n1.234\n", "\"1.234\" has more than the field's 2 decimals"},
    {"t.dbf", &SampleDbf, "PRICE\n123456.5\n", "\"123456.5\" does not fit in 8 characters"},
    {"t.dbf", &SampleDbf, "PRICE\nnan\n", "\"nan\" is not a number"},
    {"t.dbf", &SampleDbf, "BORN\n2004-02-30\n", "\"2004-02-30\" is not a date (YYYY-MM-DD)"},
    {"t.dbf", &SampleDbf, "BORN\n1850-01-01\n", "out of range (years 1900 to 2100)"},
    {"t.dbf", &SampleDbf, "OK\nyes\n", "\"yes\" is not true or false"},
    {"t.dbf", &SampleDbf, "NAME\nș\n", "\"ș\" holds a character that windows-1251 lacks"},
    {"t.dbf", &SampleDbf, "NAME\n\xFF\n", "holds a character that windows-1251 lacks"},
    {"t.dbf", &SampleDbf, "NAME,QTY\nok,1\nbad\n", "row 2: 1 cells, the header names 2"},
    {"t.dbf", &SampleDbf, "NOPE\n1\n", "column \"NOPE\": the table has no field of that name"},
    {"t.dbf", &SampleDbf, "NAME,name\na,b\n",
     "column \"name\" is named more often than the table has such fields"},
    {"t.dbf", &SampleDbf, "NAME\n\"open\n", "line 2: a quoted cell is not closed"},
    {"t.dbf", &SampleDbf, "NAME\n\"a\"b\n", "line 2: text follows a closing quote"},
    {"t.dbf", &SampleDbf, "", "no header row"},
    {"t.dbf", &DbfWithMemo, "NOTE\nsome text\n",
     "memo file t.DBT not found beside the table; nothing written"},
    {"t.db", [](bool r) { return SamplePx(r); }, "S\n-32768\n",
     "\"-32768\" is out of range (-32767 to 32767)"},
    {"t.db", [](bool r) { return SamplePx(r); }, "Name\nabcdefg\n", "is 7 characters long"},
    {"t.db", [](bool r) { return SamplePx(r); }, "Name\nЖ\n", "windows-1250 lacks"},
    {"t.db", [](bool r) { return SamplePx(r); }, "T\n24:00:00\n", "is not a time"},
    {"t.db", [](bool r) { return SamplePx(r); }, "TS\n2004-02-29X10:00:00\n",
     "is not a date and time"},
    {"t.db", [](bool r) { return SamplePx(r); }, "X\nabc\n",
     "\"abc\" is not 2 bytes in hexadecimal"},
    {"t.db", [](bool r) { return SamplePx(r); }, "D\n0000-01-01\n", "is not a date"},
    {"t.dat", &SampleClarion, "AGE\n256\n", "\"256\" is out of range (0 to 255)"},
    {"t.dat", &SampleClarion, "PRICE\n1234.5\n", "has more than the field's 5 digits"},
    {"t.dat", &SampleClarion, "HIREDATE\n1800-12-28\n", "is out of range (from 1800-12-29)"},
    {"t.ejm", &SampleEjm, "W\n12\n", "\"12\" is not 2 bytes in hexadecimal"},
};

TEST_F(EditTool, ValueThatDoesNotFitStopsBeforeAnythingIsWritten) {
  // The table is rebuilt for each case and its bytes compared before and after, so even a changed
  // header date or count would show. A refusal of the data is exit code 3, with nothing on stdout.
  for (const TBadCase& c : kBadCases) {
    const std::string table = dir.Write(c.file, c.make(true));
    const TByteVec before = tb::ReadFile(table);
    const TRun r = Run({"append", table, "--from", Csv(c.csv)});
    EXPECT_EQ(r.exitCode, 3) << c.csv;
    EXPECT_EQ(r.out, "") << c.csv;
    EXPECT_EQ(r.err.rfind("vexa-table append: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.csv << ": " << r.err;
    EXPECT_EQ(tb::ReadFile(table), before) << c.csv;
  }
}

// ---- Memos -----------------------------------------------------------------------------------

TEST_F(EditTool, AMemoThatCannotBeStoredLeavesTableAndMemoFileAsTheyWere) {
  // The table's NOTE holds block number 1, and the memo file built below puts the text at byte
  // 512, the start of block 1 with 512-byte blocks. The two must agree for the dump to find the
  // old text.
  tb::TDbfBuilder b(0x83);
  b.Field("NAME", 'C', 4).Field("NOTE", 'M', 10).Record({"a", "1"});
  const std::string table = dir.Write("t.dbf", b.Build());
  tb::TByteImage m;
  // Block 0 is the header, and its first number is the next free block, 2. Reserve then brings the
  // file to 1024 bytes, two whole blocks, to match.
  m.Put32(0, 2);
  m.PutText(512, "old\x1A\x1A");
  m.Reserve(1024);
  const std::string memo = dir.Write("t.dbt", m.bytes);
  const TByteVec tableBefore = tb::ReadFile(table), memoBefore = tb::ReadFile(memo);
  // Two good assignments come before the bad one, so the run must hold back or undo NAME and the
  // first NOTE as well. The last literal is split because a b right after \x1A would be read as
  // another hexadecimal digit.
  const TRun r = Run({"set", table, "1", "NAME=b", "NOTE=new", "NOTE=a\x1A" "b"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err,
            "vexa-table set: memo file t.dbt: a dBASE III memo cannot hold the byte 1A, which "
            "ends it; the record is as it was\n");
  EXPECT_EQ(tb::ReadFile(table), tableBefore);
  EXPECT_EQ(tb::ReadFile(memo), memoBefore);
  EXPECT_EQ(Dump(table), "NAME,NOTE\r\na,old\r\n");
  // After the refusal the same table must still take a memo, and then an empty value, which makes
  // the field blank.
  ASSERT_EQ(Run({"set", table, "1", "NOTE=new"}).exitCode, 0);
  EXPECT_EQ(Dump(table), "NAME,NOTE\r\na,new\r\n");
  ASSERT_EQ(Run({"set", table, "1", "NOTE="}).exitCode, 0);
  EXPECT_EQ(Dump(table), "NAME,NOTE\r\na,\r\n");
}

// ---- set and delete ------------------------------------------------------------------------

struct TEditCase {
  std::vector<std::string> args;  // after the table's path: the command first
  int exitCode;
  const char* message;  // stdout on success, else a part of stderr
  const char* dump;     // the table's CSV dump afterwards; null: unchanged
};

// Record numbers count deleted records: number 3 is the second line of the dump, number 2 is the
// deleted one and 4 lies past the end. Exit code 1 means no such record, 2 a malformed command
// line and 3 a refused change. Several values fill their field exactly, such as -9999999999 with
// 11 characters in BIG and -99999 with 6 in QTY. In the NAME=x QTY=x case the good first value
// must not be stored when the second is refused.
const TEditCase kEditCases[] = {
    {{"set", "1", "NAME=Zed", "qty=", "Born=2004-02-29"},
     0,
     "record 1 changed\n",
     "Zed,,3.5,2004-02-29,true,-100000\r\n\"Say \"\"hi\"\", ok\",-7,,,false,\r\n"},
    // Past the 16- and 32-bit kinds: stored whole, as the columns' widths hold them.
    {{"set", "1", "QTY=72226", "BIG=-9999999999"},
     0,
     "record 1 changed\n",
     "Ana,72226,3.5,1999-12-31,true,-9999999999\r\n\"Say \"\"hi\"\", ok\",-7,,,false,\r\n"},
    {{"set", "3", "QTY=-99999", "BIG=99999999999", "PRICE=1e3"},
     0,
     "record 3 changed\n",
     "Ana,42,3.5,1999-12-31,true,-100000\r\n\"Say \"\"hi\"\", ok\",-99999,1000,,false,99999999999\r\n"},
    {{"set", "3", "OK=true", "PRICE=12.5"},
     0,
     "record 3 changed\n",
     "Ana,42,3.5,1999-12-31,true,-100000\r\n\"Say \"\"hi\"\", ok\",-7,12.5,,true,\r\n"},
    {{"set", "1", "NAME=x", "QTY=x"},
     3,
     "vexa-table set: QTY: \"x\" is not a number",
     nullptr},
    {{"set", "1", "NOPE=1"}, 3, "the table has no field \"NOPE\"", nullptr},
    {{"set", "2", "NAME=x"}, 3, "vexa-table set: Record deleted", nullptr},
    {{"set", "4", "NAME=x"}, 1, "vexa-table set: record 4 not found", nullptr},
    {{"set", "0", "NAME=x"}, 2, "RECNO must be a record number from 1", nullptr},
    {{"set", "1", "NAME"}, 2, "\"NAME\" is not FIELD=VALUE", nullptr},
    {{"set", "1"}, 2, "no FIELD=VALUE given", nullptr},
    {{"delete", "1"}, 0, "record 1 deleted\n", "\"Say \"\"hi\"\", ok\",-7,,,false,\r\n"},
    {{"delete", "2"}, 3, "vexa-table delete: Record deleted", nullptr},
    {{"delete", "4"}, 1, "vexa-table delete: record 4 not found", nullptr},
    {{"delete", "-1"}, 2, "RECNO must be a record number from 1", nullptr},
    {{"delete", "1", "NAME=x"}, 2, "unexpected argument", nullptr},
};

TEST_F(EditTool, SetAndDeleteOneRecord) {
  const std::string head = "NAME,QTY,PRICE,BORN,OK,BIG\r\n";
  for (const TEditCase& c : kEditCases) {
    const std::string table = dir.Write("t.dbf", SampleDbf(true));
    const TByteVec before = tb::ReadFile(table);
    std::vector<std::string> args = {c.args[0], table};
    // The table path goes between the command and the rest, which is why the cases leave it out.
    // Each case needs at least two arguments, since the label below reads the second.
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const TRun r = Run(args);
    const std::string what = c.args[0] + " " + c.args[1];
    EXPECT_EQ(r.exitCode, c.exitCode) << what << ": " << r.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(r.out, c.message) << what;
    } else {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << what << ": " << r.err;
    }
    // A refused edit is checked on the file's raw bytes, because a dump would not show a change in
    // the header or in a deleted record.
    if (c.dump) {
      EXPECT_EQ(Dump(table), head + c.dump) << what;
    } else {
      EXPECT_EQ(tb::ReadFile(table), before) << what;
    }
  }
}

TEST_F(EditTool, EveryFamilySetsAndDeletes) {
  // One edit per family other than DBF, with text outside ASCII, limits such as -32767 and
  // 23:59:59.999, and in t.db an emptied field. afterSet also lists the fields left alone, so a
  // write that spills into a neighbour is caught.
  struct TCase {
    const char* file;
    TByteVec (*make)(bool);
    std::vector<std::string> set;
    const char* afterSet;  // the first record's line in the CSV dump
    // 3 for EJM, whose records have no place for a deletion mark; 0 where the delete must work.
    int deleteExit;
  };
  const TCase cases[] = {
      {"t.db",
       [](bool r) { return SamplePx(r); },
       {"Name=şă", "S=-32767", "N=", "TS=2000-01-01T23:59:59.999", "X=ffee"},
       "şă,-32767,70000,,2004-02-29,true,10:30:00.250,2000-01-01T23:59:59.999,ffee",
       0},
      {"t.dat",
       &SampleClarion,
       {"NAME=Жук", "AGE=0", "PRICE=-0.5"},
       "Жук,2004-02-29,-0.5,,0.125",
       0},
      {"t.ejm",
       &SampleEjm,
       {"TEXT=ţ", "AT=23:59:59", "W=0100"},
       "ţ,2004-02-29,23:59:59.000,2004-02-29T00:00:01.500,0100,07",
       3},
  };
  for (const TCase& c : cases) {
    const std::string table = dir.Write(c.file, c.make(true));
    std::vector<std::string> args = {"set", table, "1"};
    args.insert(args.end(), c.set.begin(), c.set.end());
    const TRun set = Run(args);
    ASSERT_EQ(set.exitCode, 0) << c.file << ": " << set.err;
    const std::string dump = Dump(table);
    // The first record starts after the header's line end and runs to the next one.
    const size_t line = dump.find("\r\n") + 2;
    EXPECT_EQ(dump.substr(line, dump.find("\r\n", line) - line), c.afterSet) << c.file;
    const TRun del = Run({"delete", table, "1"});
    EXPECT_EQ(del.exitCode, c.deleteExit) << c.file << ": " << del.err;
    if (c.deleteExit == 0) {
      EXPECT_EQ(Dump(table).find(c.afterSet), std::string::npos) << c.file;
    }
  }
  // Uses the EJM table the loop left behind, still holding its record because the delete was
  // refused, to check the reason given.
  const TRun ejm = Run({"delete", dir.PathOf("t.ejm"), "1"});
  EXPECT_NE(ejm.err.find("EJM records carry no deletion mark"), std::string::npos) << ejm.err;
}

// ---- Indexes -------------------------------------------------------------------------------

TEST_F(EditTool, RecordsAnIndexDependsOnAreNotAddedRemovedOrRekeyed) {
  // An index on the key field would go stale if records came, went or changed key, so those edits
  // are refused, while setting another field of the same record must still work.
  struct TCase {
    const char* file;
    TByteVec bytes;
    const char* sideIndex;  // a file to put beside the table, or null
    const char* keyField;
    const char* otherField;
    const char* what;
  };
  // Passing 0 as SamplePx's second argument gives the table a primary index of its own; the others
  // get one from a file whose name is derived from the table's: t.dbf has t.dx, re.dat has
  // re-fold.dx. The three bytes written there are no real index, so the name alone has to bring
  // the refusal. re.dat holds the same kind of table as keyed.db, so its format is told from its
  // content and not from its extension.
  const TCase cases[] = {
      {"keyed.db", SamplePx(true, 0), nullptr, "Name=x", "S=1", "a primary index"},
      {"t.dbf", SampleDbf(true), "t.dx", "NAME=x", "QTY=1", "a side index"},
      {"re.dat", SamplePx(true), "re-fold.dx", "Name=x", "L=1", "a side index"},
      // A table named without a dot: its side index is "dx", as the dataset names it.
      {"dict", SampleDbf(true), "dx", "NAME=x", "QTY=1", "a side index (" },
  };
  for (const TCase& c : cases) {
    const std::string table = dir.Write(c.file, c.bytes);
    if (c.sideIndex) dir.Write(c.sideIndex, {1, 2, 3});
    const TByteVec before = tb::ReadFile(table);
    const std::string header = Dump(table).substr(0, Dump(table).find('\r'));
    // The row has one comma per character of the header, far more cells than columns: the DBF
    // header of 26 characters gives 27 cells for 6 columns. The index must therefore be reported
    // ahead of the cell count.
    const std::vector<std::vector<std::string>> refused = {
        {"append", table, "--from", Csv(header + "\n" + std::string(header.size(), ',') + "\n")},
        {"delete", table, "1"},
        {"set", table, "1", c.keyField},
    };
    for (const auto& args : refused) {
      const TRun r = Run(args);
      EXPECT_EQ(r.exitCode, 3) << c.file << " " << args[0];
      EXPECT_NE(r.err.find(c.what), std::string::npos) << c.file << ": " << r.err;
      EXPECT_EQ(tb::ReadFile(table), before) << c.file << " " << args[0];
    }
    // Comes last because it does change the table, and the refusals above compare against the
    // bytes read at the start.
    const TRun set = Run({"set", table, "1", c.otherField});
    EXPECT_EQ(set.exitCode, 0) << c.file << ": " << set.err;
    // The cases share a folder, so the index is taken away before the next table is written there.
    if (c.sideIndex) std::filesystem::remove(dir.PathOf(c.sideIndex));
  }
}

TEST_F(EditTool, AFileNamedLikeAnotherRuleIsNoSideIndex) {
  // "dict.dx" is not what the dataset opens beside "dict" (that is "dx").
  const std::string table = dir.Write("dict", SampleDbf(true));
  // Deleting is one of the edits a side index blocks, so its success shows that this file was not
  // taken for one.
  dir.Write("dict.dx", {1, 2, 3});
  const TRun del = Run({"delete", table, "1"});
  EXPECT_EQ(del.exitCode, 0) << del.err;
}

// ---- Sharing and failed writes -------------------------------------------------------------

std::vector<std::vector<std::string>> EveryWrite(const std::string& table, const std::string& csv) {
  // The three commands that write, each valid for the DBF sample, so that a refusal can come only
  // from the state of the file. The first argument is the command's name, which callers use to
  // build the expected message.
  return {{"append", table, "--from", csv}, {"set", table, "1", "NAME=x"}, {"delete", table, "1"}};
}

TEST_F(EditTool, TableOpenElsewhereIsRefused) {
  const std::string table = dir.Write("t.dbf", SampleDbf(true));
  const TByteVec before = tb::ReadFile(table);
  const int fd = ::open(table.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The tool opens the file for itself, so its lock conflicts with this one although the test
  // started it. A shared lock is enough to keep out a writer that needs the table alone. It lasts
  // until the descriptor is closed.
  ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);  // as a reader holds it
  for (const auto& args : EveryWrite(table, Csv("NAME\nx\n"))) {
    const TRun r = Run(args);
    EXPECT_EQ(r.exitCode, 3) << args[0];
    EXPECT_EQ(r.err, "vexa-table " + args[0] +
                         ": Cannot open file (the table is open in another program: a vexa-table "
                         "append, set or delete, or the dictionary window, may be writing it)\n");
  }
  ::close(fd);
  EXPECT_EQ(tb::ReadFile(table), before);
  // With the lock gone the same delete works, so the refused runs left nothing behind that blocks
  // the table.
  EXPECT_EQ(Run({"delete", table, "1"}).exitCode, 0);
}

// A reader refused while a writer holds the table is told why, and who may hold it.
TEST_F(EditTool, ReaderOfATableAWriterHoldsIsToldWhy) {
  const std::string table = dir.Write("t.dbf", SampleDbf(true));
  const int fd = ::open(table.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // An exclusive lock can be taken on a descriptor opened for reading only. It shuts out even the
  // shared lock of a reader.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // as set holds it while it writes
  for (const char* cmd : {"dump", "info"}) {
    const TRun r = Run({cmd, table});
    EXPECT_EQ(r.exitCode, 3) << cmd;
    EXPECT_EQ(r.err, std::string("vexa-table ") + cmd +
                         ": Cannot open file: the table is open in another program: a "
                         "vexa-table append, set or delete, or the dictionary window, may be "
                         "writing it\n");
  }
  ::close(fd);
}

// Fills what is left of the file system that holds folder.
void FillDisk(const std::string& folder) {
  // The file is left in place, since removing it would free the space again. The assertion ends
  // this helper alone, not the test that called it.
  const int fd = ::open((folder + "/fill").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  const std::vector<char> chunk(4096, 'x');
  // Goes on until a write stores nothing; a short write into the last free bytes still counts as
  // progress, and the next one fails.
  while (::write(fd, chunk.data(), chunk.size()) > 0) {
  }
  ::close(fd);
}

TEST_F(EditTool, ReadOnlyFileIsRefusedAndKept) {
  TTmpfs fs(dir.PathOf("ro"), "size=256k");
  const std::string table = dir.PathOf("ro/t.dbf");
  tb::WriteFile(table, SampleDbf(true));
  // Permission bits do not stop root from writing, so a file system mounted read-only is
  // preferred. Mounting usually needs root, so an ordinary user gets the chmod below instead. Root
  // without a mount has neither and skips. The table is written first, as nothing can be created
  // afterwards.
  if (fs.Mounted()) {
    ASSERT_TRUE(fs.MakeReadOnly());
  } else {
    if (::geteuid() == 0) GTEST_SKIP() << "root cannot make a read-only file without a mount";
    ::chmod(table.c_str(), 0444);
  }
  const TByteVec before = tb::ReadFile(table);
  for (const auto& args : EveryWrite(table, Csv("NAME\nx\n"))) {
    const TRun r = Run(args);
    EXPECT_EQ(r.exitCode, 3) << args[0];
    EXPECT_EQ(r.err, "vexa-table " + args[0] + ": Cannot open file (the file is read-only)\n");
  }
  EXPECT_EQ(tb::ReadFile(table), before);
}

std::string ManyRows(const char* header, const char* row, int n) {
  std::string csv = std::string(header) + "\n";
  for (int i = 0; i < n; ++i) csv += std::string(row) + "\n";
  return csv;
}

// The file may grow no more than a few kilobytes: the append runs out of room half-way.
TEST_F(EditTool, AppendThatFailsHalfWayIsTakenBack) {
  struct TCase {
    const char* file;
    TByteVec bytes;
    const char* header;
    const char* row;
  };
  const TCase cases[] = {
      {"t.dbf", SampleDbf(true), "NAME,QTY", "Ana,1"},
      {"t.db", SamplePx(true), "Name,S", "Ana,1"},
      {"t.dat", SampleClarion(true), "NAME,AGE", "Ana,1"},
  };
  for (const TCase& c : cases) {
    const std::string table = dir.Write(c.file, c.bytes);
    const TByteVec before = tb::ReadFile(table);
    // ulimit -f counts 512-byte blocks; writes past the limit fail with EFBIG.
    const std::string limit =
        "trap '' XFSZ; ulimit -f " + std::to_string(before.size() / 512 + 4) + ";";
    // The limit is the table's size in whole blocks plus four: 1000 bytes give 1 + 4 blocks, or
    // 2560 bytes, leaving 1560 to grow. 400 DBF records of 47 bytes need 18800, so the run must
    // fail after some could have been written. Ignoring XFSZ, which the started program inherits,
    // turns the signal that would kill it into a failed write it can report and take back.
    const TRun r = Run({"append", table, "--from", Csv(ManyRows(c.header, c.row, 400))}, limit);
    EXPECT_EQ(r.exitCode, 3) << c.file;
    EXPECT_EQ(r.err,
              "vexa-table append: Cannot write file (File too large); nothing was appended\n")
        << c.file;
    EXPECT_EQ(tb::ReadFile(table), before) << c.file;
  }
}

TEST_F(EditTool, FullDiskLeavesTheTableAsItWas) {
  TTmpfs fs(dir.PathOf("full"), "size=64k");
  if (!fs.Mounted()) GTEST_SKIP() << "no small tmpfs can be mounted here (needs root)";
  const std::string table = dir.PathOf("full/t.db");
  tb::WriteFile(table, SamplePx(true));
  const TByteVec before = tb::ReadFile(table);
  // Fills the disk only after the table is in place and its bytes are read. The CSV files go to
  // the test's own folder outside the small mount, so they can still be written.
  FillDisk(dir.PathOf("full"));
  const TRun r = Run({"append", table, "--from", Csv(ManyRows("Name,L", "Ana,1", 300))});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err,
            "vexa-table append: Cannot write file (cannot copy the table: No space left on "
            "device); nothing was appended\n");
  EXPECT_EQ(tb::ReadFile(table), before);
  // A change is made in a copy of the table: without room for it, the table is kept as it was.
  const TRun set = Run({"set", table, "2", "Name=Bob"});
  EXPECT_EQ(set.exitCode, 3);
  EXPECT_EQ(set.err,
            "vexa-table set: Cannot write file: cannot copy the table: No space left on device; "
            "the table is as it was\n");
  EXPECT_EQ(tb::ReadFile(table), before);
}

// ---- SQLite export ------------------------------------------------------------------------

// No temporary file of an export is left in folder.
void ExpectNoTemporaryFile(const std::string& folder) {
  // Looks at the names in this folder only, not in folders below it.
  for (const auto& e : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(EditTool, SqliteExportChangesTheDatabaseOnlyWhenComplete) {
  const std::string table = dir.Write("t.db", SamplePx(true));
  const std::string db = dir.PathOf("out.sqlite");
  // The first export must work: it gives the failing ones below an existing database to leave
  // alone. The table inside takes its name from the file, t for t.db.
  TRun r = Run({"dump", table, "--format", "sqlite", "--out", db});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "wrote 2 records to table t of " + db + "\n");
  const TByteVec written = tb::ReadFile(db);
  struct TCase {
    std::string file, out, message;
  };
  // Failures at different points: a target that is not a database, a folder that does not exist, a
  // source that is no table and a table without fields. The last two aim at the good database made
  // above.
  const TCase cases[] = {
      {table, dir.Write("not.sqlite", TByteVec(4096, 'x')),
       "not.sqlite: SQLite: file is not a database"},
      {table, dir.PathOf("no/such/folder/x.sqlite"), "cannot create a file beside"},
      {dir.Write("bad", {1, 2, 3}), db, "Unsupported file format"},
      {dir.Write("none.dbf", tb::TDbfBuilder().Build()), db,
       "a table without fields cannot become a SQLite table"},
  };
  for (const TCase& c : cases) {
    // For the path in the missing folder there is no file before or after, so the comparison
    // relies on ReadFile giving the same result both times.
    const TByteVec before = tb::ReadFile(c.out);
    r = Run({"dump", c.file, "--format", "sqlite", "--out", c.out});
    EXPECT_EQ(r.exitCode, 3) << c.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(tb::ReadFile(c.out), before) << c.out;
  }
  EXPECT_EQ(tb::ReadFile(db), written);
  ExpectNoTemporaryFile(dir.Path());
}

TEST_F(EditTool, SqliteExportOnAFullDiskKeepsTheOldDatabase) {
  TTmpfs fs(dir.PathOf("full"), "size=64k");
  if (!fs.Mounted()) GTEST_SKIP() << "no small tmpfs can be mounted here (needs root)";
  // 1000 records of 200 characters are about 200 KB, over three times the 64 KB mount, so the
  // export cannot fit. The table itself is kept outside the mount, where there is room for it.
  tb::TDbfBuilder big;
  big.Field("TEXT", 'C', 200);
  for (int i = 0; i < 1000; ++i) big.Record({"record " + std::to_string(i)});
  const std::string table = dir.Write("big.dbf", big.Build());
  const std::string db = dir.PathOf("full/out.sqlite");
  // A small export first puts a valid database on the mount, the one that must survive.
  ASSERT_EQ(
      Run({"dump", dir.Write("t.db", SamplePx(true)), "--format", "sqlite", "--out", db}).exitCode,
      0);
  const TByteVec before = tb::ReadFile(db);
  FillDisk(dir.PathOf("full"));
  const TRun r = Run({"dump", table, "--format", "sqlite", "--out", db});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err.rfind("vexa-table dump: ", 0), 0u) << r.err;
  EXPECT_EQ(tb::ReadFile(db), before);
  ExpectNoTemporaryFile(dir.PathOf("full"));
}

// ---- Usage ---------------------------------------------------------------------------------

TEST_F(EditTool, BadUsage) {
  const std::string table = dir.Write("t.dbf", SampleDbf(true));
  // The table is valid and x.csv does not exist, yet exit code 2 is expected and not the 3 of a
  // missing file: arguments must be checked before the CSV is opened. The dump cases cover both
  // halves of one rule, that sqlite needs a non-empty --out and that --out needs sqlite.
  const std::vector<std::vector<std::string>> cases = {
      {"append"},
      {"append", table},
      {"append", table, "--from"},
      {"append", table, "--from", "x.csv", "--encoding", "no-such-code-page"},
      {"append", table, table, "--from", "x.csv"},
      {"append", table, "--frobnicate"},
      {"set"},
      {"set", table},
      {"set", table, "x", "A=1"},
      {"set", table, "1", "=1"},
      {"set", table, "99999999999", "A=1"},
      {"delete", table},
      {"delete", table, "1.5"},
      {"delete", table, "1", "--encoding", "windows-1250"},
      {"dump", table, "--format", "sqlite"},
      {"dump", table, "--out", "x.sqlite"},
      {"dump", table, "--format", "sqlite", "--out", ""},
  };
  for (const auto& args : cases) {
    const TRun r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << args.back();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vexa-table " + args[0] + ": ", 0), 0u) << r.err;
    // Exactly one newline: the error is a single line, without the usage text after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // Asked for, the help is a success: it goes to stdout with exit code 0.
  for (const char* cmd : {"append", "set", "delete"}) {
    const TRun help = Run({cmd, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind(std::string("usage: vexa-table ") + cmd + " TABLE", 0), 0u);
    EXPECT_NE(help.out.find("Example:"), std::string::npos) << cmd;
  }
}

TEST_F(EditTool, MissingFilesAreRefused) {
  const std::string table = dir.Write("t.dbf", SampleDbf(true));
  // A command line in good order whose files cannot be used gives 3, not the 2 of bad usage. The
  // table and the CSV are tried in turn, each with the other one present.
  TRun r = Run({"append", dir.PathOf("none.dbf"), "--from", Csv("NAME\nx\n")});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err, "vexa-table append: Cannot open file (no such file)\n");
  r = Run({"append", table, "--from", dir.PathOf("none.csv")});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("Cannot open file"), std::string::npos);
  // The extension is right but the three bytes match no format, so the name alone must not make it
  // a DBF table.
  r = Run({"set", dir.Write("bad.dbf", {1, 2, 3}), "1", "A=1"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err,
            "vexa-table set: Unsupported file format (its first bytes match no known table "
            "format)\n");
}

}  // namespace
