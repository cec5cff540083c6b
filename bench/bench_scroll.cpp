// Dragging the grid's scroll-bar thumb: setting RecNo on a dictionary table
// (RO->EN layout, 32 + 75 bytes, 4 KiB blocks) of 10,000 and 1,000,000
// headwords, with a window of 30 rows as the grid keeps it:
//   BM_RecNoToMiddle/N   from the first record to record N/2
//   BM_RecNoToEnd/N      from the first record to record N
//   BM_RecNoAfterOpen/N  open the table and go to the middle (the record-number
//                        map of the table is built here, once per open)
// After the run it prints 1M/10k for each move (goal <= 3) and the 1M times
// (goal <= 5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "dataset/alp_table.h"
#include "engine/pdx_writer.h"
#include "platform/db/data_source.h"

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 1000000;
constexpr int kRows = 30;

std::string Folder() {
  static const std::string dir =
      (std::filesystem::temp_directory_path() / ("vexa_bench_scroll_" + std::to_string(::getpid())))
          .string();
  return dir;
}

std::string TableName(int entries) { return "t" + std::to_string(entries) + ".dat"; }

// Writes the table of n headwords once per run; false when it cannot.
bool Table(int entries) {
  static std::map<int, bool> built;
  auto it = built.find(entries);
  if (it != built.end()) return it->second;
  std::filesystem::create_directories(Folder());
  TPdxTableDef def;
  def.TableName = TableName(entries);
  def.Fields = {{"ROMANA", pxtAlpha, 32}, {"ENGLEZA", pxtAlpha, 75}};
  TPdxTableWriter w;
  bool ok = w.Create(Folder() + "/" + def.TableName, std::string(), def) == tblOk;
  std::vector<uint8_t> record(w.RecordSize());
  for (int i = 0; ok && i < entries; ++i) {
    std::memset(record.data(), 0, record.size());
    std::snprintf(reinterpret_cast<char*>(record.data()), 32, "w%08d", i);
    std::snprintf(reinterpret_cast<char*>(record.data()) + 32, 75, "translation %d", i);
    ok = w.Add(record.data()) == tblOk;
  }
  ok = ok && w.Finish() == tblOk;
  return built[entries] = ok;
}

// The table open with a grid-sized window of rows.
struct TView {
  TALPTable Table;
  TDataSource Source;
  TDataLink Link;
  explicit TView(int entries) {
    Link.SetDataSource(&Source);
    Source.SetDataSet(&Table);
    Table.SetDatabaseName(Folder());
    Table.SetTableName(TableName(entries));
    Table.SetReadOnly(true);
    Table.Open();
    Link.SetBufferCount(kRows);
  }
};

void RunMove(benchmark::State& state, int target) {
  const int entries = static_cast<int>(state.range(0));
  if (!Table(entries)) {
    state.SkipWithError("could not build the table");
    return;
  }
  TView view(entries);
  const int recNo = target == 0 ? entries / 2 : entries;
  view.Table.SetRecNo(recNo);  // the numbering is known from the first move on
  for (auto _ : state) {
    view.Table.First();
    view.Table.SetRecNo(recNo);
  }
  if (view.Table.RecNo() != recNo) state.SkipWithError("did not reach the record");
}

void BM_RecNoToMiddle(benchmark::State& state) { RunMove(state, 0); }
void BM_RecNoToEnd(benchmark::State& state) { RunMove(state, 1); }

void BM_RecNoAfterOpen(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  if (!Table(entries)) {
    state.SkipWithError("could not build the table");
    return;
  }
  for (auto _ : state) {
    TView view(entries);
    view.Table.SetRecNo(entries / 2);
    benchmark::DoNotOptimize(view.Table.RecNo());
  }
}

BENCHMARK(BM_RecNoToMiddle)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecNoToEnd)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecNoAfterOpen)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void PrintMove(const TRatioReporter& r, const char* move) {
  const std::string small = std::string(move) + "/" + std::to_string(kSmall);
  const std::string large = std::string(move) + "/" + std::to_string(kLarge);
  auto is = r.Ns.find(small), il = r.Ns.find(large);
  if (is == r.Ns.end() || il == r.Ns.end() || is->second.Cpu <= 0) {
    std::printf("%-18s n/a (did not run)\n", move);
    return;
  }
  const double ratio = il->second.Cpu / is->second.Cpu;
  const double ms = il->second.Real / 1e6;
  std::printf("%-18s 1M/10k %.2fx CPU (goal <= 3: %s); 1M %.3f ms wall (goal <= 5: %s)\n", move,
              ratio, ratio <= 3 ? "met" : "NOT met", ms, ms <= 5 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintMove(reporter, "BM_RecNoToMiddle");
  PrintMove(reporter, "BM_RecNoToEnd");
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  benchmark::Shutdown();
  return 0;
}
