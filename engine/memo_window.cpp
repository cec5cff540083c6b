/*
 * Answers reads of a file from memory where one held stretch covers the whole range: the current
 * window first, then the small stretches kept from earlier jumps. Otherwise the file is read and
 * the window refilled. Size, window and stretches must describe the same file state, so Forget
 * drops them together, and Follow must see a new generation before the next read.
 */
#include "engine/memo_window.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether the bytes [at, at + count) lie within bytes, read from offset start.
bool Holds(int64_t start, const std::vector<uint8_t>& bytes, int64_t at, int64_t count) {
  // Subtracts rather than adding at + count, which could overflow for a huge offset.
  return at >= start && at - start <= static_cast<int64_t>(bytes.size()) &&
         count <= static_cast<int64_t>(bytes.size()) - (at - start);
}

}  // namespace

void TMemoWindow::Forget() {
  size_ = -1;
  start_ = 0;
  bytes_.clear();
  jumps_.clear();
  nextJump_ = 0;
  kept_.reset();
}

void TMemoWindow::KeepJump() {
  if (bytes_.empty() || bytes_.size() > static_cast<size_t>(kJump)) return;
  TStretch stretch{start_, std::move(bytes_)};
  bytes_.clear();
  if (jumps_.size() < kJumpsKept) {
    jumps_.push_back(std::move(stretch));
  } else {
    jumps_[nextJump_] = std::move(stretch);
    nextJump_ = (nextJump_ + 1) % kJumpsKept;
  }
}

void TMemoWindow::Follow(uint64_t generation) {
  if (generation == generation_) return;
  generation_ = generation;
  Forget();
}

int64_t TMemoWindow::Size(const TOsFile& file, int64_t atLeast) {
  if (size_ < 0 || atLeast > size_) size_ = file.Size();
  return size_;
}

int32_t TMemoWindow::ReadAt(const TOsFile& file, int64_t offset, void* buffer, int32_t n) {
  if (offset < 0 || n < 0) return -1;
  if (n == 0) return 0;
  if (!Holds(start_, bytes_, offset, n)) {
    for (const TStretch& jump : jumps_) {
      if (!Holds(jump.Start, jump.Bytes, offset, n)) continue;
      // The window stays put, so a forward walk resumes from it afterwards.
      std::memcpy(buffer, jump.Bytes.data() + (offset - jump.Start), static_cast<size_t>(n));
      return n;
    }
    if (n > kSpan) return file.ReadAt(offset, buffer, n);
    const int64_t end = start_ + static_cast<int64_t>(bytes_.size());
    // With bytes 0 to 4095 held, offset 8191 still counts as forward, 8192 as a jump.
    const bool forward = !bytes_.empty() && offset >= start_ && offset - end < kJump;
    const int64_t wanted = forward ? kSpan : kJump;
    KeepJump();
    // Up to the kept size when it is known: no read call is spent on finding the end.
    const int64_t left = size_ > offset ? size_ - offset : wanted;
    // Never below n, even past the kept size, so bytes appended since are still read.
    const auto span = static_cast<int32_t>(std::max<int64_t>(n, std::min<int64_t>(wanted, left)));
    bytes_.resize(static_cast<size_t>(span));
    const int32_t got = file.ReadAt(offset, bytes_.data(), span);
    if (got < 0) {
      bytes_.clear();
      return -1;
    }
    bytes_.resize(static_cast<size_t>(got));
    start_ = offset;
  }
  const int64_t from = offset - start_;
  // A short read leaves fewer than n bytes here.
  const int64_t count = std::min<int64_t>(n, static_cast<int64_t>(bytes_.size()) - from);
  std::memcpy(buffer, bytes_.data() + from, static_cast<size_t>(count));
  return static_cast<int32_t>(count);
}
