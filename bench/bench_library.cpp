// A rebuild of the user's library (vexa-table library build) against mkdict of
// the same sources, in the same run (goal: at most 1.5x): FreeDict deu-eng
// (Debian dict-freedict-deu-eng, 519k entries) and GCIDE (Debian dict-gcide, 204k),
// each skipped when not installed. Both are given explanatory kinds (deu-eng "ro",
// GCIDE "en"): turned around, deu-eng's English terms and GCIDE's headwords together
// pass what er.dat can hold, for mkdict as for the library.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/process_run.h"
#include "bench/ratio_reporter.h"

namespace fs = std::filesystem;

namespace {

const char* kDeuEng = "/usr/share/dictd/freedict-deu-eng.index";
const char* kGcide = "/usr/share/dictd/gcide.index";

fs::path Scratch() {
  static const fs::path dir =
      fs::temp_directory_path() / ("vexa_bench_library_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// The sources present, as mkdict arguments and as library add arguments.
std::vector<std::vector<std::string>> Sources() {
  std::vector<std::vector<std::string>> sources;
  if (fs::exists(kDeuEng)) sources.push_back({"deu-eng", "--ro", kDeuEng, "ro"});
  if (fs::exists(kGcide)) sources.push_back({"GCIDE", "--en", kGcide, "en"});
  return sources;
}

std::vector<std::string> MkdictArgs() {
  std::vector<std::string> args{BesideMe("vexa-table"), "mkdict"};
  for (const auto& s : Sources()) args.insert(args.end(), {"--name", s[0], s[1], s[2]});
  args.insert(args.end(), {"--out", (Scratch() / "mkdict").string()});
  return args;
}

std::vector<std::string> LibraryArgs(const std::string& library, const std::string& action) {
  return {BesideMe("vexa-table"), "library", "--library", library, action};
}

// Adds every source to a new library, one by one with its kind; false when one fails.
bool AddAll(const std::string& library) {
  fs::remove_all(library);
  for (const auto& s : Sources()) {
    std::vector<std::string> args = LibraryArgs(library, "add");
    args.insert(args.end(), {s[2], "--name", s[0], "--kind", s[3]});
    if (!RunQuiet(args).Ok) return false;
  }
  return true;
}

void BM_Mkdict(benchmark::State& state) { RunCommand(state, MkdictArgs()); }

void BM_LibraryBuild(benchmark::State& state) {
  const std::string library = (Scratch() / "library").string();
  if (!AddAll(library)) {
    state.SkipWithError("library add failed");
    return;
  }
  RunCommand(state, LibraryArgs(library, "build"));
}

}  // namespace

BENCHMARK(BM_Mkdict)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LibraryBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  if (Sources().empty()) {
    std::printf("library rebuild: neither %s nor %s installed; skipped\n", kDeuEng, kGcide);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(Scratch());
  std::string names;
  for (const auto& s : Sources()) names += (names.empty() ? "" : " + ") + s[0];
  const double mkdict = reporter.Ns["BM_Mkdict/iterations:3/real_time"].Real;
  const double build = reporter.Ns["BM_LibraryBuild/iterations:3/real_time"].Real;
  if (mkdict > 0 && build > 0) {
    const double ratio = build / mkdict;
    std::printf("library rebuild of %s: %.2f s, mkdict of the same sources: %.2f s, ratio %.2f "
                "(goal <= 1.5): %s\n",
                names.c_str(), build / 1e9, mkdict / 1e9, ratio, ratio <= 1.5 ? "met" : "MISSED");
  }
  return 0;
}
