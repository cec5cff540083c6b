// Full-text search over FreeDict deu-eng (Debian's dict-freedict-deu-eng, 383k articles),
// measured against SQLite FTS5 in the same run:
//  - a query (vexa-table search's path: TTableSearch::Find, 20 hits ranked and
//    snipped, the articles read from the table's memo file) against SQLite FTS5 answering
//    the same words over the same articles (a table holding them: MATCH, ORDER BY rank,
//    LIMIT 20, snippet()); goal: at most 1x;
//  - the size of the search index mkdict writes against FTS5's contentless index of the
//    same headwords and articles, built with FTS5's defaults and merged ('optimize');
//    goal: at most 1x;
//  - mkdict's time with the search index against mkdict --no-search-index (each its own
//    process, the vexa-table beside this program); goal: at most 1.5x.
// Skipped when the dictionary is not installed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/process_run.h"
#include "bench/ratio_reporter.h"
#include "dataset/alp_table.h"
#include "dictionary/search_index.h"
#include "dictionary/table_search.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = "/usr/share/dictd/freedict-deu-eng.index";
constexpr const char* kNeeds = "needs /usr/share/dictd/freedict-deu-eng.index (dict-freedict-deu-eng)";
const std::vector<std::vector<std::string>> kQueries = {
    {"Schmetterling"}, {"house"}, {"schnell", "laufen"}, {"to", "run"}};

