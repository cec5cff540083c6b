// vexa-table mkdict at scale, measured against peers in the same run. The
// entries have articles of 1 to 4 lines of 20 to 80 characters (Romanian text
// with diacritics):
//  - 1M entries as a StarDict dictionary (lines kept) and as TSV (one line
//    each, the lines joined by "; "), each against SQLite importing the same
//    rows (headword, short translation, article) into a table with both the
//    headword and the short translation indexed (goal: mkdict at most 1x
//    SQLite's time). mkdict builds both directions, the other one turned
//    around from the terms of the translations; SQLite importing those rows
//    too into a second table is printed beside (the same work), and the goal
//    stays the ratio to the one-table import;
//  - peak memory of each build against its source's size (goal: at most 2x);
//  - the StarDict build against the TSV build (goal: at most 1.5x);
//  - the same StarDict entries as HTML (numbers bold, notes italic, the first
//    term a cross-reference, lines ended by <br>), their formatting kept,
//    against the plain StarDict build (goal: at most 1.2x).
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
  double CpuSeconds = 0;  // user and system time: less swayed by a loaded machine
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

// A Romanian word or phrase of the pool of translation terms (200,000 of them).
std::string Term(unsigned n) {
  static const char* kSyllables[] = {"ca",  "să", "ţa",  "ră", "lu",   "mi", "nă", "pia", "tră",
                                     "râu", "ma", "ver", "de", "şcoa", "lă", "în", "alt", "fru",
                                     "mos", "me", "ge",  "pă", "du",   "re", "ţi", "ne",  "co"};
  n %= 200000;
  std::string term;
  for (int word = 0; word < 1 + static_cast<int>(n % 3 == 0); ++word) {
    if (word) term.push_back(' ');
    unsigned w = n / (word ? 7 : 1) + word * 7919;
    for (int k = 0; k < 2 + static_cast<int>(w % 3); ++k, w /= 27) term += kSyllables[w % 27];
  }
  return term;
}

// Headword and article lines of entry i: English-like words; 1 to 4 numbered
// Romanian lines of 20 to 80 characters with diacritics, each 1 to 3 terms
// of the pool, the rest of the line a note in brackets. terms, when given,
// receives the terms of the pool the lines hold (what mkdict turns around).
void Entry(int i, std::string* head, std::vector<std::string>* lines,
           std::vector<std::string>* terms = nullptr) {
  static const char* kWords[] = {"house", "water", "light", "stone", "river", "table", "green"};
  static const char* kNotes[] = {"fam.", "rar", "în sens figurat", "înv.", "tehn.", "pop."};
  unsigned h = static_cast<unsigned>(i) * 2654435761u;
  *head = std::string(kWords[h % 7]) + std::to_string(h % 9000000);
  lines->assign(1 + (h >> 4) % 4, std::string());
  if (terms) terms->clear();
  for (size_t n = 0; n < lines->size(); ++n) {
    std::string& line = (*lines)[n];
    line = std::to_string(n + 1) + ". ";
    h = h * 1664525u + 1013904223u;
    const size_t want = 20 + (h >> 8) % 61;
    for (unsigned t = 0; t < 1 + (h >> 20) % 3 && line.size() < want; ++t) {
      const std::string term = Term((h >> 4) + t * 104729u);
      line += (t ? ", " : "") + term;
      if (terms) terms->push_back(term);
    }
    if (line.size() + 4 < want) {
      line += " (";
      for (unsigned k = 0; line.size() + 1 < want; ++k)
        line += std::string(k ? ", " : "") + kNotes[(h + k) % 6];
      line += ")";
    }
  }
}

std::string Joined(const std::vector<std::string>& lines, const char* by) {
  std::string out;
  for (const std::string& l : lines) out.append(out.empty() ? "" : by).append(l);
  return out;
}

// The rows SQLite imports: headword TAB short translation TAB article, the
// article's line feeds written as "\n". turned receives the rows of the other
// direction as mkdict makes it: one a term of the translations, the term TAB
// the source headword TAB the line "headword — short translation".
void MakeRows(const fs::path& path, const fs::path& turned) {
  std::ofstream out(path, std::ios::binary), back(turned, std::ios::binary);
  std::string h;
  std::vector<std::string> lines, terms;
  for (int i = 0; i < kLines; ++i) {
    Entry(i, &h, &lines, &terms);
    std::string shortText = Joined(lines, "; ");
    if (shortText.size() > 70) shortText.resize(shortText.rfind(' ', 70));
    out << h << '\t' << shortText << '\t' << Joined(lines, "\\n") << '\n';
    for (const std::string& t : terms)
      back << t << '\t' << h << '\t' << h << " \u2014 " << shortText << '\n';
  }
}

int64_t g_turnedRows = 0;

void MakeTsv(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::string h;
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    Entry(i, &h, &lines);
    out << h << '\t' << Joined(lines, "; ") << '\n';
  }
}

void PutBE32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
}

