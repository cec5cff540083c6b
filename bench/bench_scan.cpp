// Scanning a dBASE table of 1 000 000 records: the engine's TblNextBlockValues
// (every field of a block's live records decoded at once, as `vexa-table dump`
// reads), TblNextValues (a record at once), and TblNext + TblGetField field by field,
// against reading the same file with plain read() calls of the engine's block
// size. Prints the throughput ratio (at least a fifth of the raw read speed;
// goal: half of it or better).
// Then the same rows as CSV on stdout (sent to /dev/null), each a process of its
// own: `vexa-table dump` of the table (the vexa-table beside this program)
// against `sqlite3 -csv` of a SQLite table holding the same values. Prints
// dump/sqlite3 on wall time and on the processes' CPU time (goal: 0.5 or less).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/dbf_file.h"
#include "bench/process_run.h"
#include "engine/tbl.h"

namespace {

constexpr int kRecords = 1000000;

struct TColumn {
  const char* name;
  char type;
  uint8_t width, decimals;
};
constexpr TColumn kColumns[] = {
    {"NAME", 'C', 20, 0}, {"QTY", 'N', 6, 0}, {"PRICE", 'N', 10, 2},
    {"BORN", 'D', 8, 0},  {"OK", 'L', 1, 0},  {"CODE", 'N', 11, 0},
};

int RecordSize() {
  int n = 1;
  for (const auto& c : kColumns) n += c.width;
  return n;
}

void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}

// One stored record with values that vary by i.
std::string Record(int i) {
  char buf[128];
  std::snprintf(buf, sizeof buf, " %-20.20s%6d%10.2f%04d%02d%02d%c%11d",
                ("name" + std::to_string(i)).c_str(), i % 30000, i * 0.25, 1950 + i % 70,
                1 + i % 12, 1 + i % 28, i % 2 ? 'T' : 'F', i * 7);
  return std::string(buf, RecordSize());
}

// Writes the table once per run; returns its path.
std::string BuildTable() {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vexa-bench-scan-" + std::to_string(::getpid()) + ".dbf"))
                               .string();
  const size_t columns = std::size(kColumns);
  const uint16_t headerLength = static_cast<uint16_t>(32 + 32 * columns + 1);
  std::string head(headerLength, '\0');
  head[0] = 3;
  head[1] = 126, head[2] = 12, head[3] = 15;
  const uint32_t count = kRecords;
  std::memcpy(&head[4], &count, 4);
  Put16(head, 8, headerLength);
  Put16(head, 10, static_cast<uint16_t>(RecordSize()));
  for (size_t i = 0; i < columns; ++i) {
    char* d = &head[32 + 32 * i];
    std::memcpy(d, kColumns[i].name, std::strlen(kColumns[i].name));
    d[11] = kColumns[i].type;
    d[16] = static_cast<char>(kColumns[i].width);
    d[17] = static_cast<char>(kColumns[i].decimals);
  }
  head[headerLength - 1] = 0x0D;
  WriteDbfFile(path, head, kRecords, Record);
  return path;
}

const std::string& TablePath() {
  static const std::string path = BuildTable();
  return path;
}

int64_t FileSize() { return static_cast<int64_t>(std::filesystem::file_size(TablePath())); }

// Opens the table and runs scanOnce(handle, &records, &checksum) once an iteration,
// each pass from the first record; counts the bytes and records scanned.
template <typename TScanOnce>
void RunScan(benchmark::State& state, TScanOnce scanOnce) {
  THandlePtr h;
  if (TblOpen(TablePath(), true, false, h) != tblOk) {
    state.SkipWithError("cannot open the table");
    return;
  }
  int64_t records = 0, checksum = 0;
  for (auto _ : state) {
    TblFirst(h.get());
    scanOnce(h.get(), &records, &checksum);
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * FileSize());
  state.counters["records"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  TblClose(h);
}

void BM_ScanTblNextGetField(benchmark::State& state) {
  std::vector<uint8_t> image, value(64);
  RunScan(state, [&](TTableHandle* h, int64_t* records, int64_t* checksum) {
    image.resize(h->DataSize);
    while (TblNext(h, image.data(), nullptr) == tblOk) {
      for (uint16_t f = 1; f <= h->FieldCount; ++f) {
        uint8_t blank;
        TblGetField(h, f, image.data(), value.data(), &blank);
        *checksum += value[0];
      }
      ++*records;
    }
  });
}

// The same scan as a caller reading whole records does it: TblNextValues decodes
// every field of each record in one call.
void BM_ScanNextValues(benchmark::State& state) {
  TRecordValues values;
  RunScan(state, [&](TTableHandle* h, int64_t* records, int64_t* checksum) {
    while (TblNextValues(h, &values, nullptr) == tblOk) {
      for (uint16_t f = 1; f <= h->FieldCount; ++f) *checksum += values.Value(f)[0];
      ++*records;
    }
  });
}

// The scan `vexa-table dump` makes: TblNextBlockValues decodes every field of a
// block's live records in one call, where they lie in the block held.
void BM_ScanBlockValues(benchmark::State& state) {
  TBlockValues values;
  RunScan(state, [&](TTableHandle* h, int64_t* records, int64_t* checksum) {
    while (TblNextBlockValues(h, &values) == tblOk) {
      for (size_t row = 0; row < values.Count; ++row)
        for (uint16_t f = 1; f <= h->FieldCount; ++f) *checksum += values.Value(row, f)[0];
      *records += static_cast<int64_t>(values.Count);
    }
  });
}

void BM_RawRead(benchmark::State& state) {
  const size_t blockSize = 32768 / RecordSize() * RecordSize();  // the engine's block
  std::vector<char> block(blockSize);
  int64_t checksum = 0;
  for (auto _ : state) {
    const int fd = ::open(TablePath().c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0) checksum += block[n - 1];
    ::close(fd);
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * FileSize());
}

// The same file read one stored record per read() call, as a naive reader would.
void BM_RawReadPerRecord(benchmark::State& state) {
  std::vector<char> record(static_cast<size_t>(RecordSize()));
  int64_t checksum = 0;
  for (auto _ : state) {
    const int fd = ::open(TablePath().c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, record.data(), record.size())) > 0) checksum += record[n - 1];
    ::close(fd);
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * FileSize());
}

