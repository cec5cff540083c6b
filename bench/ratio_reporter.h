// A console reporter that also keeps each benchmark's wall and CPU time per
// iteration (ns), so a program can print ratios measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  struct TTimes {
    double Real = 0, Cpu = 0;
  };
  std::map<std::string, TTimes> Ns;  // by benchmark name, e.g. "BM_RecNoToEnd/1000000"
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations <= 0) continue;
      const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      Ns[r.benchmark_name()] = {r.GetAdjustedRealTime() * toNs, r.GetAdjustedCPUTime() * toNs};
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
