// Prefix search on a 1,000,000-headword dictionary table (RO->EN layout,
// 32 + 75 bytes, 4 KiB blocks) with its side index:
//   BM_LocateIndexed       TALPTable::Locate through the index
//   BM_LocateFoldedFallback Locate of a text without diacritics that no headword begins
//                          with exactly: the exact search, then the folded side index and
//                          the table again (the window's rule)
//   BM_LocateScan          Locate without the index, keys near the start
//   BM_LowerBoundInMemory  std::lower_bound over the same keys in memory (the limit)
//   BM_SqlitePrefixQuery   SQLite, indexed column, prepared
//                          SELECT w FROM words WHERE w >= ?1 ORDER BY w LIMIT 1
// After the run it prints Locate/SQLite, Locate/in-memory and folded/exact. Goal: Locate at
// 0.3 of SQLite's time or less and within 3x of the in-memory search.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "dataset/alp_table.h"
#include "dataset/fold.h"
#include "dataset/lookup_rule.h"
#include "engine/pdx_writer.h"
#include "dictionary/fold_index.h"

#if __has_include(<sqlite3.h>)
#include <sqlite3.h>
#define VEXA_HAVE_SQLITE 1
#endif

namespace {

constexpr int kEntries = 1000000;
constexpr int kKeyCount = 4096;
constexpr int kScanWindow = 2000;  // scan keys come from the first headwords

struct TFixture {
  std::string Dir;
  std::vector<std::string> Words;     // sorted headwords
  std::vector<std::string> Keys;      // prefixes of random headwords
  std::vector<std::string> ScanKeys;  // prefixes of headwords near the start
  std::vector<std::string> FoldKeys;  // folded prefixes of headwords with ş or ţ
  bool Ready = false;
};

std::string Headword(int i) {
  // Spread over letters so prefixes are word-like: "ab0000123" ...
  // A second letter s or t is the Windows-1250 ş or ţ: no headword begins with "as".
  char text[32];
  std::snprintf(text, sizeof text, "%c%c%07d", 'a' + (i / 40000) % 26, 'a' + (i / 1600) % 25, i);
  if (text[1] == 's') text[1] = '\xBA';
  if (text[1] == 't') text[1] = '\xFE';
  return text;
}

bool BuildTable(TFixture& f) {
  TPdxTableDef def;
  def.TableName = "re.dat";
  def.Fields = {{"ROMANA", pxtAlpha, 32}, {"ENGLEZA", pxtAlpha, 75}};
  TPdxTableWriter w;
  if (w.Create(f.Dir + "/re.dat", f.Dir + "/re.dx", def) != tblOk) return false;
  std::vector<uint8_t> record(w.RecordSize());
  for (const std::string& word : f.Words) {
    std::memset(record.data(), 0, record.size());
    std::memcpy(record.data(), word.data(), word.size());
    std::snprintf(reinterpret_cast<char*>(record.data()) + 32, 75, "translation of %s",
                  word.c_str());
    if (w.Add(record.data()) != tblOk) return false;
  }
  if (w.Finish() != tblOk) return false;
  return WriteFoldedIndex(f.Dir + "/re.dat", f.Dir + "/re-fold.dat", f.Dir + "/re-fold.dx", 0) ==
         tblOk;
}

TFixture& Fixture() {
  static TFixture f = [] {
    TFixture x;
    x.Dir = (std::filesystem::temp_directory_path() /
             ("vexa_bench_locate_" + std::to_string(::getpid())))
                .string();
    std::filesystem::create_directories(x.Dir);
    for (int i = 0; i < kEntries; ++i) x.Words.push_back(Headword(i));
    std::sort(x.Words.begin(), x.Words.end());
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> any(0, kEntries - 1), near(0, kScanWindow - 1), len(3, 8);
    for (int i = 0; i < kKeyCount; ++i) {
      x.Keys.push_back(
          x.Words[static_cast<size_t>(any(rng))].substr(0, static_cast<size_t>(len(rng))));
      x.ScanKeys.push_back(x.Words[static_cast<size_t>(near(rng))].substr(0, 9));
    }
    std::vector<std::string> folded;
    for (const std::string& w : x.Words)
      if (FoldText(w) != w) folded.push_back(FoldText(w));
    std::uniform_int_distribution<size_t> anyFolded(0, folded.size() - 1);
    for (int i = 0; i < kKeyCount; ++i)
      x.FoldKeys.push_back(folded[anyFolded(rng)].substr(0, static_cast<size_t>(len(rng))));
    x.Ready = BuildTable(x);
    return x;
  }();
  return f;
}

struct TCleanup {
  ~TCleanup() {
    std::error_code ec;
    if (!Fixture().Dir.empty()) std::filesystem::remove_all(Fixture().Dir, ec);
  }
};

// Opens re.dat the way the window does: its folder current, bare table name.
bool OpenTable(TALPTable& t, bool withIndex) {
  std::filesystem::current_path(Fixture().Dir);
  t.SetTableName("re.dat");
  t.SetReadOnly(true);
  t.Open();
  if (!withIndex) t.Handle()->Index.Forgo();
  return true;
}

void RunLocate(benchmark::State& state, bool withIndex, const std::vector<std::string>& keys,
               bool folded = false) {
  TFixture& f = Fixture();
  if (!f.Ready) {
    state.SkipWithError("could not build the table");
    return;
  }
  TALPTable t;
  OpenTable(t, withIndex);
  const std::span<const TLookupStep> steps =
      std::span<const TLookupStep>(kLookupStepsWithoutForms).first(folded ? 2 : 1);
  size_t i = 0, found = 0;
  for (auto _ : state) {
    found += LocateByRule(t, keys[i], steps).has_value();
    i = (i + 1) % keys.size();
  }
  if (found != static_cast<size_t>(state.iterations())) state.SkipWithError("a key was not found");
}

void BM_LocateIndexed(benchmark::State& state) { RunLocate(state, true, Fixture().Keys); }
void BM_LocateScan(benchmark::State& state) { RunLocate(state, false, Fixture().ScanKeys); }
void BM_LocateFoldedFallback(benchmark::State& state) {
  RunLocate(state, true, Fixture().FoldKeys, true);
}

void BM_LowerBoundInMemory(benchmark::State& state) {
  TFixture& f = Fixture();
  size_t i = 0;
  for (auto _ : state) {
    auto it = std::lower_bound(f.Words.begin(), f.Words.end(), f.Keys[i]);
    benchmark::DoNotOptimize(it);
    i = (i + 1) % f.Keys.size();
  }
}

#ifdef VEXA_HAVE_SQLITE
void BM_SqlitePrefixQuery(benchmark::State& state) {
  TFixture& f = Fixture();
  const std::string path = f.Dir + "/words.sqlite";
  sqlite3* db = nullptr;
  std::filesystem::remove(path);
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("sqlite3_open failed");
    return;
  }
  sqlite3_exec(db,
               "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
               "CREATE TABLE words(w TEXT, t TEXT); BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO words VALUES(?1, ?2)", -1, &ins, nullptr);
  for (const std::string& w : f.Words) {
    std::string t = "translation of " + w;
    sqlite3_bind_text(ins, 1, w.data(), static_cast<int>(w.size()), SQLITE_STATIC);
    sqlite3_bind_text(ins, 2, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT; CREATE INDEX words_w ON words(w);", nullptr, nullptr, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT w, t FROM words WHERE w >= ?1 ORDER BY w LIMIT 1", -1, &q,
                     nullptr);
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const std::string& key = f.Keys[i];
    sqlite3_bind_text(q, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (sqlite3_step(q) == SQLITE_ROW) {
      auto* w = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      found += std::strncmp(w, key.data(), key.size()) == 0;
    }
    sqlite3_reset(q);
    i = (i + 1) % f.Keys.size();
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  if (found != static_cast<size_t>(state.iterations())) state.SkipWithError("a key was not found");
}
BENCHMARK(BM_SqlitePrefixQuery);
#endif

BENCHMARK(BM_LocateIndexed);
BENCHMARK(BM_LocateFoldedFallback);
BENCHMARK(BM_LocateScan);
BENCHMARK(BM_LowerBoundInMemory);

// Prints a / b on wall time (the goal's measure) and on CPU time (steadier on a busy machine).
void PrintRatio(const TRatioReporter& r, const char* what, const char* a, const char* b,
                double goal) {
  auto ia = r.Ns.find(a), ib = r.Ns.find(b);
  if (ia == r.Ns.end() || ib == r.Ns.end() || ib->second.Real <= 0 || ib->second.Cpu <= 0) {
    std::printf("%-22s n/a (%s or %s did not run)\n", what, a, b);
    return;
  }
  const double real = ia->second.Real / ib->second.Real, cpu = ia->second.Cpu / ib->second.Cpu;
  std::printf("%-22s %.2fx wall, %.2fx CPU  (goal <= %.1fx: %s)\n", what, real, cpu, goal,
              real <= goal ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TCleanup cleanup;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const auto& [name, t] : reporter.Ns)
    std::printf("%-22s %9.0f ns wall, %9.0f ns CPU per search\n", name.c_str(), t.Real, t.Cpu);
  PrintRatio(reporter, "Locate / SQLite", "BM_LocateIndexed", "BM_SqlitePrefixQuery", 0.3);
  PrintRatio(reporter, "Locate / in-memory", "BM_LocateIndexed", "BM_LowerBoundInMemory", 3);
  // Three walks (exact miss, folded index, table) against one.
  PrintRatio(reporter, "Folded / exact Locate", "BM_LocateFoldedFallback", "BM_LocateIndexed", 4);
  benchmark::Shutdown();
  return 0;
}