// A line of Entry as HTML: "<b>1.</b> <a href="bword://term">term</a>, term <i>(note)</i>".
std::string HtmlLine(const std::string& line) {
  const size_t dot = line.find(". ");
  std::string rest = line.substr(dot + 2), notes;
  if (const size_t open = rest.find(" ("); open != std::string::npos) {
    notes = " <i>" + rest.substr(open + 1) + "</i>";
    rest.resize(open);
  }
  const std::string first = rest.substr(0, rest.find(", "));
  return "<b>" + line.substr(0, dot + 1) + "</b> <a href=\"bword://" + first + "\">" + first +
         "</a>" + rest.substr(first.size()) + notes;
}

// The same entries as StarDict 2.4.2 (sametypesequence=m, the lines kept; or
// with html, sametypesequence=h, each line as HtmlLine), words in StarDict order.
void MakeStarDict(const fs::path& base, bool html = false) {
  std::vector<std::pair<std::string, std::string>> entries(kLines);
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    Entry(i, &entries[i].first, &lines);
    if (html)
      for (std::string& line : lines) line = HtmlLine(line);
    entries[i].second = Joined(lines, html ? "<br>" : "\n");
  }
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
      << "\nidxfilesize=" << idx.size() << "\nbookname=bench\nsametypesequence="
      << (html ? "h" : "m") << "\n";
}

double CpuSecondsOf(const struct rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// This process's user and system time so far.
double OwnCpuSeconds() {
  struct rusage u {};
  ::getrusage(RUSAGE_SELF, &u);
  return CpuSecondsOf(u);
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
  r.CpuSeconds = CpuSecondsOf(usage);
  r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// SQLite: the rows read line by line into a three-column table (name) in one
// transaction, then an index on the headword and one on the short translation.
void ImportTable(sqlite3* h, const fs::path& rows, const std::string& name) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_exec(h, ("CREATE TABLE " + name + "(h TEXT, t TEXT, a TEXT); BEGIN").c_str(), nullptr,
               nullptr, nullptr);
  sqlite3_prepare_v2(h, ("INSERT INTO " + name + " VALUES(?, ?, ?)").c_str(), -1, &insert,
                     nullptr);
  std::ifstream in(rows, std::ios::binary);
  int64_t count = 0;
  std::string article;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    if (tab2 == std::string::npos) continue;
    article.clear();
    for (size_t i = tab2 + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
        article.push_back('\n');
        ++i;
      } else {
        article.push_back(line[i]);
      }
    }
    sqlite3_bind_text(insert, 1, line.data(), static_cast<int>(tab), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, line.data() + tab + 1, static_cast<int>(tab2 - tab - 1),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, article.data(), static_cast<int>(article.size()), SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
    ++count;
  }
  sqlite3_finalize(insert);
  if (name != "d0") g_turnedRows = count;
  const std::string indexes = "COMMIT; CREATE INDEX " + name + "h ON " + name + "(h); CREATE INDEX " +
                              name + "t ON " + name + "(t)";
  sqlite3_exec(h, indexes.c_str(), nullptr, nullptr, nullptr);
}

// SQLite: the rows read line by line into a three-column table in one
// transaction, then an index on the headword and one on the short translation.
// With tables beyond the first, each goes into a table of its own the same way.
double SqliteImport(const std::vector<fs::path>& tables, double* cpuSeconds) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = OwnCpuSeconds();
  const std::string db = (Scratch() / "peer.db").string();
  fs::remove(db);
  sqlite3* h = nullptr;
  sqlite3_open(db.c_str(), &h);
  for (size_t n = 0; n < tables.size(); ++n) {
    std::string name = "d";
    name += std::to_string(n);
    ImportTable(h, tables[n], name);
  }
  sqlite3_close(h);
  *cpuSeconds = OwnCpuSeconds() - cpuStart;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
