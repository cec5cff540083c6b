/*
 * Turns counts of finished work into a bar or lines on stderr, and carries a stop request from a
 * signal handler to the jobs, which meet it in Advance.
 */
#include "dictionary/progress.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Held while a bar is drawn or ended, so that lines of two jobs never mix.
std::mutex g_drawing;

}  // namespace

TProgress::TProgress(std::string label, int64_t total)
    : label_(std::move(label)),
      total_(total),
      shown_(total >= kThreshold),
      terminal_(::isatty(2) != 0) {}

TProgress::~TProgress() {
  if (!shown_ || lastPercent_ < 0) return;
  if (lastPercent_ < 100) Draw(100);
  // Taken only after Draw returns, since Draw locks the same non-recursive mutex.
  std::lock_guard<std::mutex> hold(g_drawing);
  if (terminal_) std::fputc('\n', stderr);
}

void RequestBuildStop() { g_stop.store(true, std::memory_order_relaxed); }

bool BuildStopRequested() { return g_stop.load(std::memory_order_relaxed); }

void TProgress::Advance(int64_t done) {
  // Tested before shown_, so jobs too short for a bar stop too.
  if (BuildStopRequested()) throw TBuildStopped();
  if (!shown_ || total_ <= 0) return;
  int percent = static_cast<int>(done * 100 / total_);
  if (percent > 100) percent = 100;
  const int step = terminal_ ? 1 : 10;
  // In steps of 10, 37 and 39 share a tenth and 40 draws. The sign test is needed because -1 / 10
  // is 0, which would hide the first line.
  if (percent / step == lastPercent_ / step && lastPercent_ >= 0) return;
  Draw(percent);
}

void TProgress::Draw(int percent) {
  lastPercent_ = percent;
  std::lock_guard<std::mutex> hold(g_drawing);
  if (terminal_) {
    constexpr int kWidth = 30;
    char bar[kWidth + 1];
    // 50 percent fills 50 * 30 / 100 = 15 places.
    for (int i = 0; i < kWidth; ++i) bar[i] = i < percent * kWidth / 100 ? '#' : '.';
    bar[kWidth] = 0;
    std::fprintf(stderr, "\rmkdict: %-16s [%s] %3d%%", label_.c_str(), bar, percent);
  } else {
    std::fprintf(stderr, "mkdict: %s %d%%\n", label_.c_str(), percent);
  }
  std::fflush(stderr);
}
