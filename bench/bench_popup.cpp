// From a word selected in another program to the popup shown with its entry, on
// 1,000,000-headword RO->EN and EN->RO tables with their side indexes and folded side
// indexes, offscreen: the selection change reaches the window's scanner, the word is
// looked up by the lookup rule held to whole words, the popup is filled, placed, shown and
// painted.
//   BM_PopupRomanianWord  a Romanian headword with ş or ţ: found at the first step
//   BM_PopupEnglishWord   an English headword: the Romanian exact step misses first
//   BM_PopupFoldedWord    a Romanian headword selected without its ş or ţ: every step
//                         before the Romanian folded one runs and misses
//   BM_PopupNoHeadword    a word no table holds: every step runs, nothing is shown
// Goal: under 50 ms from the selection change to the popup shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/frm_dic_main.h"
#include "app/frm_word_popup.h"
#include "app/word_scan.h"
#include "bench/window_bench_env.h"
#include "dictionary/fold_index.h"
#include "dataset/fold.h"
#include "engine/pdx_writer.h"
#include "platform/ui/ansi_text.h"

namespace {

constexpr int kEntries = 1000000;

// Romanian headwords as bench_keystroke makes them: a second letter s or t is always the
// Windows-1250 ş or ţ.
std::string RoHeadword(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%c%c%07d", 'a' + (i / 40000) % 26, 'a' + (i / 1600) % 25, i);
  if (text[1] == 's') text[1] = '\xBA';
  if (text[1] == 't') text[1] = '\xFE';
  return text;
}

// English headwords: plain letters, each ending in "x", so a Romanian headword selected
// without its diacritics only begins an English one.
std::string EnHeadword(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%c%c%07dx", 'a' + (i / 40000) % 26, 'a' + (i / 1600) % 25, i);
  return text;
}

bool WriteTable(const QString& folder, const char* base, const char* key, uint8_t keySize,
                const char* value, uint8_t valueSize, const std::vector<std::string>& words) {
  TPdxTableDef def;
  def.TableName = std::string(base) + ".dat";
  def.Fields = {{key, pxtAlpha, keySize}, {value, pxtAlpha, valueSize}};
  const std::string path = folder.toStdString() + "/" + base;
  TPdxTableWriter writer;
  if (writer.Create(path + ".dat", path + ".dx", def) != tblOk) return false;
  std::vector<uint8_t> record(writer.RecordSize());
  for (const std::string& word : words) {
    std::fill(record.begin(), record.end(), 0);
    std::memcpy(record.data(), word.data(), word.size());
    std::snprintf(reinterpret_cast<char*>(record.data()) + keySize, valueSize, "translation of %s",
                  word.c_str());
    if (writer.Add(record.data()) != tblOk) return false;
  }
  if (writer.Finish() != tblOk) return false;
  return WriteFoldedIndex(path + ".dat", path + "-fold.dat", path + "-fold.dx", 0) == tblOk;
}

std::vector<std::string> Sorted(std::string (*make)(int)) {
  std::vector<std::string> words;
  words.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) words.push_back(make(i));
  std::sort(words.begin(), words.end());
  return words;
}

// The window over the big tables, hidden as in the notification area, its selection
// trigger on.
struct TPopupFixture {
  QTemporaryDir folder;
  std::vector<std::string> ro = Sorted(RoHeadword);
  std::vector<std::string> en = Sorted(EnHeadword);
  std::vector<std::string> roDiacritics;  // Romanian words with ş or ţ
  std::unique_ptr<TfrmDicMain> window;
  TWordScan* scan = nullptr;
  TfrmWordPopup* popup = nullptr;

  TPopupFixture() {
    for (const std::string& word : ro)
      if (FoldText(word) != word) roDiacritics.push_back(word);
    if (!WriteTable(folder.path(), "re", "ROMANA", 32, "ENGLEZA", 75, ro) ||
        !WriteTable(folder.path(), "er", "ENGLEZA", 31, "ROMANA", 70, en))
      return;
    window = std::make_unique<TfrmDicMain>(QStringList{folder.path()});
    window->StartInTray();
    scan = window->findChild<TWordScan*>(QStringLiteral("wordScan"));
    if (scan) scan->SetScanSelection(true);
  }
  bool Ready() const { return scan && !roDiacritics.empty(); }
  // One selection change, through to the popup painted; returns whether it showed. The
  // popup window is made at its first showing.
  bool Select(const QString& text) {
    scan->TextArrived(QClipboard::Selection, text);
    if (!popup)
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<TfrmWordPopup*>(widget)) popup = found;
    if (!popup || !popup->isVisible()) return false;
    popup->repaint();
    return true;
  }
};

std::unique_ptr<TPopupFixture> gFixture;

TPopupFixture& Fixture() {
  if (!gFixture) gFixture = std::make_unique<TPopupFixture>();
  return *gFixture;
}

// Selects words drawn from words (each made into the selected text by as), expecting the
// popup to show or not.
void RunSelections(benchmark::State& state, const std::vector<std::string>& words,
                   QString (*as)(const std::string&), bool shows) {
  TPopupFixture& f = Fixture();
  if (!f.Ready()) {
    state.SkipWithError("cannot build the tables");
    return;
  }
  std::mt19937 rng(static_cast<unsigned>(words.size()));
  std::uniform_int_distribution<size_t> any(0, words.size() - 1);
  for (auto _ : state) {
    state.PauseTiming();
    if (f.popup) f.popup->hide();
    const QString text = as(words[any(rng)]);
    state.ResumeTiming();
    if (f.Select(text) != shows) {
      state.SkipWithError("the popup did not follow the word");
      return;
    }
  }
  state.counters["goal_ms"] = 50;
}

QString AsStored(const std::string& word) { return FromAnsiText(word); }
QString WithoutDiacritics(const std::string& word) { return FromAnsiText(FoldText(word)); }
QString NoHeadword(const std::string& word) { return FromAnsiText(word) + QStringLiteral("qq"); }

void BM_PopupRomanianWord(benchmark::State& state) {
  RunSelections(state, Fixture().roDiacritics, AsStored, true);
}
BENCHMARK(BM_PopupRomanianWord)->Unit(benchmark::kMillisecond);

void BM_PopupEnglishWord(benchmark::State& state) {
  RunSelections(state, Fixture().en, AsStored, true);
}
BENCHMARK(BM_PopupEnglishWord)->Unit(benchmark::kMillisecond);

void BM_PopupFoldedWord(benchmark::State& state) {
  RunSelections(state, Fixture().roDiacritics, WithoutDiacritics, true);
}
BENCHMARK(BM_PopupFoldedWord)->Unit(benchmark::kMillisecond);

void BM_PopupNoHeadword(benchmark::State& state) {
  RunSelections(state, Fixture().ro, NoHeadword, false);
}
BENCHMARK(BM_PopupNoHeadword)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TWindowBenchEnv env;
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Vexa Dictionary"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gFixture.reset();
  return 0;
}