TRun g_tsv, g_stardict, g_html;
double g_sqliteCpu = 0, g_sqliteBothCpu = 0;
double g_sqlite = 0, g_sqliteBoth = 0, g_sourceMiB = 0, g_stardictMiB = 0;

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
  state.counters["cpu s"] = g_tsv.CpuSeconds;
  state.counters["source MiB"] = g_sourceMiB;
}
BENCHMARK(BM_MkdictTsvMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

fs::path Rows() { return Scratch() / "rows.txt"; }
fs::path TurnedRows() { return Scratch() / "rows-turned.txt"; }

// The peer of the goal: the given direction's rows only.
void BM_SqliteImportMillionLines(benchmark::State& state) {
  if (!fs::exists(Rows())) MakeRows(Rows(), TurnedRows());
  for (auto _ : state) {
    g_sqlite = SqliteImport({Rows()}, &g_sqliteCpu);
    state.SetIterationTime(g_sqlite);
  }
}
BENCHMARK(BM_SqliteImportMillionLines)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// The same work as mkdict: the given direction's rows and the turned-around
// direction's (one a term of the translations), each table with both indexes.
void BM_SqliteImportBothDirections(benchmark::State& state) {
  if (!fs::exists(Rows())) MakeRows(Rows(), TurnedRows());
  for (auto _ : state) {
    g_sqliteBoth = SqliteImport({Rows(), TurnedRows()}, &g_sqliteBothCpu);
    state.SetIterationTime(g_sqliteBoth);
  }
  state.counters["turned rows"] = static_cast<double>(g_turnedRows);
}
BENCHMARK(BM_SqliteImportBothDirections)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

void BM_MkdictStarDictMillionEntries(benchmark::State& state) {
  const fs::path base = Scratch() / "source";
  if (!fs::exists(base.string() + ".ifo")) MakeStarDict(base);
  g_stardictMiB = static_cast<double>(fs::file_size(base.string() + ".dict") +
                                      fs::file_size(base.string() + ".idx")) /
                  (1024.0 * 1024.0);
  for (auto _ : state) {
    g_stardict = RunMkdict(base.string() + ".ifo");
    if (!g_stardict.Ok) state.SkipWithError("mkdict failed");
    state.SetIterationTime(g_stardict.Seconds);
  }
  state.counters["peak MiB"] = g_stardict.PeakMiB;
  state.counters["cpu s"] = g_stardict.CpuSeconds;
  state.counters["source MiB"] = g_stardictMiB;
}
BENCHMARK(BM_MkdictStarDictMillionEntries)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// The same entries as HTML, their formatting and cross-references kept.
void BM_MkdictStarDictHtmlMillionEntries(benchmark::State& state) {
  const fs::path base = Scratch() / "html";
  if (!fs::exists(base.string() + ".ifo")) MakeStarDict(base, true);
  for (auto _ : state) {
    g_html = RunMkdict(base.string() + ".ifo");
    if (!g_html.Ok) state.SkipWithError("mkdict failed");
    state.SetIterationTime(g_html.Seconds);
  }
  state.counters["peak MiB"] = g_html.PeakMiB;
  state.counters["cpu s"] = g_html.CpuSeconds;
}
BENCHMARK(BM_MkdictStarDictHtmlMillionEntries)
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
        "mkdict 1M TSV entries with articles: %.2f s, SQLite import + 2 indexes: %.2f s, ratio "
        "%.2f (goal <= 1): %s\n",
        g_tsv.Seconds, g_sqlite, time, Verdict(time <= 1.0));
    std::printf("  in processor time (user + system): mkdict %.2f s, SQLite %.2f s, ratio %.2f\n",
                g_tsv.CpuSeconds, g_sqliteCpu, g_tsv.CpuSeconds / g_sqliteCpu);
    std::printf(
        "mkdict TSV peak memory %.0f MiB for a %.0f MiB source, ratio %.2f (goal <= 2): %s\n",
        g_tsv.PeakMiB, g_sourceMiB, memory, Verdict(memory <= 2.0));
  }
  // mkdict always builds both directions (it cannot build one alone): the goal's
  // peer imports only the given one; this peer does the same work as mkdict.
  if (g_sqliteBoth > 0 && g_tsv.Ok)
    std::printf(
        "mkdict 1M TSV entries builds both directions (the other turned around from %lld "
        "terms); SQLite importing both directions' rows + 2 indexes each: %.2f s, ratio %.2f "
        "(same work; the goal above counts SQLite importing one direction)\n",
        static_cast<long long>(g_turnedRows), g_sqliteBoth, g_tsv.Seconds / g_sqliteBoth);
  if (g_sqliteBoth > 0 && g_tsv.Ok)
    std::printf("  in processor time: mkdict %.2f s, SQLite both directions %.2f s, ratio %.2f\n",
                g_tsv.CpuSeconds, g_sqliteBothCpu, g_tsv.CpuSeconds / g_sqliteBothCpu);
  if (g_sqlite > 0 && g_stardict.Ok) {
    const double time = g_stardict.Seconds / g_sqlite, memory = g_stardict.PeakMiB / g_stardictMiB;
    std::printf(
        "mkdict 1M StarDict entries with articles: %.2f s, SQLite import + 2 indexes: %.2f s, "
        "ratio %.2f (goal <= 1): %s\n",
        g_stardict.Seconds, g_sqlite, time, Verdict(time <= 1.0));
    std::printf(
        "mkdict StarDict peak memory %.0f MiB for a %.0f MiB source, ratio %.2f (goal <= 2): %s\n",
        g_stardict.PeakMiB, g_stardictMiB, memory, Verdict(memory <= 2.0));
  }
  if (g_tsv.Ok && g_stardict.Ok) {
    const double ratio = g_stardict.Seconds / g_tsv.Seconds;
    std::printf("mkdict 1M StarDict entries: %.2f s, ratio to TSV %.2f (goal <= 1.5): %s\n",
                g_stardict.Seconds, ratio, Verdict(ratio <= 1.5));
  }
  if (g_stardict.Ok && g_html.Ok) {
    const double ratio = g_html.Seconds / g_stardict.Seconds;
    std::printf(
        "mkdict 1M StarDict HTML entries, formatting kept: %.2f s, ratio to the plain "
        "StarDict build %.2f (goal <= 1.2): %s\n",
        g_html.Seconds, ratio, Verdict(ratio <= 1.2));
    std::printf("  in processor time: HTML %.2f s, plain %.2f s, ratio %.2f\n", g_html.CpuSeconds,
                g_stardict.CpuSeconds, g_html.CpuSeconds / g_stardict.CpuSeconds);
  }
  return 0;
}
