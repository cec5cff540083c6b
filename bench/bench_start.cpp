// The window's start against a bare Qt window, offscreen, in one run:
//   BM_WindowFirstPaint  TfrmDicMain made over a 1,000,000-headword RO->EN table
//                        (side index and folded side index beside it), shown, until
//                        its grid has painted its first screen of entries
//   BM_BareFirstPaint    a QWidget holding an empty QTableView, shown, until the
//                        table view has painted
//   BM_WindowSettled     as BM_WindowFirstPaint, then the event loop run until nothing is
//                        left to do: what the window makes after its first screen is
//                        counted here (not in the ratio)
// Each iteration makes and shows a new window and ends with the event-loop pass in which
// the paint was done (that pass also hands the painted frame to the platform); the
// application object, fonts and styles are loaded once, before any runs. Prints
// window / bare window (goal: 1.2 or less).
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_dic_main.h"
#include "bench/ratio_reporter.h"
#include "bench/window_bench_env.h"
#include "engine/pdx_writer.h"
#include "platform/ui/db_grid.h"
#include "dictionary/fold_index.h"

namespace {

constexpr int kEntries = 1000000;

std::string Headword(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%c%c%07d", 'a' + (i / 40000) % 26, 'a' + (i / 1600) % 25, i);
  return text;
}

bool WriteTable(const QString& folder) {
  std::vector<std::string> words;
  for (int i = 0; i < kEntries; ++i) words.push_back(Headword(i));
  std::sort(words.begin(), words.end());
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
  return WriteFoldedIndex(base + ".dat", base + "-fold.dat", base + "-fold.dx", 0) == tblOk;
}

const QTemporaryDir& TableFolder() {
  static QTemporaryDir folder;
  static const bool written = WriteTable(folder.path());
  (void)written;
  return folder;
}

// Notes the first paint of one widget.
class TPaintWatch : public QObject {
 public:
  bool Painted = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) Painted = true;
    return QObject::eventFilter(watched, event);
  }
};

// Shows window and runs the event loop until target has painted; false after 10 s. The
// pass that delivers the paint event paints the whole window and flushes the frame before
// it returns.
bool ShowUntilPainted(QWidget* window, QWidget* target) {
  TPaintWatch watch;
  target->installEventFilter(&watch);
  window->show();
  QElapsedTimer limit;
  limit.start();
  while (!watch.Painted && limit.elapsed() < 10000) QCoreApplication::processEvents();
  target->removeEventFilter(&watch);
  return watch.Painted;
}

// Runs the event loop until a pass finds nothing to do (at most 100 passes).
void RunUntilIdle() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  for (int pass = 0; pass < 100 && dispatcher->processEvents(QEventLoop::AllEvents); ++pass) {
  }
}

void WindowStart(benchmark::State& state, bool settle) {
  const QStringList folders{TableFolder().path()};
  for (auto _ : state) {
    auto window = std::make_unique<TfrmDicMain>(folders);
    auto* grid = window->findChild<TDBGrid*>(QStringLiteral("grdDictionar"));
    if (!grid || !ShowUntilPainted(window.get(), grid->viewport())) {
      state.SkipWithError("the window did not paint its grid");
      return;
    }
    if (settle) RunUntilIdle();
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}

void BM_WindowFirstPaint(benchmark::State& state) { WindowStart(state, false); }
void BM_WindowSettled(benchmark::State& state) { WindowStart(state, true); }

void BM_BareFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());  // owned by the window
    auto* view = new QTableView(window.get());
    auto* model = new QStandardItemModel(0, 2, view);
    view->setModel(model);
    layout->addWidget(view);
    window->resize(400, 300);
    if (!ShowUntilPainted(window.get(), view->viewport())) {
      state.SkipWithError("the bare window did not paint");
      return;
    }
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_BareFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WindowFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WindowSettled)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  TWindowBenchEnv env;
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Vexa Dictionary"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableFolder();  // written before any is timed
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto w = reporter.Ns.find("BM_WindowFirstPaint/min_time:1.000");
  const auto b = reporter.Ns.find("BM_BareFirstPaint/min_time:1.000");
  if (w != reporter.Ns.end() && b != reporter.Ns.end() && b->second.Real > 0 && b->second.Cpu > 0)
    std::printf("window start / bare window: %.2fx wall, %.2fx CPU (goal <= 1.2x: %s)\n",
                w->second.Real / b->second.Real, w->second.Cpu / b->second.Cpu,
                w->second.Real / b->second.Real <= 1.2 ? "met" : "NOT met");
  else
    std::printf("window start / bare window: n/a (a benchmark did not run)\n");
  const auto settled = reporter.Ns.find("BM_WindowSettled/min_time:1.000");
  if (settled != reporter.Ns.end() && b != reporter.Ns.end() && b->second.Real > 0 &&
      b->second.Cpu > 0)
    std::printf("window settled / bare window: %.2fx wall, %.2fx CPU (with the work done after "
                "the first paint)\n",
                settled->second.Real / b->second.Real, settled->second.Cpu / b->second.Cpu);
  benchmark::Shutdown();
  return 0;
}
