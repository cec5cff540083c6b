// vexa-table mkdict at scale, measured against peers in the same run. The
// entries have articles of 1 to 4 lines of 20 to 80 characters (Romanian text
// with diacritics), their translation terms drawn from a pool of 200,000, so
// terms repeat and the turned-around direction merges many entries a headword:
//  - 1M entries as TSV (one line each, the lines joined by "; ") and as a
//    StarDict dictionary (lines kept), built without the search index, against
//    SQLite importing the rows mkdict writes: both directions' records (the
//    given one and the one turned around from the terms of the translations),
//    the headword, the short translation and the article as columns, each
//    table with an index on its headword (goal: mkdict at most 1x SQLite's
//    time). The search index is extra work SQLite's import does not do: the
//    whole build, search index included, is printed beside;
//  - peak memory of each whole build (search index included) against its
//    source's size (goal: at most 2x), on 1M and on 100k entries;
//  - the StarDict build against the TSV build (goal: at most 1.5x);
//  - the same StarDict entries as HTML (numbers bold, notes italic, the first
//    term a cross-reference, lines ended by <br>), their formatting kept,
//    against the plain StarDict build (goal: at most 1.2x).
// mkdict runs as its own process (the vexa-table beside this program), so its
// time and peak memory are the program's own.
#include <benchmark/benchmark.h>
#include <malloc.h>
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
#include <unordered_set>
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

// The rows SQLite imports, as mkdict writes its records: headword TAB short
// translation TAB article, the article's line feeds written as "\n". path
// receives the given direction's (one an entry), turned the other direction's:
// one a term of the translations (lower case, as mkdict stores it), its short
// translation the source headwords ("; " between, cut at a blank to 75
// bytes), its article the lines "headword — short translation", a repeat
// kept once. Returns the number of terms turned around.
int64_t MakeRows(const fs::path& path, const fs::path& turned) {
  const fs::path pairs = Scratch() / "pairs.txt", sorted = Scratch() / "pairs-sorted.txt";
  int64_t terms = 0;
  {
    std::ofstream out(path, std::ios::binary), back(pairs, std::ios::binary);
    std::string h;
    std::vector<std::string> lines, termsOf;
    for (int i = 0; i < kLines; ++i) {
      Entry(i, &h, &lines, &termsOf);
      std::string shortText = Joined(lines, "; ");
      if (shortText.size() > 70) shortText.resize(shortText.rfind(' ', 70));
      out << h << '\t' << shortText << '\t' << Joined(lines, "\\n") << '\n';
      for (const std::string& t : termsOf)
        back << t << '\t' << i << '\t' << h << '\t' << h << " \u2014 " << shortText << '\n';
      terms += static_cast<int64_t>(termsOf.size());
    }
  }
  // By term, then by entry (the order mkdict keeps within a headword).
  const std::string sort = "LC_ALL=C sort -t \"$(printf '\\t')\" -k1,1 -k2,2n " + pairs.string() +
                           " -o " + sorted.string();
  if (std::system(sort.c_str()) != 0) return 0;
  fs::remove(pairs);
  std::ifstream in(sorted, std::ios::binary);
  std::ofstream out(turned, std::ios::binary);
  std::string term, shortText, article;
  std::unordered_set<std::string> seen;
  auto flush = [&] {
    if (term.empty()) return;
    if (shortText.size() > 75) shortText.resize(shortText.rfind(' ', 75));
    out << term << '\t' << shortText << '\t' << article << '\n';
  };
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1),
                 tab3 = line.find('\t', tab2 + 1);
    std::string t = line.substr(0, tab);
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t != term) {
      flush();
      term = t;
      shortText.clear();
      article.clear();
      seen.clear();
    }
    const std::string h = line.substr(tab2 + 1, tab3 - tab2 - 1), text = line.substr(tab3 + 1);
    if (shortText.size() <= 75) shortText.append(shortText.empty() ? "" : "; ").append(h);
    if (!seen.insert(text).second) continue;
    article.append(article.empty() ? "" : "\\n").append(text);
  }
  flush();
  fs::remove(sorted);
  return terms;
}

