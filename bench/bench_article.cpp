// The article pane's read against the grid's, on a 1,000,000-headword RO->EN table with
// whole articles (bench/article_table.h), the dataset standing on a random record:
//   BM_GridRowRead       the row as the grid reads it: the text of its two columns
//   BM_ArticleRead/0     the record's article, kept in the record alone
//   BM_ArticleRead/1     the record's article, from the memo file (one block read), packed
//                        as mkdict packs it (unpacked with the memo file's dictionary)
// Only the read is timed; moving to the record is not. After the run it prints each
// article read against the row read and against the keystroke's 1 ms. Goal: an article
// read, also from the memo file, takes at most 5% of the keystroke's budget.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/article_table.h"
#include "bench/ratio_reporter.h"
#include "dataset/alp_article.h"
#include "dataset/alp_table.h"

namespace {

constexpr int kEntries = 1000000;
constexpr int kKeyCount = 4096;
// Each iteration moves to its record untimed (a Locate, microseconds): a fixed count keeps
// the run short where the timed read alone would ask for millions.
constexpr int kIterations = 100000;
constexpr double kKeystrokeBudgetNs = 1e6;
constexpr double kBudgetShareGoal = 5;  // percent of the keystroke's budget

struct TFixture {
  std::string Dir;
  std::vector<std::string> InRecord, InMemoFile;  // random headwords of each kind
  bool Ready = false;
};

TFixture& Fixture() {
  static TFixture f = [] {
    TFixture made;
    char tmpl[] = "/tmp/vexa-bench-article-XXXXXX";
    if (!mkdtemp(tmpl)) return made;
    made.Dir = tmpl;
    const std::vector<std::string> words = SortedHeadwords(kEntries);
    if (!WriteArticleTable(made.Dir + "/re", words)) return made;
    std::mt19937 rng(5);
    std::uniform_int_distribution<size_t> any(0, words.size() - 1);
    while (made.InRecord.size() < kKeyCount || made.InMemoFile.size() < kKeyCount) {
      const size_t i = any(rng);
      auto& keys = LongArticle(i) ? made.InMemoFile : made.InRecord;
      if (keys.size() < kKeyCount) keys.push_back(words[i]);
    }
    made.Ready = true;
    return made;
  }();
  return f;
}

struct TCleanup {
  ~TCleanup() {
    if (!Fixture().Dir.empty()) std::filesystem::remove_all(Fixture().Dir);
  }
};

// The table opened as the window opens it: its folder current (where the side index is
// looked for), the bare table name.
struct TOpenTable {
  TALPTable Table;
  explicit TOpenTable(const std::string& dir) {
    std::filesystem::current_path(dir);
    Table.SetTableName("re.dat");
    Table.SetReadOnly(true);
    Table.Open();
  }
};

// Runs read on the record of each key in turn, timing the read alone.
template <typename TRead>
void TimeReads(benchmark::State& state, const std::vector<std::string>& keys, TRead read) {
  TOpenTable open(Fixture().Dir);
  TALPTable& t = open.Table;
  size_t next = 0, bytes = 0;
  for (auto _ : state) {
    if (!t.Locate("ROMANA", TVariant(keys[next++ % keys.size()]), loPartialKey)) {
      state.SkipWithError("a key was not found");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    bytes += read(t);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (bytes == 0) state.SkipWithError("nothing was read");
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_GridRowRead(benchmark::State& state) {
  if (!Fixture().Ready) return state.SkipWithError("cannot build the table");
  TimeReads(state, Fixture().InRecord, [](TALPTable& t) {
    const std::string headword = t.Fields(0)->DisplayText();
    const std::string translation = t.Fields(1)->DisplayText();
    return headword.size() + translation.size();
  });
}
BENCHMARK(BM_GridRowRead)->UseManualTime()->Iterations(kIterations);

void BM_ArticleRead(benchmark::State& state) {
  if (!Fixture().Ready) return state.SkipWithError("cannot build the table");
  const auto& keys = state.range(0) == 0 ? Fixture().InRecord : Fixture().InMemoFile;
  TimeReads(state, keys, [](TALPTable& t) {
    TArticle article;
    return ReadArticle(t, &article) == TArticleRead::Read ? article.Text.size() : size_t{0};
  });
}
BENCHMARK(BM_ArticleRead)->Arg(0)->Arg(1)->UseManualTime()->Iterations(kIterations);

// The time per read of a benchmark by the start of its name; 0 when it did not run.
double NsOf(const TRatioReporter& r, const std::string& name) {
  for (const auto& [full, t] : r.Ns)
    if (full.rfind(name + "/", 0) == 0) return t.Real;
  return 0;
}

// Prints the article read against the grid's row read (wall time of the timed reads; the
// CPU time of a manually timed benchmark covers the untimed moves too) and against the
// keystroke's 1 ms, the pane's budget.
void PrintRatios(const TRatioReporter& r, const char* what, const std::string& article) {
  const double a = NsOf(r, article), row = NsOf(r, "BM_GridRowRead");
  if (a <= 0 || row <= 0) {
    std::printf("%-30s n/a (%s or BM_GridRowRead did not run)\n", what, article.c_str());
    return;
  }
  const double share = a / kKeystrokeBudgetNs * 100;
  std::printf(
      "%-30s %.2fx the grid's row read; %.2f%% of the keystroke's 1 ms (goal <= %.0f%%: %s)\n",
      what, a / row, share, kBudgetShareGoal, share <= kBudgetShareGoal ? "met" : "NOT met");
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
    std::printf("%-32s %9.0f ns per read\n", name.c_str(), t.Real);
  PrintRatios(reporter, "Article in the record", "BM_ArticleRead/0");
  PrintRatios(reporter, "Article in the memo file", "BM_ArticleRead/1");
  benchmark::Shutdown();
  return 0;
}