// ---- The same rows as CSV, a process each --------------------------------------

// The table's rows in a SQLite table t: text, integers, a real, the date as ISO text.
std::string BuildSqlite() {
  const std::string path = TablePath() + ".sqlite";
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return {};
  sqlite3_exec(db,
               "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
               "CREATE TABLE t(NAME TEXT, QTY INTEGER, PRICE REAL, BORN TEXT, OK INTEGER,"
               " CODE INTEGER); BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2, ?3, ?4, ?5, ?6)", -1, &ins, nullptr);
  for (int i = 0; i < kRecords; ++i) {
    const std::string name = "name" + std::to_string(i);
    char born[16];
    std::snprintf(born, sizeof born, "%04d-%02d-%02d", 1950 + i % 70, 1 + i % 12, 1 + i % 28);
    sqlite3_bind_text(ins, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(ins, 2, i % 30000);
    sqlite3_bind_double(ins, 3, i * 0.25);
    sqlite3_bind_text(ins, 4, born, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(ins, 5, i % 2);
    sqlite3_bind_int64(ins, 6, int64_t{i} * 7);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return path;
}

const std::string& SqlitePath() {
  static const std::string path = BuildSqlite();
  return path;
}

void BM_DumpCsvVexaTable(benchmark::State& state) {
  RunCommand(state, {BesideMe("vexa-table"), "dump", TablePath()});
}

void BM_DumpCsvSqlite3(benchmark::State& state) {
  if (SqlitePath().empty()) {
    state.SkipWithError("could not build the SQLite table");
    return;
  }
  RunCommand(state, {"sqlite3", "-csv", SqlitePath(), "SELECT * FROM t"});
}

BENCHMARK(BM_DumpCsvVexaTable)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DumpCsvSqlite3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK(BM_ScanTblNextGetField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanNextValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBlockValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadPerRecord)->Unit(benchmark::kMillisecond);

// Console output as usual, and the time per iteration of each benchmark kept.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      real[r.run_name.function_name] = r.GetAdjustedRealTime();
      cpu[r.run_name.function_name] = r.GetAdjustedCPUTime();
      if (auto it = r.counters.find("cpu_ms"); it != r.counters.end())
        childCpu[r.run_name.function_name] = it->second.value;
    }
  }
  std::map<std::string, double> real, cpu, childCpu;
};

// Prints raw time / scan time: the scan's speed as a share of the raw read's.
// The goal is the block-at-once scan's; the record-at-once and field-by-field
// ones are shown beside it.
void PrintRatio(const char* what, std::map<std::string, double>& times, const char* raw) {
  const double scan = times["BM_ScanBlockValues"], record = times["BM_ScanNextValues"];
  const double fields = times["BM_ScanTblNextGetField"];
  const double base = times[raw];
  const auto share = [base](double t) { return t > 0 ? base / t : 0.0; };
  if (scan > 0 && base > 0)
    std::printf(
        "scan/raw read speed ratio, %s: %.3f (at least 0.2, goal 0.5: %s; scan %.1f ms, %s %.1f ms;"
        " record at once %.3f, field by field %.3f)\n",
        what, base / scan, base / scan >= 0.5 ? "met" : "NOT met", scan, raw, base, share(record),
        share(fields));
}

// Prints vexa-table dump / sqlite3 -csv of the same rows.
void PrintDumpRatio(const char* what, std::map<std::string, double>& ms) {
  const double dump = ms["BM_DumpCsvVexaTable"], peer = ms["BM_DumpCsvSqlite3"];
  if (dump > 0 && peer > 0)
    std::printf("dump to CSV / sqlite3 -csv, %s: %.2f (goal at most 0.5: %s; %.0f ms, %.0f ms)\n",
                what, dump / peer, dump / peer <= 0.5 ? "met" : "NOT met", dump, peer);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Wall-clock time is shown as measured; CPU time is steadier on a shared machine.
  PrintRatio("block-sized reads, real time", reporter.real, "BM_RawRead");
  PrintRatio("block-sized reads, CPU time", reporter.cpu, "BM_RawRead");
  PrintRatio("one read per record, real time", reporter.real, "BM_RawReadPerRecord");
  PrintRatio("one read per record, CPU time", reporter.cpu, "BM_RawReadPerRecord");
  PrintDumpRatio("wall time", reporter.real);
  PrintDumpRatio("processes' CPU time", reporter.childCpu);
  std::filesystem::remove(TablePath());
  std::filesystem::remove(TablePath() + ".sqlite");
  benchmark::Shutdown();
  return 0;
}
