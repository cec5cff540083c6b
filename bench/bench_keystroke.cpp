// From a keystroke in the search box to the grid and the article pane drawn on the found
// entry, on a 1,000,000-headword RO->EN table with its side index, folded side index and
// whole articles (bench/article_table.h), offscreen:
//   BM_KeystrokeToGridUpdated  one typed character: lookup, buffer window refetch, the
//                              entry's article read, grid and pane repainted
//   BM_KeystrokeArticleInMemoFile the same, on words whose article lies in the memo file
//   BM_KeystrokeFoldedFallback one character of a word typed without its diacritics: the
//                              exact search finds nothing, the folded one finds the word
//   BM_KeystrokeDuringLibraryRebuild the first, while a child process rebuilds a library
//                              of 300,000 headwords again and again (vexa-table library build)
//   BM_BrowseKeyToGridUpdated  Down in the search box: the grid's next row, repainted
//   BM_ThumbDragToMiddle       the scroll-bar thumb dragged from the top to the middle and
//                              let go, the grid and the pane drawn: processor time
//   BM_WordFormLookup          the word-form step alone: hunspell stems of a Romanian word
//                              form tried as headwords on the table
//   BM_KeystrokeWordForm       a word form typed: exact and folded miss, the word-form step
//                              finds its headword, the grid moves and the status line says so
//   BM_WindowStart/0, /1       creating and showing the window without and with the hunspell
//                              dictionaries at hand (they load at first need, on a thread)
//   BM_SpellingDictionaryLoad  loading ro_RO and en_US: time and heap memory held while loaded
// Goal: under 1 ms per keystroke, also during a rebuild; the word-form step under 5 ms; a thumb drag at most 20 ms
// of processor time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/frm_dic_main.h"
#include "bench/article_table.h"
#include "bench/process_run.h"
#include "bench/ratio_reporter.h"
#include "bench/window_bench_env.h"
#include "dataset/fold.h"
#include "dataset/word_form_lookup.h"
#include "platform/spell/hunspell_forms.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/db_grid.h"

namespace {

constexpr int kEntries = 1000000;

// Word-like headwords spread over the alphabet: "ab0000123", ...; a second letter s or t
// is always the Windows-1250 ş or ţ, so such a word typed without them is found only folded.
std::string Headword(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%c%c%07d", 'a' + (i / 40000) % 26, 'a' + (i / 1600) % 25, i);
  if (text[1] == 's') text[1] = '\xBA';
  if (text[1] == 't') text[1] = '\xFE';
  return text;
}

// Real Romanian headwords among the made-up ones, and word forms of them as they are typed
// (UTF-8), which neither the exact nor the folded search finds.
const char* const kRealHeadwords[] = {"a alerga", "a salva", "activ",     "deschis", "eroare",
                                      "fereastră", "fişier", "frumos", "imagine"};
const char* const kWordForms[] = {"alergând", "salvez",     "activele", "deschisă", "erorile",
                                  "fisierele", "fişierele", "frumoasele", "imaginile"};

// The big table with its side index, memo file and folded side index, written once.
struct TBigTable {
  QTemporaryDir folder;
  std::vector<std::string> words;
  std::vector<std::string> folded;     // words with ş or ţ, without them
  std::vector<std::string> longWords;  // words whose article lies in the memo file
  bool written = false;

  TBigTable() {
    for (int i = 0; i < kEntries; ++i) words.push_back(Headword(i));
    for (const char* real : kRealHeadwords)
      words.push_back(ToAnsiText(QString::fromUtf8(real)).toStdString());
    std::sort(words.begin(), words.end());
    for (const std::string& word : words)
      if (FoldText(word) != word) folded.push_back(FoldText(word));
    for (size_t i = 0; i < words.size(); ++i)
      if (LongArticle(i)) longWords.push_back(words[i]);
    written = WriteArticleTable(folder.path().toStdString() + "/re", words);
  }
};

TBigTable& BigTable() {
  static TBigTable table;
  return table;
}

// The window over the big table, shown offscreen, with the caret in the search box.
struct TWindowFixture {
  QTemporaryDir& folder = BigTable().folder;
  std::vector<std::string>& words = BigTable().words;
  std::vector<std::string>& folded = BigTable().folded;
  std::unique_ptr<TfrmDicMain> window;
  QLineEdit* box = nullptr;
  TDBGrid* grid = nullptr;
  QTextEdit* pane = nullptr;

