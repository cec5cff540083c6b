// From a keystroke in the search box to the grid drawn on the found entry, on a
// 1,000,000-headword RO->EN table with its side index and folded side index, offscreen:
//   BM_KeystrokeToGridUpdated  one typed character: lookup, buffer window refetch, grid repaint
//   BM_KeystrokeFoldedFallback one character of a word typed without its diacritics: the
//                              exact search finds nothing, the folded one finds the word
//   BM_BrowseKeyToGridUpdated  Down in the search box: the grid's next row, repainted
// Goal: under 1 ms per keystroke.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/frm_dic_main.h"
#include "dataset/fold.h"
#include "engine/pdx_writer.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/db_grid.h"
#include "dictionary/fold_index.h"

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

bool WriteTable(const QString& folder, const std::vector<std::string>& words) {
  TPdxTableDef def;
  def.TableName = "re.dat";
  def.Fields = {{"ROMANA", pxtAlpha, 32}, {"ENGLEZA", pxtAlpha, 75}};
  const std::string base = folder.toStdString() + "/re";
  TPdxTableWriter writer;
  if (writer.Create(base + ".dat", base + ".dx", def) != tblOk) return false;
  std::vector<uint8_t> record(writer.RecordSize());
  for (const std::string& word : words) {
    std::fill(record.begin(), record.end(), 0);
    std::memcpy(record.data(), word.data(), word.size());
    std::snprintf(reinterpret_cast<char*>(record.data()) + 32, 75, "translation of %s",
                  word.c_str());
    if (writer.Add(record.data()) != tblOk) return false;
  }
  if (writer.Finish() != tblOk) return false;
  const std::vector<std::string_view> headwords(words.begin(), words.end());
  return WriteFoldedIndex(headwords, base + "-fold.dat", base + "-fold.dx", 0) == tblOk;
}

// The window over the big table, shown offscreen, with the caret in the search box.
struct TWindowFixture {
  QTemporaryDir folder;
  std::vector<std::string> words;
  std::vector<std::string> folded;  // words with ş or ţ, without them
  std::unique_ptr<TfrmDicMain> window;
  QLineEdit* box = nullptr;
  TDBGrid* grid = nullptr;

  TWindowFixture() {
    for (int i = 0; i < kEntries; ++i) words.push_back(Headword(i));
    std::sort(words.begin(), words.end());
    for (const std::string& word : words)
      if (FoldText(word) != word) folded.push_back(FoldText(word));
    if (!WriteTable(folder.path(), words)) return;
    window = std::make_unique<TfrmDicMain>(QStringList{folder.path()});
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return;
    box = window->findChild<QLineEdit*>(QStringLiteral("edCuvant"));
    grid = window->findChild<TDBGrid*>(QStringLiteral("grdDictionar"));
    box->setFocus();
  }
  bool Ready() const { return box && grid; }
  void Key(const QString& text, Qt::Key key = Qt::Key_unknown) {
    QTest::sendKeyEvent(QTest::Click, box, key, text, Qt::NoModifier);
    grid->viewport()->repaint();
  }
};

// Made on first use; destroyed by main while the application object still exists.
std::unique_ptr<TWindowFixture> gFixture;

TWindowFixture& Fixture() {
  if (!gFixture) gFixture = std::make_unique<TWindowFixture>();
  return *gFixture;
}

void BM_KeystrokeToGridUpdated(benchmark::State& state) {
  TWindowFixture& f = Fixture();
  if (!f.Ready()) {
    state.SkipWithError("cannot build the table");
    return;
  }
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> any(0, f.words.size() - 1);
  std::string word;
  size_t typed = 0;
  for (auto _ : state) {
    if (typed == word.size()) {  // start the next word in an empty box
      state.PauseTiming();
      f.box->clear();
      word = f.words[any(rng)];
      typed = 0;
      state.ResumeTiming();
    }
    f.Key(FromAnsiText(word.substr(typed++, 1)));
  }
  state.counters["goal_us"] = 1000;
}
BENCHMARK(BM_KeystrokeToGridUpdated)->Unit(benchmark::kMicrosecond);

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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir configHome;  // the window reads and writes its settings here, not in the user's
  qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
  QTemporaryDir runtimeHome;  // a single-instance folder of its own: never hands over
  qputenv("XDG_RUNTIME_DIR", runtimeHome.path().toLocal8Bit());
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Vexa Dictionary"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gFixture.reset();
  return 0;
}
