// `vexa-table dump` of a 1,000,000-headword RO->EN table with whole articles
// (bench/article_table.h: every record has one, every 16th a long one that lies in
// the memo file) against `sqlite3` printing the same rows of a SQLite table holding
// the same values, each a process of its own, output to /dev/null:
//   csv     dump                          sqlite3 -csv, the article as hex(ARTICOL)
//   json    dump --format json            sqlite3 -json, the article as hex(ARTICOL)
//   sqlite  dump --format sqlite --out    sqlite3 copying the table into a new database
// After the run it prints dump / sqlite3 on wall time and on the processes' CPU time.
// Goal: 0.5 or less for each form.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/article_table.h"
#include "bench/process_run.h"

namespace {

constexpr int kEntries = 1000000;
constexpr double kGoal = 0.5;

// The table's rows as a SQLite table t(ROMANA, ENGLEZA, ARTICOL BLOB).
bool WriteSqlite(const std::string& path, const std::vector<std::string>& words) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_exec(db,
               "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
               "CREATE TABLE t(ROMANA TEXT, ENGLEZA TEXT, ARTICOL BLOB); BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2, ?3)", -1, &ins, nullptr);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string headword = WordUtf8(words[i]);
    const std::string translation = "translation of " + headword;
    const std::string article = ArticleOf(words[i], LongArticle(i));
    sqlite3_bind_text(ins, 1, headword.data(), static_cast<int>(headword.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, translation.data(), static_cast<int>(translation.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_blob(ins, 3, article.data(), static_cast<int>(article.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  return sqlite3_close(db) == SQLITE_OK;
}

struct TFixture {
  std::string Dir;
  bool Ready = false;
  std::string Table() const { return Dir + "/re.dat"; }
  std::string Sqlite() const { return Dir + "/re.sqlite"; }
  std::string Out() const { return Dir + "/out.sqlite"; }
};

const TFixture& Fixture() {
  static const TFixture f = [] {
    TFixture made;
    char tmpl[] = "/tmp/vexa-bench-dump-articles-XXXXXX";
    if (!mkdtemp(tmpl)) return made;
    made.Dir = tmpl;
    const std::vector<std::string> words = SortedHeadwords(kEntries);
    // The articles as they are: the same bytes the SQLite table holds, the same hex printed.
    made.Ready = WriteArticleTable(made.Dir + "/re", words, /*packed=*/false) &&
                 WriteSqlite(made.Sqlite(), words);
    return made;
  }();
  return f;
}

struct TCleanup {
  ~TCleanup() {
    if (!Fixture().Dir.empty()) std::filesystem::remove_all(Fixture().Dir);
  }
};

// Times the command per iteration (wall) and keeps its CPU time in the "cpu_ms"
// counter; the SQLite database it writes is removed before each run, untimed.
void RunCommand(benchmark::State& state, const std::vector<std::string>& argv) {
  if (!Fixture().Ready) {
    state.SkipWithError("could not write the tables");
    return;
  }
  double cpu = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(Fixture().Out());
    state.ResumeTiming();
    const TProcessRun one = RunQuiet(argv);
    if (!one.Ok) {
      state.SkipWithError(("failed: " + argv[0] + " " + argv[1]).c_str());
      return;
    }
    cpu += one.CpuSeconds;
    ++runs;
  }
  state.counters["cpu_ms"] = runs ? cpu * 1000 / static_cast<double>(runs) : 0;
}

const char* const kForms[] = {"csv", "json", "sqlite"};

void BM_Dump(benchmark::State& state) {
  const std::string form = kForms[state.range(0)];
  std::vector<std::string> argv = {BesideMe("vexa-table"), "dump", Fixture().Table(), "--format",
                                   form};
  if (form == "sqlite") argv.insert(argv.end(), {"--out", Fixture().Out()});
  RunCommand(state, argv);
}

void BM_Sqlite3(benchmark::State& state) {
  const std::string form = kForms[state.range(0)];
  const std::string select = "SELECT ROMANA, ENGLEZA, hex(ARTICOL) AS ARTICOL FROM t";
  if (form == "sqlite")
    RunCommand(state,
               {"sqlite3", Fixture().Sqlite(),
                "ATTACH '" + Fixture().Out() + "' AS o; CREATE TABLE o.t AS SELECT * FROM t"});
  else RunCommand(state, {"sqlite3", "-" + form, Fixture().Sqlite(), select});
}

BENCHMARK(BM_Dump)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Sqlite3)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

class TReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      real[r.benchmark_name()] = r.GetAdjustedRealTime();
      if (auto it = r.counters.find("cpu_ms"); it != r.counters.end())
        childCpu[r.benchmark_name()] = it->second.value;
    }
  }
  std::map<std::string, double> real, childCpu;
};

void PrintRatios(const char* what, std::map<std::string, double>& ms) {
  for (int i = 0; i < 3; ++i) {
    const std::string n = "/" + std::to_string(i) + "/iterations:3/real_time";
    const double dump = ms["BM_Dump" + n], peer = ms["BM_Sqlite3" + n];
    if (dump > 0 && peer > 0)
      std::printf(
          "dump of articles as %s / sqlite3, %s: %.2f (goal at most %.1f: %s; %.0f ms, %.0f ms)\n",
          kForms[i], what, dump / peer, kGoal, dump / peer <= kGoal ? "met" : "NOT met", dump,
          peer);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TCleanup cleanup;
  TReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios("wall time", reporter.real);
  PrintRatios("processes' CPU time", reporter.childCpu);
  benchmark::Shutdown();
  return 0;
}