  TWindowFixture() {
    if (!BigTable().written) return;
    window = std::make_unique<TfrmDicMain>(QStringList{folder.path()});
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return;
    box = window->findChild<QLineEdit*>(QStringLiteral("edCuvant"));
    grid = window->findChild<TDBGrid*>(QStringLiteral("grdDictionar"));
    pane = window->findChild<QTextEdit*>(QStringLiteral("memArticol"));
    box->setFocus();
  }
  bool Ready() const { return box && grid && pane; }
  // One key to the search box, up to the grid and the article pane repainted.
  void Key(const QString& text, Qt::Key key = Qt::Key_unknown) {
    QTest::sendKeyEvent(QTest::Click, box, key, text, Qt::NoModifier);
    grid->viewport()->repaint();
    pane->viewport()->repaint();
  }
};

// Made on first use; destroyed by main while the application object still exists.
std::unique_ptr<TWindowFixture> gFixture;

TWindowFixture& Fixture() {
  if (!gFixture) gFixture = std::make_unique<TWindowFixture>();
  return *gFixture;
}

// Window creation and show over the big table; the argument says whether the hunspell
// dictionaries are at hand (1) or not (0, an empty dictionary folder).
void BM_WindowStart(benchmark::State& state) {
  if (!BigTable().written) {
    state.SkipWithError("cannot build the table");
    return;
  }
  gFixture.reset();  // one window at a time: a second would hand over to the first
  QTemporaryDir noDictionaries;
  if (state.range(0) == 0) qputenv("VEXA_HUNSPELL_DIR", noDictionaries.path().toLocal8Bit());
  const bool available = HunspellAvailable(TFormsLanguage::Romanian);
  for (auto _ : state) {
    auto window = std::make_unique<TfrmDicMain>(QStringList{BigTable().folder.path()});
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) state.SkipWithError("window not shown");
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  qunsetenv("VEXA_HUNSPELL_DIR");
  state.counters["hunspell"] = available ? 1 : 0;
}
BENCHMARK(BM_WindowStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Types random words of the big table, one character per iteration, each word started in
// an empty box; between words (untimed) calls betweenWords, which may stop the run.
void TypeWords(benchmark::State& state, TWindowFixture& f, unsigned seed,
               const std::function<bool()>& betweenWords = [] { return true; }) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<size_t> any(0, f.words.size() - 1);
  std::string word;
  size_t typed = 0;
  for (auto _ : state) {
    if (typed == word.size()) {  // start the next word in an empty box
      state.PauseTiming();
      if (!betweenWords()) return;
      f.box->clear();
      word = f.words[any(rng)];
      typed = 0;
      state.ResumeTiming();
    }
    f.Key(FromAnsiText(word.substr(typed++, 1)));
  }
}

void BM_KeystrokeToGridUpdated(benchmark::State& state) {
  TWindowFixture& f = Fixture();
  if (!f.Ready()) {
    state.SkipWithError("cannot build the table");
    return;
  }
  TypeWords(state, f, 7);
  state.counters["goal_us"] = 1000;
}
BENCHMARK(BM_KeystrokeToGridUpdated)->Unit(benchmark::kMicrosecond);

// A library of one 300,000-headword source, added once; its folder, empty when the add failed.
QString RebuildLibrary() {
  static QTemporaryDir dir;
  static const QString library = [] {
    const std::string source = dir.filePath(QStringLiteral("big.tsv")).toStdString();
    std::ofstream out(source);
    for (int i = 0; i < 300000; ++i) out << Headword(i) << "\tcuv" << i << " traducere\n";
    out.close();
    const QString folder = dir.filePath(QStringLiteral("library"));
    ::setenv("VEXA_DEFAULT_SOURCES", "", 1);  // the library holds this source alone
    const bool added = RunQuiet({BesideMe("vexa-table"), "library", "--library",
                                 folder.toStdString(), "add", source, "--kind", "en-ro"})
                           .Ok;
    return added ? folder : QString();
  }();
  return library;
}

// The window's keystroke while another process rebuilds a library, as the Dictionaries
// dialog has vexa-table do: the rebuild is started again each time it ends.
void BM_KeystrokeDuringLibraryRebuild(benchmark::State& state) {
  TWindowFixture& f = Fixture();
  const QString library = RebuildLibrary();
  if (!f.Ready() || library.isEmpty()) {
    state.SkipWithError(f.Ready() ? "cannot add to the library" : "cannot build the table");
    return;
  }
  TRunningAgain rebuild({BesideMe("vexa-table"), "library", "--library", library.toStdString(),
                         "build"});
  bool failed = false;
  TypeWords(state, f, 7, [&] { return !(failed = !rebuild.Poll()); });
  if (failed) state.SkipWithError("the rebuild failed");
  state.counters["rebuilds"] = rebuild.Finished();
  state.counters["goal_us"] = 1000;
}
BENCHMARK(BM_KeystrokeDuringLibraryRebuild)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// Words whose whole article lies in the memo file: every keystroke that lands on one reads
// its article from there into the pane.
void BM_KeystrokeArticleInMemoFile(benchmark::State& state) {
  TWindowFixture& f = Fixture();
  if (!f.Ready() || BigTable().longWords.empty()) {
    state.SkipWithError("cannot build the table");
    return;
  }
  const std::vector<std::string>& words = BigTable().longWords;
  std::mt19937 rng(13);
  std::uniform_int_distribution<size_t> any(0, words.size() - 1);
  std::string word;
  size_t typed = 0;
  for (auto _ : state) {
    if (typed == word.size()) {
      state.PauseTiming();
      f.box->clear();
      word = words[any(rng)];
      typed = 0;
      state.ResumeTiming();
    }
    f.Key(FromAnsiText(word.substr(typed++, 1)));
  }
  // The last word typed whole: the pane holds its long article.
  while (typed < word.size()) f.Key(FromAnsiText(word.substr(typed++, 1)));
  if (!f.pane->toPlainText().contains(QStringLiteral("8. sense 8 of")))
    state.SkipWithError("the pane does not show the article");
  state.counters["goal_us"] = 1000;
}
BENCHMARK(BM_KeystrokeArticleInMemoFile)->Unit(benchmark::kMicrosecond);

// Every keystroke after the first of a word typed without its ş or ţ (the second letter)
// misses the exact search and is found through the folded side index.
void BM_KeystrokeFoldedFallback(benchmark::State& state) {
  TWindowFixture& f = Fixture();
  if (!f.Ready() || f.folded.empty()) {
    state.SkipWithError("cannot build the table");
    return;
  }
  std::mt19937 rng(11);
  std::uniform_int_distribution<size_t> any(0, f.folded.size() - 1);
  std::string word;
  size_t typed = 0;
  for (auto _ : state) {
    if (typed == word.size()) {  // the next word in an empty box, its first letter exact
      state.PauseTiming();
      f.box->clear();
      word = f.folded[any(rng)];
      f.Key(QString(QChar(word[0])));
      typed = 1;
      state.ResumeTiming();
    }
    f.Key(QString(QChar(word[typed++])));
  }
  state.counters["goal_us"] = 1000;
}
BENCHMARK(BM_KeystrokeFoldedFallback)->Unit(benchmark::kMicrosecond);

void BM_BrowseKeyToGridUpdated(benchmark::State& state) {
  TWindowFixture& f = Fixture();
  if (!f.Ready()) {
    state.SkipWithError("cannot build the table");
    return;
  }
  f.box->setText(QStringLiteral("m"));
  int moves = 0;
  for (auto _ : state) {
    f.Key(QString(), ++moves % 1000 == 0 ? Qt::Key_PageUp : Qt::Key_Down);
  }
  state.counters["goal_us"] = 1000;
}
BENCHMARK(BM_BrowseKeyToGridUpdated)->Unit(benchmark::kMicrosecond);

// The scroll-bar thumb dragged from the first entry to the middle of the list in 100 moves,
// what each changed drawn, and let go: the grid and the pane drawn on the entry there.
// Processor time of the whole process (Qt draws on helper threads too).
void BM_ThumbDragToMiddle(benchmark::State& state) {
  TWindowFixture& f = Fixture();
  if (!f.Ready()) {
    state.SkipWithError("cannot build the table");
    return;
  }
  constexpr int kMoves = 100;
  QScrollBar* bar = f.grid->verticalScrollBar();
  for (auto _ : state) {
    state.PauseTiming();
    f.box->clear();
    f.Key(QStringLiteral("a"));
    state.ResumeTiming();
    const int from = bar->value(), to = bar->maximum() / 2;
    bar->setSliderDown(true);
    for (int move = 1; move <= kMoves; ++move) {
      bar->setSliderPosition(from + (to - from) * move / kMoves);
      QCoreApplication::processEvents();  // draws what the move changed, as a real drag does
    }
    bar->setSliderDown(false);
    f.grid->viewport()->repaint();
    f.pane->viewport()->repaint();
  }
  if (f.grid->CellText(f.grid->SelectedRow(), 0).isEmpty() || f.pane->toPlainText().isEmpty())
    state.SkipWithError("the drag did not land on an entry");
  state.counters["goal_cpu_ms"] = 20;
}
BENCHMARK(BM_ThumbDragToMiddle)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The word-form step as the window runs it after a miss, on the big table.
void BM_WordFormLookup(benchmark::State& state) {
  TWordForms* forms = SharedHunspellForms(TFormsLanguage::Romanian);
  if (!BigTable().written || !forms) {
    state.SkipWithError(forms ? "cannot build the table" : "hunspell-ro not installed");
    return;
  }
  gFixture.reset();  // the window's table would hold the side index: one table at a time
  QDir::setCurrent(BigTable().folder.path());  // as the window opens it
  TALPTable table;
  table.SetTableName("re.dat");
  table.SetReadOnly(true);
  table.Open();
  TWordFormLookup lookup(table, TFormsLanguage::Romanian);
  lookup.SetForms(forms);
  std::vector<std::string> keys;
  for (const char* form : kWordForms)
    keys.push_back(ToAnsiText(QString::fromUtf8(form)).toStdString());
  size_t next = 0;
  benchmark::IterationCount found = 0;
  for (auto _ : state) found += !lookup.HeadwordOf(keys[next++ % keys.size()]).empty();
  if (found != state.iterations()) state.SkipWithError("a word form did not find its headword");
  state.counters["goal_us"] = 5000;
}
BENCHMARK(BM_WordFormLookup)->Unit(benchmark::kMicrosecond);

// A word form typed as one change of the box's text, up to the grid drawn on its headword
// and the status line set (the dictionary was loaded by the benchmark before).
void BM_KeystrokeWordForm(benchmark::State& state) {
  TWindowFixture& f = Fixture();
  if (!f.Ready() || !SharedHunspellForms(TFormsLanguage::Romanian)) {
    state.SkipWithError(f.Ready() ? "hunspell-ro not installed" : "cannot build the table");
    return;
  }
  auto* status = f.window->findChild<QLabel*>(QStringLiteral("lblForms"));
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.box->clear();
    const QString form = QString::fromUtf8(kWordForms[next++ % std::size(kWordForms)]);
    state.ResumeTiming();
    f.box->setText(form);
    QElapsedTimer waited;
    waited.start();
    while (status->text().isEmpty() && waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (status->text().isEmpty()) {
      state.SkipWithError("the word form was not found");
      break;
    }
    f.grid->viewport()->repaint();
  }
  state.counters["goal_us"] = 5000;
}
BENCHMARK(BM_KeystrokeWordForm)->Unit(benchmark::kMicrosecond);

// Bytes the process has taken from the heap and not given back.
double HeapMiB() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Loading a dictionary: the time, and the heap memory it holds while loaded.
void BM_SpellingDictionaryLoad(benchmark::State& state) {
  const auto language = state.range(0) == 0 ? TFormsLanguage::Romanian : TFormsLanguage::English;
  if (!HunspellAvailable(language)) {
    state.SkipWithError("hunspell dictionary not installed");
    return;
  }
  double held = 0;
  for (auto _ : state) {
    const double before = HeapMiB();
    std::unique_ptr<TWordForms> forms = OpenHunspellForms(language);
    state.PauseTiming();
    held = HeapMiB() - before;
    forms.reset();
    state.ResumeTiming();
  }
  state.SetLabel(HunspellDictionaryName(language));
  state.counters["heap_MB"] = held;
}
BENCHMARK(BM_SpellingDictionaryLoad)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TWindowBenchEnv env;
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Vexa Dictionary"));
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  gFixture.reset();
  const double quiet = reporter.Ns["BM_KeystrokeToGridUpdated"].Real;
  const double rebuilding = reporter.Ns["BM_KeystrokeDuringLibraryRebuild/min_time:3.000"].Real;
  if (quiet > 0 && rebuilding > 0)
    std::printf("keystroke during a library rebuild: %.0f us, without one: %.0f us, ratio %.2f "
                "(goal <= 1 ms during the rebuild): %s\n",
                rebuilding / 1e3, quiet / 1e3, rebuilding / quiet,
                rebuilding <= 1e6 ? "met" : "MISSED");
  return 0;
}
