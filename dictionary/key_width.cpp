#include "dictionary/key_width.h"

#include <algorithm>

namespace {

constexpr int64_t kCutOneIn = 1000;  // keys a column may cut: at most one in this many

}  // namespace

size_t TKeyLengths::Width() const {
  int64_t total = 0;
  size_t longest = 1;
  for (size_t n = 0; n <= kKeyWidthMost; ++n)
    if (counts_[n] > 0) total += counts_[n], longest = std::max(longest, n);
  const size_t floor = std::min(kKeyWidthFloor, longest);
  int64_t longer = 0;  // keys longer than the width tried
  size_t width = longest;
  while (width > floor && longer + counts_[width] <= total / kCutOneIn) longer += counts_[width--];
  return width;
}
