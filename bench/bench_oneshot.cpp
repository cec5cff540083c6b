// One lookup as a command of its own, the way a script or another program asks: a
// 1,000,000-headword RO->EN dictionary with whole articles (bench/article_table.h), and
// the same headwords and articles in a SQLite table with an index on the headword.
//   vexa-table locate DIR/re.dat KEY --article          (the vexa-table beside this program)
//   sqlite3 DB "SELECT article FROM words WHERE headword >= 'KEY' ORDER BY headword LIMIT 1"
// Each key is looked up once by both, one process each, the pairs run alternately (the
// order swapped from one pair to the next) after a warm-up of both. Prints the median of
// the pairs' wall-time ratios locate/sqlite3 (goal: at most 1), and of their CPU times.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/article_table.h"
#include "bench/process_run.h"

namespace {

constexpr int kEntries = 1000000;
constexpr int kPairs = 41;
constexpr double kGoal = 1.0;

// Three letters counting up, then the number: "aaa0000000", "aab0000001", ...
std::string Word(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%c%c%07d", 'a' + i / 676 % 26, 'a' + i / 26 % 26,
                'a' + i % 26, i);
  return text;
}

struct TFixture {
  std::string Dir;
  std::vector<std::string> Keys;  // prefixes of random headwords
  bool Ready = false;
};

bool WriteSqlite(const std::string& path, const std::vector<std::string>& words) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db,
                         "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                         "CREATE TABLE words(headword TEXT, translation TEXT, article TEXT);"
                         "BEGIN;",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO words VALUES(?1, ?2, ?3)", -1, &insert,
                                nullptr) == SQLITE_OK;
  for (size_t i = 0; ok && i < words.size(); ++i) {
    const std::string translation = "translation of " + words[i];
    const std::string article = ArticleOf(words[i], LongArticle(i));
    sqlite3_bind_text(insert, 1, words[i].data(), static_cast<int>(words[i].size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, translation.data(), static_cast<int>(translation.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, article.data(), static_cast<int>(article.size()), SQLITE_STATIC);
    ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT; CREATE INDEX words_headword ON words(headword);", nullptr,
                          nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

TFixture& Fixture() {
  static TFixture f = [] {
    TFixture made;
    made.Dir = (std::filesystem::temp_directory_path() /
                ("vexa_bench_oneshot_" + std::to_string(::getpid())))
                   .string();
    std::filesystem::create_directories(made.Dir);
    std::vector<std::string> words;
    for (int i = 0; i < kEntries; ++i) words.push_back(Word(i));
    std::sort(words.begin(), words.end());
    made.Ready = WriteArticleTable(made.Dir + "/re", words) &&
                 WriteSqlite(made.Dir + "/words.sqlite", words);
    std::mt19937 rng(5);
    std::uniform_int_distribution<size_t> any(0, words.size() - 1);
    for (int key = 0; key <= kPairs; ++key) made.Keys.push_back(words[any(rng)].substr(0, 8));
    return made;
  }();
  return f;
}

struct TPairs {
  std::vector<double> WallRatios, CpuRatios, VexaMs, SqliteMs;
};
TPairs gPairs;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Every pair: one key, both commands, in turns.
void BM_OneShotLocatePairs(benchmark::State& state) {
  TFixture& f = Fixture();
  if (!f.Ready) {
    state.SkipWithError("cannot build the tables");
    return;
  }
  const std::string vexa = BesideMe("vexa-table"), table = f.Dir + "/re.dat";
  const std::string db = f.Dir + "/words.sqlite";
  const auto vexaArgs = [&](const std::string& key) {
    return std::vector<std::string>{vexa, "locate", table, key, "--article"};
  };
  const auto sqliteArgs = [&](const std::string& key) {
    return std::vector<std::string>{
        "sqlite3", db,
        "SELECT article FROM words WHERE headword >= '" + key + "' ORDER BY headword LIMIT 1"};
  };
  for (auto _ : state) {
    gPairs = {};
    const std::string& warm = f.Keys[kPairs];
    if (!RunQuiet(vexaArgs(warm)).Ok || !RunQuiet(sqliteArgs(warm)).Ok) {
      state.SkipWithError("a command failed");
      return;
    }
    for (int pair = 0; pair < kPairs; ++pair) {
      const std::string& key = f.Keys[static_cast<size_t>(pair)];
      TProcessRun ours, peer;
      if (pair % 2 == 0) {
        ours = RunQuiet(vexaArgs(key));
        peer = RunQuiet(sqliteArgs(key));
      } else {
        peer = RunQuiet(sqliteArgs(key));
        ours = RunQuiet(vexaArgs(key));
      }
      if (!ours.Ok || !peer.Ok) {
        state.SkipWithError(("a command failed on " + key).c_str());
        return;
      }
      gPairs.WallRatios.push_back(ours.WallSeconds / peer.WallSeconds);
      if (peer.CpuSeconds > 0) gPairs.CpuRatios.push_back(ours.CpuSeconds / peer.CpuSeconds);
      gPairs.VexaMs.push_back(ours.WallSeconds * 1e3);
      gPairs.SqliteMs.push_back(peer.WallSeconds * 1e3);
    }
  }
  state.counters["pairs"] = kPairs;
}
BENCHMARK(BM_OneShotLocatePairs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (!gPairs.WallRatios.empty()) {
    const double ratio = Median(gPairs.WallRatios);
    std::printf(
        "one-shot locate --article / sqlite3 prefix query, wall time: %.2fx (goal <= %.0fx: %s;"
        " medians %.1f ms, %.1f ms; CPU %.2fx; %zu pairs)\n",
        ratio, kGoal, ratio <= kGoal ? "met" : "NOT met", Median(gPairs.VexaMs),
        Median(gPairs.SqliteMs), Median(gPairs.CpuRatios), gPairs.WallRatios.size());
  }
  std::filesystem::remove_all(Fixture().Dir);
  benchmark::Shutdown();
  return 0;
}
