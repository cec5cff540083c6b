// Progress of a long dictionary build on stderr: a bar redrawn in place when
// stderr is a terminal, otherwise a line every tenth. Short jobs show nothing.
// Bars of jobs running on several threads take turns on the one line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A request to stop the build, made by a signal handler (it only sets a lock-free
// flag) and met by the next TProgress::Advance, which throws TBuildStopped; the
// build then unwinds and its partial files are removed on the way (TFileSet).
void RequestBuildStop();
bool BuildStopRequested();
struct TBuildStopped : std::runtime_error {
  TBuildStopped() : std::runtime_error("stopped") {}
};

class TProgress {
 public:
  // total: units of work (lines, bytes, records); below the threshold nothing is shown.
  TProgress(std::string label, int64_t total);
  ~TProgress();  // finishes the bar line
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  // done: units finished so far. Throws TBuildStopped once a stop was requested.
  void Advance(int64_t done);

  static constexpr int64_t kThreshold = 50000;

 private:
  void Draw(int percent);
  std::string label_;
  int64_t total_;
  bool shown_;
  bool terminal_;
  int lastPercent_ = -1;
};
