#include "engine/memo_window.h"

#include <algorithm>
#include <cstring>

void TMemoWindow::Forget() {
  size_ = -1;
  start_ = 0;
  bytes_.clear();
  kept_.reset();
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
  const auto inside = [this](int64_t at, int64_t count) {
    return at >= start_ && at - start_ <= static_cast<int64_t>(bytes_.size()) &&
           count <= static_cast<int64_t>(bytes_.size()) - (at - start_);
  };
  if (!inside(offset, n)) {
    if (n > kSpan) return file.ReadAt(offset, buffer, n);
    const int64_t end = start_ + static_cast<int64_t>(bytes_.size());
    const bool forward = !bytes_.empty() && offset >= start_ && offset - end < kJump;
    const int64_t wanted = forward ? kSpan : kJump;
    // Up to the kept size when it is known: no read call is spent on finding the end.
    const int64_t left = size_ > offset ? size_ - offset : wanted;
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
  const int64_t count = std::min<int64_t>(n, static_cast<int64_t>(bytes_.size()) - from);
  std::memcpy(buffer, bytes_.data() + from, static_cast<size_t>(count));
  return static_cast<int32_t>(count);
}
