// Dumping a Visual FoxPro table of 1 000 000 records to CSV, each reader a process
// of its own with its output sent to /dev/null: `vexa-table dump` (the vexa-table
// beside this program) against dbfread (python3) and against `ogr2ogr -f CSV`
// (GDAL) of the same file. Prints dump/dbfread and dump/ogr2ogr on wall time and
// on the processes' CPU time (goal: 0.2 or less). A peer that is not installed is
// skipped. GDAL reads the Visual FoxPro binary kinds (I, Y, T, B) as raw bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/dbf_file.h"
#include "bench/process_run.h"
#include "bench/ratio_reporter.h"

namespace {

constexpr int kRecords = 1000000;

struct TColumn {
  const char* name;
  char type;
  uint8_t width, decimals, flags;  // flags 02: may be null
};
constexpr TColumn kColumns[] = {
    {"NAME", 'C', 20, 0, 2}, {"QTY", 'N', 6, 0, 0},  {"PRICE", 'Y', 8, 4, 0},
    {"BORN", 'D', 8, 0, 0},  {"OK", 'L', 1, 0, 0},   {"CODE", 'I', 4, 0, 0},
    {"WHEN", 'T', 8, 0, 0},  {"RATIO", 'B', 8, 0, 0}, {"_NullFlags", '0', 1, 0, 5},
};

int RecordSize() {
  int n = 1;
  for (const auto& c : kColumns) n += c.width;
  return n;
}

template <typename T>
void PutLE(std::string& s, size_t at, T v) {
  std::memcpy(&s[at], &v, sizeof v);  // the benchmark hosts are little-endian, as the engine's
}

// One stored record with values that vary by i; every tenth NAME is null.
std::string Record(int i) {
  std::string r(static_cast<size_t>(RecordSize()), ' ');
  char text[64];
  const bool null = i % 10 == 0;
  std::snprintf(text, sizeof text, "%-20.20s", null ? "" : ("name" + std::to_string(i)).c_str());
  std::memcpy(&r[1], text, 20);
  std::snprintf(text, sizeof text, "%6d", i % 30000);
  std::memcpy(&r[21], text, 6);
  PutLE<int64_t>(r, 27, int64_t{i} * 2500 + 1);
  std::snprintf(text, sizeof text, "%04d%02d%02d", 1950 + i % 70, 1 + i % 12, 1 + i % 28);
  std::memcpy(&r[35], text, 8);
  r[43] = i % 2 ? 'T' : 'F';
  PutLE<int32_t>(r, 44, i * 7);
  PutLE<uint32_t>(r, 48, 2440000u + static_cast<uint32_t>(i % 20000));
  PutLE<uint32_t>(r, 52, static_cast<uint32_t>(i % 86400) * 1000u);
  PutLE<double>(r, 56, i * 0.125);
  r[64] = static_cast<char>(null ? 1 : 0);
  return r;
}

// Writes the table once per run; returns its path.
std::string BuildTable() {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vexa-bench-foxpro-" + std::to_string(::getpid()) + ".dbf"))
                               .string();
  const size_t columns = std::size(kColumns);
  const uint16_t headerLength = static_cast<uint16_t>(32 + 32 * columns + 1 + 263);
  std::string head(headerLength, '\0');
  head[0] = 0x30;
  head[1] = 126, head[2] = 12, head[3] = 15;
  PutLE<uint32_t>(head, 4, kRecords);
  PutLE<uint16_t>(head, 8, headerLength);
  PutLE<uint16_t>(head, 10, static_cast<uint16_t>(RecordSize()));
  head[29] = 0x03;  // code page 1252
  uint32_t at = 1;
  for (size_t i = 0; i < columns; ++i) {
    char* d = &head[32 + 32 * i];
    std::memcpy(d, kColumns[i].name, std::strlen(kColumns[i].name));
    d[11] = kColumns[i].type;
    std::memcpy(d + 12, &at, 4);
    d[16] = static_cast<char>(kColumns[i].width);
    d[17] = static_cast<char>(kColumns[i].decimals);
    d[18] = static_cast<char>(kColumns[i].flags);
    at += kColumns[i].width;
  }
  head[32 + 32 * columns] = 0x0D;
  WriteDbfFile(path, head, kRecords, Record);
  return path;
}

const std::string& TablePath() {
  static const std::string path = BuildTable();
  return path;
}

// dbfread's reading of the table, written as CSV.
const char* const kDbfreadCsv =
    "import csv, sys, dbfread\n"
    "out = csv.writer(sys.stdout)\n"
    "table = dbfread.DBF(sys.argv[1], ignore_missing_memofile=True)  # B counts as a memo kind\n"
    "out.writerow(table.field_names)\n"
    "for record in table:\n"
    "    out.writerow(record.values())\n";

bool Installed(const std::string& check) {
  return std::system((check + " >/dev/null 2>&1").c_str()) == 0;
}

void BM_DumpVexaTable(benchmark::State& state) {
  RunCommand(state, {BesideMe("vexa-table"), "dump", TablePath()});
}

void BM_DumpDbfread(benchmark::State& state) {
  if (!Installed("/usr/bin/python3 -c 'import dbfread'")) {
    state.SkipWithError("python3-dbfread is not installed");
    return;
  }
  RunCommand(state, {"/usr/bin/python3", "-c", kDbfreadCsv, TablePath()});
}

void BM_DumpOgr2ogr(benchmark::State& state) {
  if (!Installed("ogr2ogr --version")) {
    state.SkipWithError("ogr2ogr (gdal-bin) is not installed");
    return;
  }
  RunCommand(state, {"ogr2ogr", "-f", "CSV", "/vsistdout/", TablePath()});
}

BENCHMARK(BM_DumpVexaTable)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DumpDbfread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DumpOgr2ogr)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The processes' CPU time of each benchmark, from its counter.
class TCpuReporter : public TRatioReporter {
 public:
  std::map<std::string, double> ChildCpu;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (auto it = r.counters.find("cpu_ms"); !r.error_occurred && it != r.counters.end())
        ChildCpu[r.benchmark_name()] = it->second.value;
    TRatioReporter::ReportRuns(runs);
  }
};

void PrintRatio(const char* peer, const char* what, double dump, double other) {
  if (dump > 0 && other > 0)
    std::printf("dump to CSV / %s, %s: %.3f (goal at most 0.2; %.0f ms, %.0f ms)\n", peer, what,
                dump / other, dump, other);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TCpuReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto wall = [&](const char* name) { return reporter.Ns[name].Real / 1e6; };
  const auto cpu = [&](const char* name) { return reporter.ChildCpu[name]; };
  const char* dump = "BM_DumpVexaTable/iterations:3/real_time";
  const char* dbfread = "BM_DumpDbfread/iterations:1/real_time";
  const char* ogr = "BM_DumpOgr2ogr/iterations:2/real_time";
  PrintRatio("dbfread", "wall time", wall(dump), wall(dbfread));
  PrintRatio("dbfread", "processes' CPU time", cpu(dump), cpu(dbfread));
  PrintRatio("ogr2ogr -f CSV", "wall time", wall(dump), wall(ogr));
  PrintRatio("ogr2ogr -f CSV", "processes' CPU time", cpu(dump), cpu(ogr));
  std::filesystem::remove(TablePath());
  benchmark::Shutdown();
  return 0;
}
