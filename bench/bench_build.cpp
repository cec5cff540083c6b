// Building a dictionary-sized Paradox table with its primary index:
// 1,000,000 records of the EN->RO layout (31 + 70 bytes), goal under 2 seconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/pdx_writer.h"

namespace {

// Each iteration builds the whole table and its index in a scratch folder, timed by the library
// and by a steady clock of its own. The clock's reading goes through a global to main, which
// prints it against the goal.
constexpr int kEntries = 1000000;
constexpr double kGoalSeconds = 2.0;

// The process id in the name keeps two runs at once out of each other's files.
std::string ScratchDir() {
  auto dir =
      std::filesystem::temp_directory_path() / ("vexa_bench_build_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Builds the table; returns the writer's result.
TResult BuildTable(const std::string& dir, int entries) {
  TPdxTableDef def;
  def.TableName = "er.dat";
  def.Fields = {{"ENGLEZA", pxtAlpha, 31}, {"ROMANA", pxtAlpha, 70}};
  TPdxTableWriter w;
  TResult r = w.Create(dir + "/er.dat", dir + "/er.dx", def);
  std::vector<uint8_t> record(w.RecordSize());
  for (int i = 0; r == tblOk && i < entries; ++i) {
    std::memset(record.data(), 0, record.size());
    // Padding to seven digits makes text order match number order (word0000009 before
    // word0000010), so the keys ascend with i.
    std::snprintf(reinterpret_cast<char*>(record.data()), 31, "word%07d", i);
    std::snprintf(reinterpret_cast<char*>(record.data()) + 31, 70, "a traduce %d; a doua traducere",
                  i);
    r = w.Add(record.data());
  }
  // The loop stops at the first refusal, so Finish runs only after Create and every Add succeeded.
  return r == tblOk ? w.Finish() : r;
}

double g_lastSeconds = 0;

void BM_BuildMillionEntries(benchmark::State& state) {
  const std::string dir = ScratchDir();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    TResult r = BuildTable(dir, kEntries);
    // Overwritten on each pass, so main reports the last build, not a mean.
    g_lastSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r != tblOk) state.SkipWithError("the writer refused");
  }
  // Without UseRealTime the library divides a rate by CPU time: waits for the disk count in main's
  // seconds but not here.
  state.counters["entries/s"] = benchmark::Counter(
      static_cast<double>(kEntries) * state.iterations(), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BuildMillionEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("build 1M entries + index: %.2f s (goal < %.1f s): %s\n", g_lastSeconds, kGoalSeconds,
              g_lastSeconds < kGoalSeconds ? "met" : "MISSED");
  return 0;
}
