/*
 * Serves byte ranges of a file's text from a buffer that grows as the file is read forward. Get
 * reads on until the range is held; in ascending mode it also drops what lies below the offset, so
 * offsets must not go back. A failure or the end of the text is remembered and stops further
 * reading. The view Get hands out points into the buffer and lasts only until the next call that
 * reads.
 */
#include "dictionary/article_window.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr size_t kReadBytes = size_t{1} << 16;
// The gzip trailer ends with the length of the member's text, mod 2^32, little-endian.
constexpr int kGzipSizeBytes = 4;

}  // namespace

bool TArticleWindow::Open(const std::string& path, bool ascending, std::string* error) {
  path_ = path;
  ascending_ = ascending;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    ended_ = true;
    return true;
  }
  return in_.Open(path, error);
}

bool TArticleWindow::ReadMore() {
  if (ended_ || failed_) return false;
  // Erasing waits until the dropped bytes are at least half the buffer, so no erase moves more
  // bytes than it frees.
  if (heldAt_ > 0 && heldAt_ >= held_.size() / 2) {
    held_.erase(0, heldAt_);
    heldAt_ = 0;
  }
  const size_t was = held_.size();
  held_.resize(was + kReadBytes);
  const int64_t n = in_.Read(held_.data() + was, kReadBytes);
  held_.resize(was + static_cast<size_t>(std::max<int64_t>(n, 0)));
  if (n < 0) {
    failed_ = true;
    error_ = in_.Error();
  }
  if (n == 0) ended_ = true;
  return n > 0;
}

void TArticleWindow::DropBelow(uint64_t offset) {
  if (!ascending_ || offset <= start_) return;
  // An offset beyond the held text drops just what is held; Get repeats this after each read, so a
  // long skip does not pile up.
  const uint64_t drop = std::min<uint64_t>(offset - start_, held_.size() - heldAt_);
  heldAt_ += static_cast<size_t>(drop);
  start_ += drop;
}

TArticleWindow::TResult TArticleWindow::Get(uint64_t offset, uint64_t size,
                                            std::string_view* bytes) {
  if (ascending_ && offset < start_) {
    failed_ = true;
    error_ = path_ + ": an article was asked for out of order";
    return TResult::Failed;
  }
  DropBelow(offset);
  // Subtracting after the first test avoids offset + size, which could wrap around.
  while (TextSize() < offset || TextSize() - offset < size) {
    if (!ReadMore()) return failed_ ? TResult::Failed : TResult::PastEnd;
    DropBelow(offset);
  }
  *bytes = std::string_view(held_).substr(heldAt_ + static_cast<size_t>(offset - start_),
                                          static_cast<size_t>(size));
  return TResult::Got;
}

// Reading to the end brings out errors in text that no Get reached.
bool TArticleWindow::Finish(std::string* error) {
  while (ReadMore()) DropBelow(TextSize());
  if (failed_) *error = error_;
  return !failed_;
}

int64_t TArticleWindow::TextSizeHint() const {
  if (ended_ && start_ == 0 && held_.empty()) return 0;
  if (!in_.Compressed()) return in_.FileSize();
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char tail[kGzipSizeBytes];
  const int64_t size = in_.FileSize();
  int64_t hint = 0;
  if (size > kGzipSizeBytes &&
      ::pread(fd, tail, sizeof tail, size - kGzipSizeBytes) == kGzipSizeBytes)
    hint =
        int64_t{tail[0]} | int64_t{tail[1]} << 8 | int64_t{tail[2]} << 16 | int64_t{tail[3]} << 24;
  ::close(fd);
  // Only a hint: a text of 5 GiB in one gzip member gives 1 GiB.
  return hint;
}
