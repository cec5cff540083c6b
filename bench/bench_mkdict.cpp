// vexa-table mkdict at scale, measured against peers in the same run:
//  - 1M TSV lines, against SQLite importing the same file into a table with
//    both columns indexed (goal: mkdict at most 1x SQLite's time);
//  - peak memory of that build against the source's size (goal: at most 2x);
//  - the same 1M entries as a StarDict dictionary, against the TSV build
//    (goal: at most 1.5x).
// mkdict runs as its own process (the vexa-table beside this program), so its
// time and peak memory are the program's own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kLines = 1000000;

struct TRun {
  double Seconds = 0;
  double PeakMiB = 0;
  bool Ok = false;
};

fs::path Scratch() {
  static const fs::path dir =
      fs::temp_directory_path() / ("vexa_bench_mkdict_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

std::string Tool() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "vexa-table").string();
}

// Headword and translation of line i: English-like words, Romanian text with diacritics.
void Line(int i, std::string* head, std::string* text) {
  static const char* kWords[] = {"house", "water", "light", "stone", "river", "table", "green"};
  static const char* kTexts[] = {"casă", "apă", "lumină", "piatră", "râu", "masă", "verde"};
  const unsigned h = static_cast<unsigned>(i) * 2654435761u;
  *head = std::string(kWords[h % 7]) + std::to_string(h % 9000000);
  *text = std::string(kTexts[(h >> 8) % 7]) + " " + std::to_string(i % 1000) + " " +
          kTexts[(h >> 16) % 7];
}

void MakeTsv(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::string h, t;
  for (int i = 0; i < kLines; ++i) {
    Line(i, &h, &t);
    out << h << '\t' << t << '\n';
  }
}

void PutBE32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
}

// The same entries as StarDict 2.4.2 (sametypesequence=m), words in StarDict order.
void MakeStarDict(const fs::path& base) {
  std::vector<std::pair<std::string, std::string>> entries(kLines);
  for (int i = 0; i < kLines; ++i) Line(i, &entries[i].first, &entries[i].second);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string idx, dict;
  for (const auto& [h, t] : entries) {
    idx += h;
    idx.push_back('\0');
    PutBE32(idx, static_cast<uint32_t>(dict.size()));
    PutBE32(idx, static_cast<uint32_t>(t.size()));
    dict += t;
  }
  std::ofstream(base.string() + ".idx", std::ios::binary) << idx;
  std::ofstream(base.string() + ".dict", std::ios::binary) << dict;
  std::ofstream(base.string() + ".ifo", std::ios::binary)
      << "StarDict's dict ifo file\nversion=2.4.2\nwordcount=" << kLines
      << "\nidxfilesize=" << idx.size() << "\nbookname=bench\nsametypesequence=m\n";
}

TRun RunMkdict(const std::string& source) {
  const auto start = std::chrono::steady_clock::now();
  const std::string out = (Scratch() / "out").string();
  pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(Tool().c_str(), "vexa-table", "mkdict", "--en-ro", source.c_str(), "--out", out.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  TRun r;
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// SQLite: the TSV read line by line into a two-column table in one
// transaction, then an index on each column.
double SqliteImport(const fs::path& tsv) {
  const auto start = std::chrono::steady_clock::now();
  const std::string db = (Scratch() / "peer.db").string();
  fs::remove(db);
  sqlite3* h = nullptr;
  sqlite3_open(db.c_str(), &h);
  sqlite3_exec(h, "CREATE TABLE d(h TEXT, t TEXT); BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(h, "INSERT INTO d VALUES(?, ?)", -1, &insert, nullptr);
  std::ifstream in(tsv, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    sqlite3_bind_text(insert, 1, line.data(), static_cast<int>(tab), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, line.data() + tab + 1, static_cast<int>(line.size() - tab - 1),
                      SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(h, "COMMIT; CREATE INDEX dh ON d(h); CREATE INDEX dt ON d(t)", nullptr, nullptr,
               nullptr);
  sqlite3_close(h);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TRun g_tsv, g_stardict;
double g_sqlite = 0, g_sourceMiB = 0;

void BM_MkdictTsvMillionLines(benchmark::State& state) {
  const fs::path tsv = Scratch() / "source.tsv";
  if (!fs::exists(tsv)) MakeTsv(tsv);
  g_sourceMiB = static_cast<double>(fs::file_size(tsv)) / (1024.0 * 1024.0);
  for (auto _ : state) {
    g_tsv = RunMkdict(tsv.string());
    if (!g_tsv.Ok) state.SkipWithError("mkdict failed");
    state.SetIterationTime(g_tsv.Seconds);
  }
  state.counters["peak MiB"] = g_tsv.PeakMiB;
  state.counters["source MiB"] = g_sourceMiB;
}
BENCHMARK(BM_MkdictTsvMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_SqliteImportMillionLines(benchmark::State& state) {
  const fs::path tsv = Scratch() / "source.tsv";
  if (!fs::exists(tsv)) MakeTsv(tsv);
  for (auto _ : state) {
    g_sqlite = SqliteImport(tsv);
    state.SetIterationTime(g_sqlite);
  }
}
BENCHMARK(BM_SqliteImportMillionLines)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

void BM_MkdictStarDictMillionEntries(benchmark::State& state) {
  const fs::path base = Scratch() / "source";
  if (!fs::exists(base.string() + ".ifo")) MakeStarDict(base);
  for (auto _ : state) {
    g_stardict = RunMkdict(base.string() + ".ifo");
    if (!g_stardict.Ok) state.SkipWithError("mkdict failed");
    state.SetIterationTime(g_stardict.Seconds);
  }
  state.counters["peak MiB"] = g_stardict.PeakMiB;
}
BENCHMARK(BM_MkdictStarDictMillionEntries)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Scratch());
  if (g_sqlite > 0 && g_tsv.Ok) {
    const double time = g_tsv.Seconds / g_sqlite, memory = g_tsv.PeakMiB / g_sourceMiB;
    std::printf(
        "mkdict 1M TSV lines: %.2f s, SQLite import + 2 indexes: %.2f s, ratio %.2f "
        "(goal <= 1): %s\n",
        g_tsv.Seconds, g_sqlite, time, Verdict(time <= 1.0));
    std::printf("mkdict peak memory %.0f MiB for a %.0f MiB source, ratio %.2f (goal <= 2): %s\n",
                g_tsv.PeakMiB, g_sourceMiB, memory, Verdict(memory <= 2.0));
  }
  if (g_tsv.Ok && g_stardict.Ok) {
    const double ratio = g_stardict.Seconds / g_tsv.Seconds;
    std::printf("mkdict 1M StarDict entries: %.2f s, ratio to TSV %.2f (goal <= 1.5): %s\n",
                g_stardict.Seconds, ratio, Verdict(ratio <= 1.5));
  }
  return 0;
}