// count entries as TSV: headword TAB the lines joined by "; ".
void MakeTsv(const fs::path& path, int count) {
  std::ofstream out(path, std::ios::binary);
  std::string h;
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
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

// mkdict of source into a folder of its own, with the search index unless
// searchIndex is false.
// The child's peak memory counts the pages it shares with this process until it
// runs vexa-table: what this process let go is given back to the system first.
TRun RunMkdict(const std::string& source, bool searchIndex = true) {
  ::malloc_trim(0);
  const auto start = std::chrono::steady_clock::now();
  const std::string out = (Scratch() / "out").string();
  pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(Tool().c_str(), "vexa-table", "mkdict", "--en-ro", source.c_str(), "--out", out.c_str(),
            searchIndex ? static_cast<char*>(nullptr) : "--no-search-index",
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
// transaction, then an index on the headword. Returns the rows imported.
int64_t ImportTable(sqlite3* h, const fs::path& rows, const std::string& name) {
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
  const std::string index = "COMMIT; CREATE INDEX " + name + "h ON " + name + "(h)";
  sqlite3_exec(h, index.c_str(), nullptr, nullptr, nullptr);
  return count;
}

int64_t g_peerRows[2] = {0, 0}, g_turnedTerms = 0;

// SQLite: each direction's rows imported into a table of its own (ImportTable),
// all in one database.
double SqliteImport(const std::vector<fs::path>& tables, double* cpuSeconds) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = OwnCpuSeconds();
  const std::string db = (Scratch() / "peer.db").string();
  fs::remove(db);
  sqlite3* h = nullptr;
  sqlite3_open(db.c_str(), &h);
  for (size_t n = 0; n < tables.size() && n < 2; ++n) {
    std::string name = "d";  // built in two steps: g++ 12 warns wrongly on "d" + std::string
    name += std::to_string(n);
    g_peerRows[n] = ImportTable(h, tables[n], name);
  }
  sqlite3_close(h);
  *cpuSeconds = OwnCpuSeconds() - cpuStart;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TRun g_tsv, g_tsvBare, g_stardict, g_stardictBare, g_html, g_small;
double g_sqlite = 0, g_sqliteCpu = 0;
double g_sourceMiB = 0, g_stardictMiB = 0, g_smallMiB = 0;

double MiBOf(const std::vector<fs::path>& files) {
  double bytes = 0;
  for (const fs::path& f : files) bytes += static_cast<double>(fs::file_size(f));
  return bytes / (1024.0 * 1024.0);
}

void Report(benchmark::State& state, const TRun& run, double sourceMiB) {
  state.counters["peak MiB"] = run.PeakMiB;
  state.counters["cpu s"] = run.CpuSeconds;
  if (sourceMiB > 0) state.counters["source MiB"] = sourceMiB;
}

// Runs mkdict of source once as the benchmark's iteration into *run.
void Measure(benchmark::State& state, const std::string& source, bool searchIndex, TRun* run,
             double sourceMiB) {
  for (auto _ : state) {
    *run = RunMkdict(source, searchIndex);
    if (!run->Ok) state.SkipWithError("mkdict failed");
    state.SetIterationTime(run->Seconds);
  }
  Report(state, *run, sourceMiB);
}

// The TSV source of count entries, made once.
fs::path Tsv(int count) {
  const fs::path tsv = Scratch() / ("source-" + std::to_string(count) + ".tsv");
  if (!fs::exists(tsv)) MakeTsv(tsv, count);
  return tsv;
}

// The whole build, search index included (its peak memory counts for the goal).
void BM_MkdictTsvMillionLines(benchmark::State& state) {
  const fs::path tsv = Tsv(kLines);
  g_sourceMiB = MiBOf({tsv});
  Measure(state, tsv.string(), true, &g_tsv, g_sourceMiB);
}
BENCHMARK(BM_MkdictTsvMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The same work as SQLite's import: no search index.
void BM_MkdictTsvMillionLinesNoSearchIndex(benchmark::State& state) {
  const fs::path tsv = Tsv(kLines);
  Measure(state, tsv.string(), false, &g_tsvBare, 0);
}
BENCHMARK(BM_MkdictTsvMillionLinesNoSearchIndex)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// The peer: the rows of both directions as mkdict writes them, an index on each headword.
void BM_SqliteImportBothDirections(benchmark::State& state) {
  const fs::path rows = Scratch() / "rows.txt", turned = Scratch() / "rows-turned.txt";
  if (!fs::exists(turned)) g_turnedTerms = MakeRows(rows, turned);
  for (auto _ : state) {
    g_sqlite = SqliteImport({rows, turned}, &g_sqliteCpu);
    state.SetIterationTime(g_sqlite);
  }
  state.counters["rows"] = static_cast<double>(g_peerRows[0]);
  state.counters["turned rows"] = static_cast<double>(g_peerRows[1]);
}
BENCHMARK(BM_SqliteImportBothDirections)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

fs::path StarDict() {
  const fs::path base = Scratch() / "source";
  if (!fs::exists(base.string() + ".ifo")) MakeStarDict(base);
  return base;
}

void BM_MkdictStarDictMillionEntries(benchmark::State& state) {
  const fs::path base = StarDict();
  g_stardictMiB = MiBOf({base.string() + ".dict", base.string() + ".idx"});
  Measure(state, base.string() + ".ifo", true, &g_stardict, g_stardictMiB);
}
BENCHMARK(BM_MkdictStarDictMillionEntries)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

void BM_MkdictStarDictMillionEntriesNoSearchIndex(benchmark::State& state) {
  const fs::path base = StarDict();
  Measure(state, base.string() + ".ifo", false, &g_stardictBare, 0);
}
BENCHMARK(BM_MkdictStarDictMillionEntriesNoSearchIndex)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// The same entries as HTML, their formatting and cross-references kept.
void BM_MkdictStarDictHtmlMillionEntries(benchmark::State& state) {
  const fs::path base = Scratch() / "html";
  if (!fs::exists(base.string() + ".ifo")) MakeStarDict(base, true);
  Measure(state, base.string() + ".ifo", true, &g_html, 0);
}
BENCHMARK(BM_MkdictStarDictHtmlMillionEntries)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// 100k entries: what a build holds whatever its size counts most here.
void BM_MkdictTsvHundredThousandLines(benchmark::State& state) {
  const fs::path tsv = Tsv(kLines / 10);
  g_smallMiB = MiBOf({tsv});
  Measure(state, tsv.string(), true, &g_small, g_smallMiB);
}
BENCHMARK(BM_MkdictTsvHundredThousandLines)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The line of a build's peak memory against its source's size.
void PrintMemory(const char* what, const TRun& run, double sourceMiB) {
  if (!run.Ok || sourceMiB <= 0) return;
  const double ratio = run.PeakMiB / sourceMiB;
  std::printf("mkdict %s peak memory %.0f MiB for a %.1f MiB source, ratio %.2f (goal <= 2): %s\n",
              what, run.PeakMiB, sourceMiB, ratio, Verdict(ratio <= 2.0));
}

// The lines of a build without the search index against SQLite's import, and of the whole build.
void PrintAgainstSqlite(const char* what, const TRun& bare, const TRun& whole) {
  if (g_sqlite <= 0 || !bare.Ok) return;
  const double time = bare.Seconds / g_sqlite;
  std::printf(
      "mkdict 1M %s entries without the search index: %.2f s, SQLite importing the same rows "
      "(%lld + %lld, an index on each headword): %.2f s, ratio %.2f (goal <= 1): %s\n",
      what, bare.Seconds, static_cast<long long>(g_peerRows[0]),
      static_cast<long long>(g_peerRows[1]), g_sqlite, time, Verdict(time <= 1.0));
  std::printf("  in processor time (user + system): mkdict %.2f s, SQLite %.2f s, ratio %.2f\n",
              bare.CpuSeconds, g_sqliteCpu, bare.CpuSeconds / g_sqliteCpu);
  if (whole.Ok)
    std::printf("  with the search index (work SQLite's import does not do): %.2f s, ratio %.2f\n",
                whole.Seconds, whole.Seconds / g_sqlite);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Scratch());
  if (g_turnedTerms > 0)
    std::printf("the turned-around direction: %lld terms of the translations, %lld headwords\n",
                static_cast<long long>(g_turnedTerms), static_cast<long long>(g_peerRows[1]));
  PrintAgainstSqlite("TSV", g_tsvBare, g_tsv);
  PrintAgainstSqlite("StarDict", g_stardictBare, g_stardict);
  PrintMemory("1M TSV", g_tsv, g_sourceMiB);
  PrintMemory("1M StarDict", g_stardict, g_stardictMiB);
  PrintMemory("100k TSV", g_small, g_smallMiB);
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