fs::path Scratch() {
  static const fs::path dir =
      fs::temp_directory_path() / ("vexa_bench_search_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> Mkdict(const fs::path& out, bool searchIndex) {
  std::vector<std::string> argv = {BesideMe("vexa-table"), "mkdict", "--en-ro", kSource,
                                   "--out", out.string()};
  if (!searchIndex) argv.push_back("--no-search-index");
  return argv;
}

// The tables with their search index, built once.
const fs::path& Tables() {
  static const fs::path dir = [] {
    const fs::path out = Scratch() / "tables";
    return RunQuiet(Mkdict(out, true)).Ok ? out : fs::path();
  }();
  return dir;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

using TDb = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// An FTS5 table of every record's headword and article at path: contentless or holding
// them; FTS5's defaults, one transaction, merged.
bool BuildPeer(const fs::path& path, bool contentless) {
  fs::remove(path);
  sqlite3* raw = nullptr;
  if (sqlite3_open(path.c_str(), &raw) != SQLITE_OK) return false;
  TDb db(raw, sqlite3_close);
  const std::string create = std::string("CREATE VIRTUAL TABLE peer USING fts5(headword, text") +
                             (contentless ? ", content=''" : "") +
                             ", tokenize='unicode61 remove_diacritics 2')";
  if (!Exec(raw, "BEGIN") || !Exec(raw, create.c_str())) return false;
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(raw, "INSERT INTO peer(rowid, headword, text) VALUES(?, ?, ?)", -1, &insert,
                     nullptr);
  TALPTable table;
  table.SetTableName((Tables() / "er.dat").string());
  table.SetReadOnly(true);
  table.Open();
  std::string headword, text;
  for (table.First(); !table.Eof(); table.Next()) {
    if (!RecordSearchText(table, "windows-1250", &headword, &text)) return false;
    sqlite3_bind_int(insert, 1, table.RecNo());
    sqlite3_bind_text(insert, 2, headword.data(), int(headword.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, text.data(), int(text.size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) return false;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  return Exec(raw, "INSERT INTO peer(peer) VALUES('optimize'); COMMIT");
}

double g_ourSize = 0, g_peerSize = 0;

void BM_IndexSizes(benchmark::State& state) {
  if (Tables().empty()) return state.SkipWithError(kNeeds);
  const fs::path peer = Scratch() / "contentless.db";
  for (auto _ : state)
    if (!BuildPeer(peer, true)) return state.SkipWithError("the peer index was not built");
  g_ourSize = double(fs::file_size(Tables() / "er.fts"));
  g_peerSize = double(fs::file_size(peer));
  state.counters["ours_MiB"] = g_ourSize / 1048576;
  state.counters["fts5_MiB"] = g_peerSize / 1048576;
}
BENCHMARK(BM_IndexSizes)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SearchOurs(benchmark::State& state) {
  if (Tables().empty()) return state.SkipWithError(kNeeds);
  TALPTable table;
  table.SetTableName((Tables() / "er.dat").string());
  table.SetReadOnly(true);
  table.Open();
  TTableSearch search;
  std::string note, error;
  if (!search.Open(table, "windows-1250", &note, &error) || search.Scanned())
    return state.SkipWithError("the search index was not opened");
  const std::vector<std::string>& words = kQueries[size_t(state.range(0))];
  std::vector<TTableSearchResult> results;
  for (auto _ : state)
    if (!search.Find(words, 20, "", "", &results, &error)) return state.SkipWithError(error.c_str());
  state.counters["hits"] = double(results.size());
}
BENCHMARK(BM_SearchOurs)->DenseRange(0, int(kQueries.size()) - 1)->Unit(benchmark::kMillisecond);

void BM_SearchFts5(benchmark::State& state) {
  const fs::path path = Scratch() / "content.db";
  static const bool built = !Tables().empty() && BuildPeer(path, false);
  if (!built) return state.SkipWithError("the peer was not built");
  sqlite3* raw = nullptr;
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  TDb db(raw, sqlite3_close);
  std::string match;
  for (const std::string& w : kQueries[size_t(state.range(0))]) match += "\"" + w + "\" ";
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(raw, "SELECT rowid, snippet(peer, 1, '', '', '…', 12) FROM peer "
                          "WHERE peer MATCH ? ORDER BY rank LIMIT 20", -1, &query, nullptr);
  int hits = 0;
  for (auto _ : state) {
    sqlite3_bind_text(query, 1, match.data(), int(match.size()), SQLITE_STATIC);
    for (hits = 0; sqlite3_step(query) == SQLITE_ROW; ++hits) benchmark::DoNotOptimize(sqlite3_column_text(query, 1));
    sqlite3_reset(query);
  }
  sqlite3_finalize(query);
  state.counters["hits"] = hits;
}
BENCHMARK(BM_SearchFts5)->DenseRange(0, int(kQueries.size()) - 1)->Unit(benchmark::kMillisecond);

void BM_Mkdict(benchmark::State& state) {
  if (!fs::exists(kSource)) return state.SkipWithError(kNeeds);
  RunCommand(state, Mkdict(Scratch() / ("build" + std::to_string(state.range(0))), state.range(0) != 0));
}
// 1: with the search index; 0: without. Wall time, the processes alternating.
BENCHMARK(BM_Mkdict)->Arg(1)->Arg(0)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(Scratch());
  for (size_t q = 0; q < kQueries.size(); ++q) {
    const std::string n = "/" + std::to_string(q);
    const auto ours = reporter.Ns.find("BM_SearchOurs" + n), peer = reporter.Ns.find("BM_SearchFts5" + n);
    if (ours == reporter.Ns.end() || peer == reporter.Ns.end()) continue;
    std::string words;
    for (const std::string& w : kQueries[q]) words += (words.empty() ? "" : " ") + w;
    const double ratio = ours->second.Real / peer->second.Real;
    std::printf("search \"%s\" on FreeDict deu-eng: %.2f ms, SQLite FTS5 %.2f ms, ratio %.2f (goal <= 1): %s\n",
                words.c_str(), ours->second.Real / 1e6, peer->second.Real / 1e6, ratio, Verdict(ratio <= 1));
  }
  if (g_peerSize > 0) {
    const double ratio = g_ourSize / g_peerSize;
    std::printf("search index of FreeDict deu-eng: %.1f MiB, FTS5 contentless %.1f MiB, ratio %.2f (goal <= 1): %s\n",
                g_ourSize / 1048576, g_peerSize / 1048576, ratio, Verdict(ratio <= 1));
  }
  const auto with = reporter.Ns.find("BM_Mkdict/1/iterations:2/real_time"),
             without = reporter.Ns.find("BM_Mkdict/0/iterations:2/real_time");
  if (with != reporter.Ns.end() && without != reporter.Ns.end()) {
    const double ratio = with->second.Real / without->second.Real;
    std::printf("mkdict FreeDict deu-eng with the search index %.2f s, without %.2f s, ratio %.2f (goal <= 1.5): %s\n",
                with->second.Real / 1e9, without->second.Real / 1e9, ratio, Verdict(ratio <= 1.5));
  }
  return 0;
}
