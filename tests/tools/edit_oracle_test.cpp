// append, set, delete and the SQLite export checked by independent readers:
// dBASE tables made by python-dbf and read back by dbfread, Paradox tables made
// and read back by pxlib, SQLite databases read by Python's sqlite3 module.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/table_builder.h"
#include "tools/tool_run.h"

#ifdef VEXA_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}
#include <climits>

#include "pxlib_blob.h"
#endif

namespace {

using tb::TByteVec;
using tooltest::Quoted;
using tooltest::RunTool;
using tooltest::TextOf;
using tooltest::TRun;

// Folder of sample tables made elsewhere, fixed when the test is compiled. It may be absent at run
// time, so the tests that use it check for their files first and then skip or leave those tables
// out.
const std::string kInterop = VEXA_INTEROP_DIR;

// One step of a case: vexa-table's arguments, "@T" for the table and "@C" for the CSV file.
using TSteps = std::vector<std::vector<std::string>>;

// Shared base of the tests below. Each test gets its own temporary directory, in which the tables,
// the CSV input and the JSON dumps lie side by side, so a fixed name such as "t.dbf" or
// "dump.json" is reused within a test and later writes replace earlier ones.
class EditOracle : public ::testing::Test {
 protected:
  // Runs every step on table; returns false (with a failure) when one does not succeed.
  bool RunSteps(const TSteps& steps, const std::string& table, const std::string& csv) {
    const std::string csvPath = dir.Write("in.csv", TByteVec(csv.begin(), csv.end()));
    // Takes each step by value, because the placeholders are replaced in place and the caller's
    // list is const. A placeholder counts only as a whole argument: "@T" becomes the table's path,
    // while "NAME=@T" would be passed on unchanged.
    for (auto args : steps) {
      for (auto& a : args) a = a == "@T" ? table : a == "@C" ? csvPath : a;
      const TRun r = RunTool(dir, args);
      if (r.exitCode != 0) {
        ADD_FAILURE() << args[0] << ": " << r.err;
        return false;
      }
    }
    return true;
  }
  // Runs a Python script of this folder; returns its output.
  std::string Python(const std::string& python, const std::string& script,
                     const std::vector<std::string>& args, int* exitCode = nullptr) {
    // With a null exitCode the caller goes by the printed text alone; the callers that compare a
    // dump pass a pointer and test the code.
    return tooltest::RunScript(dir, python, script, args, exitCode);
  }
  tb::TTempDir dir;
};

// ---- dBASE: python-dbf writes, dbfread reads ---------------------------------------------

struct TDbfCase {
  const char* name;
  TSteps steps;
  const char* csv;
  const char* read;  // what dbf_edit_oracle.py reads afterwards
};

// The three records the script's "make" puts in a new table, in file order and as JSON text. The
// values stand in the order NAME, QTY, PRICE, BORN, OK, BIG.
const char* const kAna = "[\"Ana\", 42, 3.5, \"1999-12-31\", true, 7]";
const char* const kIon = "[\"Ион\", -7, null, null, false, null]";
const char* const kZoe = "[\"Zoe\", 0, 0.25, \"2100-01-01\", true, -2147483647]";

// Builds the exact line the script is expected to print, down to the spaces and the final newline,
// since the tests compare whole strings. "stored" counts deleted records too: after one of three
// is deleted it stays 3, with two rows in live and one in deleted.
std::string Read(int stored, const std::vector<std::string>& live,
                 const std::vector<std::string>& deleted) {
  auto list = [](const std::vector<std::string>& rows) {
    std::string s = "[";
    for (size_t i = 0; i < rows.size(); ++i) s += (i ? ", " : "") + rows[i];
    return s + "]";
  };
  return "{\"stored\": " + std::to_string(stored) + ", \"live\": " + list(live) +
         ", \"deleted\": " + list(deleted) + "}\n";
}

// The header names the columns in another order and case than the table, so values have to be
// matched by name: big comes first here but its 100 is last in kMaria. The second row has a quoted
// comma, the lowest 16-bit number, and empty cells that must read back as null.
const std::string kNewRows =
    "big,NAME,qty,price,born,ok\n"
    "100,Maria,5,12.25,2004-02-29,true\n"
    ",\"Ж, z\",-32768,,,false\n";
const char* const kMaria = "[\"Maria\", 5, 12.25, \"2004-02-29\", true, 100]";
const char* const kZh = "[\"Ж, z\", -32768, null, null, false, null]";

TEST_F(EditOracle, DBaseTablesMadeByPythonDbfReadBackByDbfread) {
  const std::string python = tooltest::PythonWith("dbf dbfread");
  if (python.empty()) GTEST_SKIP() << "python3 with dbf and dbfread is not installed";
  // Pairs of steps and the text expected afterwards. The last case relies on delete marking a
  // record without renumbering the others: with 1 and 3 deleted, the two appended rows still
  // become 4 and 5, so "set 5" changes the second CSV row and "delete 4" hits Maria. All five
  // records stay stored, two of them live.
  const std::vector<std::pair<TSteps, std::string>> cases = {
      {{{"append", "@T", "--from", "@C"}}, Read(5, {kAna, kIon, kZoe, kMaria, kZh}, {})},
      {{{"set", "@T", "2", "NAME=Ионела", "PRICE=0.5", "BORN=1900-01-01", "OK=true", "big=-1"}},
       Read(3, {kAna, "[\"Ионела\", -7, 0.5, \"1900-01-01\", true, -1]", kZoe}, {})},
      {{{"set", "@T", "1", "NAME=", "QTY=", "PRICE=", "BORN=", "OK=", "BIG="}},
       Read(3, {"[\"\", null, null, null, null, null]", kIon, kZoe}, {})},
      {{{"delete", "@T", "2"}}, Read(3, {kAna, kZoe}, {kIon})},
      {{{"delete", "@T", "1"},
        {"delete", "@T", "3"},
        {"append", "@T", "--from", "@C"},
        {"set", "@T", "5", "QTY=32767"},
        {"delete", "@T", "4"}},
       Read(5, {kIon, "[\"Ж, z\", 32767, null, null, false, null]"}, {kAna, kZoe, kMaria})},
  };
  for (const auto& [steps, want] : cases) {
    const std::string table = dir.PathOf("t.dbf");
    // The steps edit the table in place, so each case starts again from a newly made one.
    std::filesystem::remove(table);
    Python(python, "dbf_edit_oracle.py", {"make", table});
    // RunSteps has already recorded the failure; the remaining cases still run.
    if (!RunSteps(steps, table, kNewRows)) continue;
    EXPECT_EQ(Python(python, "dbf_edit_oracle.py", {"read", table}), want) << steps[0][0];
  }
}

TEST_F(EditOracle, DBaseInteropFileTakesARecordCopiedFromItsOwnDump) {
  const std::string python = tooltest::PythonWith("dbfread");
  if (python.empty()) GTEST_SKIP() << "python3 with dbfread is not installed";
  for (const std::string name : {"dbase_03.dbf"}) {
    if (!std::filesystem::exists(kInterop + "/dbase/" + name))
      GTEST_SKIP() << "the interop folder is absent";
    const std::string table = dir.PathOf(name);
    // Works on a copy, so the sample file keeps its content for other tests.
    std::filesystem::copy_file(kInterop + "/dbase/" + name, table,
                               std::filesystem::copy_options::overwrite_existing);
    const TRun before = RunTool(dir, {"dump", table});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    // Cuts out the header line and the first record. The inner find gives the end of the header,
    // the outer one starts 2 characters later, behind that CRLF, and the last + 2 keeps the
    // record's own CRLF. This needs a first record with no CRLF inside a quoted value.
    const std::string firstTwoLines =
        before.out.substr(0, before.out.find("\r\n", before.out.find("\r\n") + 2) + 2);
    ASSERT_TRUE(
        RunSteps({{"append", "@T", "--from", "@C"}, {"delete", "@T", "1"}}, table, firstTwoLines));
    const TRun after = RunTool(dir, {"dump", table, "--format", "json"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    const std::string dump = dir.Write("dump.json", TByteVec(after.out.begin(), after.out.end()));
    // Starts at a failing value, so a code that was never set cannot pass as success.
    int exitCode = -1;
    const std::string report =
        Python(python, "dbf_oracle.py", {table, dump}, &exitCode);  // dbfread agrees with the dump
    EXPECT_EQ(exitCode, 0) << name << ":\n" << report;
    // The first record moved to the end: the CSV dump is the old one rotated by one line.
    const std::string head = before.out.substr(0, before.out.find("\r\n") + 2);
    // With header H and records A, B, C the old dump is HABC and firstTwoLines is HA. Appending A
    // and deleting record 1 must give HBCA: the head, the old dump from behind HA, then A without
    // its header.
    EXPECT_EQ(RunTool(dir, {"dump", table}).out,
              head + before.out.substr(firstTwoLines.size()) + firstTwoLines.substr(head.size()))
        << name;
  }
}

// ---- Memos written by set and append, read back by dbfread and pxlib -------------------------

// A dBASE table (version 0x83 or 0x8B) with a memo column and an empty memo file.
std::string DbfWithMemoFile(const tb::TTempDir& dir, uint8_t version) {
  tb::TDbfBuilder b(version);
  b.Field("NAME", 'C', 8).Field("NOTE", 'M', 10).Record({"first", ""}).Record({"second", ""});
  // The memo file's header: offset 0 holds the number of the next free block, which is 1 because
  // the header itself is block 0. Version 0x8B also stores its block size at offset 20, whereas
  // 0x83 has a fixed size of 512 bytes.
  tb::TByteImage m;
  m.Put32(0, 1);
  if (version != 0x83) m.Put16(20, 512);
  m.Reserve(512);
  dir.Write("t.dbt", m.bytes);
  // The table and its memo file share the stem "t", which is how they belong together. The names
  // are fixed, so one directory holds the result of one call.
  return dir.Write("t.dbf", b.Build());
}

TEST_F(EditOracle, DBaseMemosWrittenReadBackByDbfread) {
  const std::string python = tooltest::PythonWith("dbfread");
  if (python.empty()) GTEST_SKIP() << "python3 with dbfread is not installed";
  // The memos to append: one with a line break and a non-ASCII letter, an empty one, and one of
  // 1200 bytes, which cannot fit in two blocks of 512.
  const std::string csv =
      "NAME,NOTE\nthird,\"two\nlines, Ж\"\nfourth,\n"
      "fifth," + std::string(1200, 'x') + "\n";
  std::vector<std::string> tables = {DbfWithMemoFile(dir, 0x83)};
  // The second table needs a directory of its own, because in dir it would overwrite the t.dbf and
  // t.dbt of the first.
  tb::TTempDir dir4;
  tables.push_back(DbfWithMemoFile(dir4, 0x8B));
  for (const char* name : {"dbase_83", "dbase_8b"}) {
    // Without the sample files the loop below still checks the two tables built here.
    if (!std::filesystem::exists(kInterop + "/dbase/" + name + ".dbt")) continue;
    for (const char* ext : {".dbf", ".dbt"})
      std::filesystem::copy_file(kInterop + "/dbase/" + name + ext, dir.PathOf(name + std::string(ext)));
    tables.push_back(dir.PathOf(name + std::string(".dbf")));
  }
  for (const std::string& table : tables) {
    // The copied samples keep names that begin with "dbase_", while the built tables are called
    // t.dbf, so the path tells them apart.
    const bool ours = table.find("dbase_") == std::string::npos;
    const std::string field = ours ? "NOTE" : table.find("83") != std::string::npos ? "DESC" : "MEMO";
    const std::string csvFor = ours ? csv : "NAME\nplain\n";  // interop: no memo column needed
    // Record 1 keeps a short memo. Record 2 first gets one of 700 bytes, more than a 512-byte
    // block, and then loses it, so it must end up blank although its text was once written.
    TSteps steps = {{"set", "@T", "1", field + "=Привет, memo"},
                    {"set", "@T", "2", field + "=" + std::string(700, 'y')},
                    {"set", "@T", "2", field + "="}};
    if (ours) steps.push_back({"append", "@T", "--from", "@C"});
    if (!RunSteps(steps, table, csvFor)) continue;
    const TRun after = RunTool(dir, {"dump", table, "--format", "json"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    // Looks for the new text in the dump itself, because the comparison with dbfread further down
    // shows only that two readers agree, not that the edit took place.
    EXPECT_NE(after.out.find("\"" + field + "\": \"Привет, memo\""), std::string::npos) << table;
    if (ours) {
      EXPECT_NE(after.out.find("\"NOTE\": \"two\\u000alines, Ж\""), std::string::npos);
    }
    const std::string dump = dir.Write("dump.json", TByteVec(after.out.begin(), after.out.end()));
    int exitCode = -1;
    const std::string report = Python(python, "dbf_oracle.py", {table, dump}, &exitCode);
    EXPECT_EQ(exitCode, 0) << table << ":\n" << report;
  }
}

// ---- A killed append ------------------------------------------------------------------------

// Runs "vexa-table append table --from csv" and kills it after delay (SIGKILL);
// returns when the process has ended.
void AppendKilledAfter(const std::string& table, const std::string& csv,
                       std::chrono::microseconds delay) {
  // The tool is started directly rather than through RunTool, because the caller needs the process
  // id while the append is still running.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child's output is thrown away. If execl fails, _exit ends the child at once; otherwise
    // the copy of the test program would go on and run the remaining tests a second time.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(tooltest::kTool.c_str(), "vexa-table", "append", table.c_str(), "--from", csv.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Must come before kill: a failed fork returns -1, and kill(-1, SIGKILL) would hit each process
  // this user may signal. The assertion leaves this function only, not the test that called it.
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  // Waiting ensures that nothing writes to the table any more when the caller reads it. If the
  // append had already ended, its id stays reserved until this call, so the late kill does no
  // harm.
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// How long one whole append of csv to a copy of table takes, to spread the kills over.
std::chrono::microseconds AppendDuration(const tb::TTempDir& dir, const std::string& table,
                                         const std::string& csv) {
  // The copy stays in dir after the timing. The kill tests read it as "timed-made.dbf" or
  // "timed-made.db" to learn what a completed append looks like.
  const std::string copy = dir.PathOf("timed-" + std::filesystem::path(table).filename().string());
  std::filesystem::copy_file(table, copy, std::filesystem::copy_options::overwrite_existing);
  // The time includes starting the tool, as does the delay in AppendKilledAfter, so the two can be
  // compared.
  const auto start = std::chrono::steady_clock::now();
  const TRun r = RunTool(dir, {"append", copy, "--from", csv});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

// Row i is "k<i>,<i>", so 4000 rows end with "k3999,3999", which fits a 16-bit QTY.
std::string ManyDbfRows(int n) {
  std::string csv = "NAME,QTY\n";
  for (int i = 0; i < n; ++i) csv += "k" + std::to_string(i) + "," + std::to_string(i) + "\n";
  return csv;
}

// Records a dBASE file holds by its size: (size - header length) / record length.
int64_t DbfRecordsBySize(const std::string& path) {
  const TByteVec b = tb::ReadFile(path);
  if (b.size() < 12) return -1;
  // Both lengths are 16-bit little-endian numbers. The division drops a single end-of-file byte:
  // with a header of 193, records of 40 and a size of 314, 121 / 40 gives 3. A file too short for
  // these fields, or a record length of 0, gives -1, which matches no real count.
  const int64_t header = b[8] | (b[9] << 8), length = b[10] | (b[11] << 8);
  return length > 0 ? (static_cast<int64_t>(b.size()) - header) / length : -1;
}

// Kills per test, used for dBASE and Paradox alike. Each one costs a copy, a run of the tool and a
// full read of the table.
constexpr int kKills = 12;

// dbfread reads after every kill the three old records or all of them and the new
// ones; the header's count is the count of records in the file.
TEST_F(EditOracle, DBaseAppendKilledAtAnyMomentLeavesTheOldOrTheWholeNewTable) {
  const std::string python = tooltest::PythonWith("dbf dbfread");
  if (python.empty()) GTEST_SKIP() << "python3 with dbf and dbfread is not installed";
  const std::string made = dir.PathOf("made.dbf");
  Python(python, "dbf_edit_oracle.py", {"make", made});
  const std::string rows = ManyDbfRows(4000);
  const std::string csv = dir.Write("rows.csv", TByteVec(rows.begin(), rows.end()));
  // The text before and the text after a completed append are the two results allowed after a
  // kill. They have to differ, or the check in the loop would prove nothing.
  const std::string before = Python(python, "dbf_edit_oracle.py", {"read", made});
  const std::chrono::microseconds whole = AppendDuration(dir, made, csv);
  const std::string after = Python(python, "dbf_edit_oracle.py", {"read", dir.PathOf("timed-made.dbf")});
  ASSERT_NE(before, after);
  // The fixed seed gives the same sequence of random numbers in each run, though the delays still
  // scale with the measured time.
  std::mt19937 random(24);
  for (int k = 0; k < kKills; ++k) {
    const std::string table = dir.PathOf("t.dbf");
    std::filesystem::copy_file(made, table, std::filesystem::copy_options::overwrite_existing);
    // Delays run from 0 to 5/4 of a whole append: if that takes 20000 microseconds, they lie
    // between 0 and 25000. Some kills can thus come after the tool has finished, when the new
    // table must be complete. The + 1 includes the upper end and avoids a division by zero.
    AppendKilledAfter(table, csv,
                      std::chrono::microseconds(random() % (whole.count() * 5 / 4 + 1)));
    const std::string read = Python(python, "dbf_edit_oracle.py", {"read", table});
    ASSERT_TRUE(read == before || read == after) << "kill " << k << ": " << read.substr(0, 200);
    const size_t stored = read.find("\"stored\": ");
    ASSERT_NE(stored, std::string::npos);
    // The number starts 10 characters on, behind the quoted key, the colon and the space. It is
    // compared with the count worked out from the file size, which does not depend on the header's
    // own count.
    EXPECT_EQ(std::atoll(read.c_str() + stored + 10), DbfRecordsBySize(table)) << "kill " << k;
  }
  // A copy left by a killed run is cleared by the next append.
  const std::string table = dir.PathOf("t.dbf");
  // Appends to the table the last kill left behind, whichever of the two states it is in. The scan
  // then covers the whole directory, so a copy left by an earlier kill counts as well.
  ASSERT_EQ(RunTool(dir, {"append", table, "--from", csv}).exitCode, 0);
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(e.path().filename().string().find(".vexa-new"), std::string::npos) << e.path();
}

// ---- Paradox: pxlib writes and reads ---------------------------------------------------------

#ifdef VEXA_HAVE_PXLIB

struct TPxDoc {
  // Owned by this struct, which closes and deletes the document when the scope ends, including the
  // early returns made by ASSERT macros.
  pxdoc_t* px = PX_new();
  ~TPxDoc() {
    PX_close(px);
    PX_delete(px);
  }
};

// One column as pxlib describes it; size is the number of bytes it takes in a record.
struct TPxColumn {
  const char* name;
  char type;
  int size;
};
const TPxColumn kPxColumns[] = {
    {"Name", pxfAlpha, 10}, {"S", pxfShort, 2},   {"L", pxfLong, 4}, {"N", pxfNumber, 8},
    {"D", pxfDate, 4},      {"B", pxfLogical, 1}, {"T", pxfTime, 4}, {"TS", pxfTimestamp, 8}};
// The sum of the sizes above: 10 + 2 + 4 + 8 + 4 + 1 + 4 + 8. A change to kPxColumns must be
// carried over to this number and to the offsets written out in MakePxTable.
constexpr int kPxRecordSize = 41;
// Added to a stored date before conversion: 731640 becomes Julian day 2453065, which is
// 2004-02-29.
constexpr long kSdnOfDay0 = 1721425;  // pxlib counts dates from the Julian day 1721425

// Three records written by pxlib: "rec0".."rec2".
void MakePxTable(const std::string& path) {
  TPxDoc doc;
  pxdoc_t* px = doc.px;
  const int n = static_cast<int>(std::size(kPxColumns));
  // The field list and the names come from the document's own allocator and are not freed here,
  // because the document keeps them after PX_create_file.
  auto* fields = static_cast<pxfield_t*>(px->malloc(px, n * sizeof(pxfield_t), "fields"));
  for (int i = 0; i < n; ++i) {
    // Room for a name of 7 characters and its end mark; a longer column name needs a larger size
    // here, as strcpy does not check.
    fields[i].px_fname = static_cast<char*>(px->malloc(px, 8, "name"));
    std::strcpy(fields[i].px_fname, kPxColumns[i].name);
    fields[i].px_ftype = kPxColumns[i].type;
    fields[i].px_flen = kPxColumns[i].size;
    fields[i].px_fdc = 0;
  }
  ASSERT_GE(PX_create_file(px, fields, n, path.c_str(), pxfFileTypNonIndexDB), 0);
  for (int r = 0; r < 3; ++r) {
    char record[kPxRecordSize] = {};
    char name[16];
    std::snprintf(name, sizeof name, "rec%d", r);
    char* p = record;
    // Each offset is the sum of the sizes of the columns before it, so N starts at 10 + 2 + 4 =
    // 16. Time is in milliseconds since midnight, 37800250 being 10:30:00.250, and the timestamp
    // is the day number times 86400000 plus milliseconds.
    PX_put_data_alpha(px, p, 10, name);
    PX_put_data_short(px, p + 10, 2, static_cast<short>(r - 5));
    PX_put_data_long(px, p + 12, 4, 70000 * r);
    PX_put_data_double(px, p + 16, 8, 2.5 * r);
    PX_put_data_long(px, p + 24, 4, 731640 + r);
    PX_put_data_byte(px, p + 28, 1, static_cast<char>(r % 2));
    PX_put_data_long(px, p + 29, 4, 37800250);
    PX_put_data_double(px, p + 33, 8, 731640.0 * 86400000 + 1000 * r);
    ASSERT_GE(PX_put_record(px, record), 0);
  }
}

// Turns one cell into text for comparison. A getter result of 0 or less becomes "-", so a blank
// and a failed read look alike here. Dates are written as year-month-day, while times and
// timestamps stay raw numbers of milliseconds.
std::string PxCell(pxdoc_t* px, const TPxColumn& c, char* data) {
  char* text = nullptr;
  long l = 0;
  double d = 0;
  short s = 0;
  char b = 0;
  switch (c.type) {
    case pxfAlpha:
      if (PX_get_data_alpha(px, data, c.size, &text) <= 0 || !text) return "-";
      {
        // pxlib allocates the text, so it is copied first and then released through the same
        // document.
        std::string v(text);
        px->free(px, text);
        return v;
      }
    case pxfShort:
      return PX_get_data_short(px, data, c.size, &s) > 0 ? std::to_string(s) : "-";
    case pxfNumber:
    case pxfTimestamp:
      if (PX_get_data_double(px, data, c.size, &d) <= 0) return "-";
      {
        char buf[64];
        // Seventeen significant digits tell any two doubles apart, and a timestamp of 14 digits is
        // printed without an exponent.
        std::snprintf(buf, sizeof buf, "%.17g", d);
        return buf;
      }
    case pxfLogical:
      return PX_get_data_byte(px, data, c.size, &b) > 0 ? (b ? "true" : "false") : "-";
    case pxfDate: {
      // The smallest 32-bit value counts as blank, for the reason given in the default case.
      if (PX_get_data_long(px, data, c.size, &l) <= 0 || l == INT32_MIN) return "-";
      int y, m, day;
      PX_SdnToGregorian(l + kSdnOfDay0, &y, &m, &day);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
      return buf;
    }
    default:  // long, time: pxlib tests a blank long over 8 bytes, so -2^31 is blank too
      return PX_get_data_long(px, data, c.size, &l) > 0 && l != INT32_MIN ? std::to_string(l) : "-";
  }
}

// Every record pxlib reads, as "value|value|..." ("-" for blank), after the record count.
std::vector<std::string> ReadPxTable(const std::string& path) {
  TPxDoc doc;
  std::vector<std::string> rows;
  // An error comes back as a single line of text, which equals no expected table and shows up in
  // the failure message.
  if (PX_open_file(doc.px, path.c_str()) < 0) return {"pxlib cannot open the table"};
  rows.push_back("records: " + std::to_string(PX_get_num_records(doc.px)));
  // Sized for the layout of kPxColumns, so this function must not be given a table with other
  // columns.
  char record[kPxRecordSize];
  for (int r = 0; r < PX_get_num_records(doc.px); ++r) {
    if (!PX_get_record(doc.px, r, record)) return {"pxlib cannot read record " + std::to_string(r)};
    std::string row;
    int at = 0;
    for (const TPxColumn& c : kPxColumns) {
      row += (at ? "|" : "") + PxCell(doc.px, c, record + at);
      at += c.size;
    }
    rows.push_back(row);
  }
  return rows;
}

// The records of MakePxTable as PxCell prints them. For r = 1 that is S = 1 - 5 = -4, L = 70000, N
// = 2.5, the day after 2004-02-29, and a timestamp 1000 milliseconds later than that of rec0.
const char* const kRec0 = "rec0|-5|0|0|2004-02-29|false|37800250|63213696000000";
const char* const kRec1 = "rec1|-4|70000|2.5|2004-03-01|true|37800250|63213696001000";
const char* const kRec2 = "rec2|-3|140000|5|2004-03-02|false|37800250|63213696002000";

// Puts the count in front, as ReadPxTable does; it is taken before the insertion, so two rows give
// "records: 2".
std::vector<std::string> Rows(std::vector<std::string> rows) {
  rows.insert(rows.begin(), "records: " + std::to_string(rows.size()));
  return rows;
}

// Row i is "n<i>,<i>,,true": D is empty and S, N, T and TS are not in the CSV at all, so these
// five read back as "-".
std::string ManyPxRows(int n) {
  std::string csv = "Name,L,D,B\n";
  for (int i = 0; i < n; ++i) csv += "n" + std::to_string(i) + "," + std::to_string(i) + ",,true\n";
  return csv;
}

TEST_F(EditOracle, ParadoxTablesMadeByPxlibReadBackByPxlib) {
  const std::string appendCsv =
      "Name,S,L,N,D,B,T,TS\n"
      "şir,7,-70000,-0.125,2004-02-29,true,00:00:00.001,2004-02-29T10:30:00.250\n"
      ",,,,,,,\n";
  // pxlib returns the bytes as stored, and in the table's single-byte encoding the first letter is
  // 0xBA. The timestamp is 63213696000000 for the day plus 37800250 for 10:30:00.250.
  const std::string appended = "\xBAir|7|-70000|-0.125|2004-02-29|true|1|63213733800250";
  // Unlike in dBASE, a deleted record is gone and later ones move up. In the last case rec1 is
  // left as record 1 and the appended rows become 2 and 3, so "set 3" changes the blank row. The
  // string of the second case is split after \xFE because the "a" that follows would otherwise be
  // read as another hex digit.
  const std::vector<std::pair<TSteps, std::vector<std::string>>> cases = {
      {{{"append", "@T", "--from", "@C"}},
       Rows({kRec0, kRec1, kRec2, appended, "-|-|-|-|-|-|-|-"})},
      {{{"set", "@T", "2", "Name=ţară", "N=", "B=false", "D=2000-01-01"}},
       Rows({kRec0,
             "\xFE"
             "ar\xE3|-4|70000|-|2000-01-01|false|37800250|63213696001000",
             kRec2})},
      {{{"delete", "@T", "1"}}, Rows({kRec1, kRec2})},
      {{{"delete", "@T", "3"},
        {"delete", "@T", "1"},
        {"append", "@T", "--from", "@C"},
        {"set", "@T", "3", "S=-32767"}},
       Rows({kRec1, "\xBAir|7|-70000|-0.125|2004-02-29|true|1|63213733800250",
             "-|-32767|-|-|-|-|-|-"})},
  };
  for (const auto& [steps, want] : cases) {
    const std::string table = dir.PathOf("t.db");
    std::filesystem::remove(table);
    MakePxTable(table);
    if (!RunSteps(steps, table, appendCsv)) continue;
    EXPECT_EQ(ReadPxTable(table), want) << steps[0][0];
  }
}

TEST_F(EditOracle, ParadoxAppendAcrossManyBlocksReadBackByPxlib) {
  const std::string table = dir.PathOf("t.db");
  MakePxTable(table);
  ASSERT_TRUE(
      RunSteps({{"append", "@T", "--from", "@C"}, {"delete", "@T", "2"}}, table, ManyPxRows(300)));
  const std::vector<std::string> got = ReadPxTable(table);
  // The count line and 3 + 300 - 1 records. With rec1 deleted, rec0 and rec2 stand at 1 and 2, so
  // appended row i is at 3 + i.
  ASSERT_EQ(got.size(), 303u);
  EXPECT_EQ(got[0], "records: 302");
  EXPECT_EQ(got[1], kRec0);
  EXPECT_EQ(got[2], kRec2);
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(got[3 + i], "n" + std::to_string(i) + "|-|" + std::to_string(i) + "|-|-|true|-|-");
}

TEST_F(EditOracle, ParadoxOfLargeBlocksAndOfVersion3AppendedReadBackByPxlib) {
  struct TKind {
    uint8_t version, blockKiB;
  };
  for (const TKind k : {TKind{0x0C, 16}, TKind{0x0C, 32}, TKind{0x03, 1}}) {
    SCOPED_TRACE(testing::Message() << "version " << int{k.version} << ", " << int{k.blockKiB}
                                    << " KiB blocks");
    // The table is built without records, so the append has to fill it from nothing.
    tb::TPxBuilder b(k.version, k.blockKiB);
    for (const TPxColumn& c : kPxColumns)
      b.Field(c.name, static_cast<uint8_t>(c.type), static_cast<uint8_t>(c.size));
    const std::string table = dir.Write("big.db", b.Build());
    ASSERT_TRUE(RunSteps({{"append", "@T", "--from", "@C"}, {"delete", "@T", "2"}}, table,
                         ManyPxRows(1000)));  // three blocks of 32 KiB
    const std::vector<std::string> got = ReadPxTable(table);
    // The count line and 999 records. Record 2 was n1, so n0 is at index 1 and from index 2 on the
    // index equals the row number again.
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_EQ(got[0], "records: 999");
    EXPECT_EQ(got[1], "n0|-|0|-|-|true|-|-");
    for (int i = 2; i < 1000; ++i)
      ASSERT_EQ(got[i], "n" + std::to_string(i) + "|-|" + std::to_string(i) + "|-|-|true|-|-");
  }
}

// The memo column of every record of a Paradox table as pxlib reads it with its .MB.
std::vector<std::string> PxlibMemos(const std::string& path, const std::string& mbPath) {
  TPxDoc doc;
  std::vector<std::string> memos;
  // An empty result makes the caller's check for at least two memos fail.
  if (PX_open_file(doc.px, path.c_str()) < 0) return memos;
  // Declared after doc, so it is destroyed first, while the document it uses still exists.
  pxblob::TPxBlobFile mb(doc.px, mbPath);
  pxfield_t* fields = PX_get_fields(doc.px);
  const int count = PX_get_num_fields(doc.px);
  int size = 0;
  for (int i = 0; i < count; ++i) size += fields[i].px_flen;
  // The length comes from the table's own field list, since this function is not tied to
  // kPxColumns as ReadPxTable is.
  std::vector<char> record(size + 8);
  for (int r = 0; r < PX_get_num_records(doc.px); ++r) {
    if (!PX_get_record(doc.px, r, record.data())) break;
    char* p = record.data();
    for (int i = 0; i < count; ++i) {
      if (pxblob::IsBlobType(fields[i].px_ftype)) {
        std::string bytes;
        const int got = pxblob::ReadMemo(doc.px, fields[i], p, &bytes);
        // Blank and unreadable memos get an entry too, which keeps an index in the result tied to
        // its record when the table has one memo column.
        memos.push_back(got > 0 ? bytes : got == 0 ? "(blank)" : "(error)");
      }
      p += fields[i].px_flen;
    }
  }
  return memos;
}

TEST_F(EditOracle, ParadoxMemosWrittenBySetReadBackByPxlib) {
  const std::string source = kInterop + "/paradox/fields_memo";
  if (!std::filesystem::exists(source + ".mb")) GTEST_SKIP() << "the interop folder is absent";
  // The three files get the same new stem, so the memo file and the index still go with the table.
  for (const char* ext : {".db", ".mb", ".px"})
    std::filesystem::copy_file(source + ext, dir.PathOf(std::string("m") + ext));
  const std::string table = dir.PathOf("m.db");
  const auto before = PxlibMemos(table, dir.PathOf("m.mb"));
  ASSERT_GE(before.size(), 2u);
  const std::string longText = std::string(5000, 'L') + "\nend";
  ASSERT_TRUE(RunSteps({{"set", "@T", "1", "MEMO=short"},
                        {"set", "@T", "2", "MEMO=" + longText}},
                       table, ""));
  auto after = PxlibMemos(table, dir.PathOf("m.mb"));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0], "short");
  EXPECT_EQ(after[1], longText);
  // The other memos share the .mb file with the two rewritten ones and must come through
  // unchanged.
  for (size_t i = 2; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
  ASSERT_TRUE(RunSteps({{"set", "@T", "2", "MEMO="}}, table, ""));
  EXPECT_EQ(PxlibMemos(table, dir.PathOf("m.mb"))[1], "(blank)");
}

// pxlib reads after every kill the three old records or all of them and the new
// ones, and finds the header's count equal to the records its blocks hold.
TEST_F(EditOracle, ParadoxAppendKilledAtAnyMomentLeavesTheOldOrTheWholeNewTable) {
  const std::string made = dir.PathOf("made.db");
  MakePxTable(made);
  const std::string rows = ManyPxRows(4000);
  const std::string csv = dir.Write("rows.csv", TByteVec(rows.begin(), rows.end()));
  const std::vector<std::string> before = ReadPxTable(made);
  const std::chrono::microseconds whole = AppendDuration(dir, made, csv);
  const std::vector<std::string> after = ReadPxTable(dir.PathOf("timed-made.db"));
  // The count line, the 3 old records and the 4000 new ones.
  ASSERT_EQ(after.size(), 4004u);
  std::mt19937 random(24);
  for (int k = 0; k < kKills; ++k) {
    const std::string table = dir.PathOf("t.db");
    std::filesystem::copy_file(made, table, std::filesystem::copy_options::overwrite_existing);
    AppendKilledAfter(table, csv,
                      std::chrono::microseconds(random() % (whole.count() * 5 / 4 + 1)));
    ::testing::internal::CaptureStderr();
    const std::vector<std::string> read = ReadPxTable(table);
    // Ends the capture before the assertions, so a failing one cannot leave stderr redirected. A
    // table whose records read correctly still fails if pxlib printed a complaint about it.
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings, "") << "kill " << k;
    ASSERT_TRUE(read == before || read == after) << "kill " << k << ": " << read.front();
  }
}

TEST_F(EditOracle, KeyedParadoxInteropTableIsRefused) {
  const std::string source = kInterop + "/paradox/db_CUSTOMER.DB";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "the interop folder is absent";
  const std::string table = dir.PathOf("CUSTOMER.DB");
  // Copies the table without its index file, so the refusal must come from what the table itself
  // says.
  std::filesystem::copy_file(source, table);
  const TByteVec before = tb::ReadFile(table);
  const TRun r = RunTool(dir, {"delete", table, "1"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err,
            "vexa-table delete: the table has a primary index that deleting would put out of "
            "step; nothing deleted\n");
  // Compares whole files, so even a changed header byte would count as an edit.
  EXPECT_EQ(tb::ReadFile(table), before);
}

#endif  // VEXA_HAVE_PXLIB

// ---- SQLite export against the JSON dump -----------------------------------------------------

TEST_F(EditOracle, SqliteExportEqualsTheJsonDump) {
  const std::string python = tooltest::PythonWith("sqlite3 json");
  if (python.empty()) GTEST_SKIP() << "python3 with sqlite3 is not installed";
  std::vector<std::string> tables;
  for (const char* name : {"dbase_03.dbf", "dbase_03_cyrillic.dbf", "dbase_83.dbf", "dbase_8b.dbf"})
    tables.push_back(kInterop + "/dbase/" + name);
  for (const char* name : {"db_CUSTOMER.DB", "db_ROMAN8.db", "fields_bcd.db", "fields_bytes.db",
                           "fields_date4.db", "fields_logical.db", "fields_long.db",
                           "fields_time.db", "fields_timestamp.db", "joins_paradox-ascii.db"})
    tables.push_back(kInterop + "/paradox/" + name);
  // The first file stands for the whole folder. Without it the list is emptied, and a build with
  // pxlib still checks the table made below.
  if (!std::filesystem::exists(tables[0])) tables.clear();
#ifdef VEXA_HAVE_PXLIB
  MakePxTable(dir.PathOf("made.db"));
  tables.push_back(dir.PathOf("made.db"));
#endif
  const std::string db = dir.PathOf("all.sqlite");
  for (size_t i = 0; i < tables.size(); ++i) {
    // A name of its own for each export, as they all go into the same database file.
    const std::string name = "t" + std::to_string(i);
    const TRun json = RunTool(dir, {"dump", tables[i], "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << tables[i] << ": " << json.err;
    const std::string dump = dir.Write("dump.json", TByteVec(json.out.begin(), json.out.end()));
    const TRun r =
        RunTool(dir, {"dump", tables[i], "--format", "sqlite", "--out", db, "--table", name});
    ASSERT_EQ(r.exitCode, 0) << tables[i] << ": " << r.err;
    int exitCode = -1;
    // The script compares the exported table with the JSON dump of the same source and reports
    // through its exit code.
    const std::string report = Python(python, "sqlite_oracle.py", {db, name, dump}, &exitCode);
    EXPECT_EQ(exitCode, 0) << tables[i] << ":\n" << report;
  }
  // Every table stays in the one database, each added in its turn.
  const std::string names = Python(python, "sqlite_oracle.py", {"--tables", db});
  std::string want;
  // The names are expected in the order of the exports, not sorted as text, which would put t10
  // before t2.
  for (size_t i = 0; i < tables.size(); ++i) want += "t" + std::to_string(i) + "\n";
  EXPECT_EQ(names, want);
}

}  // namespace
