// Progress of a long dictionary build on stderr: a bar redrawn in place when
// stderr is a terminal, otherwise a line every tenth. Short jobs show nothing.
// Bars of jobs running on several threads take turns on the one line.
#pragma once

#include <cstdint>
#include <string>

class TProgress {
 public:
  // total: units of work (lines, bytes, records); below the threshold nothing is shown.
  TProgress(std::string label, int64_t total);
  ~TProgress();  // finishes the bar line
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  void Advance(int64_t done);  // done: units finished so far

  static constexpr int64_t kThreshold = 50000;

 private:
  void Draw(int percent);
  std::string label_;
  int64_t total_;
  bool shown_;
  bool terminal_;
  int lastPercent_ = -1;
};
