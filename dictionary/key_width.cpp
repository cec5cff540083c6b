/*
 * Prices each candidate key width in one pass over the length counts, from the longest down, and
 * keeps the cheapest.
 */
#include "dictionary/key_width.h"

#include <algorithm>

#include "engine/pdx_writer.h"

size_t TKeyLengths::Longest() const {
  // Starting at 1 keeps Narrowest above 0, so the descending size_t loop in Width ends.
  size_t longest = 1;
  for (size_t n = 0; n <= kKeyWidthMost; ++n)
    if (counts_[n] > 0) longest = std::max(longest, n);
  return longest;
}

size_t TKeyLengths::Narrowest() const { return std::min(kKeyWidthFloor, Longest()); }

size_t TKeyLengths::Width(size_t restBytes, size_t headerBytes) const {
  int64_t total = 0;
  for (int64_t count : counts_) total += count;
  const size_t longest = Longest(), floor = Narrowest();
  // From the longest width down, keys of the width passed become cut ones.
  int64_t cutCost = 0, bestCost = -1;
  size_t best = longest;
  for (size_t width = longest; width >= floor; --width) {
    const int64_t perBlock =
        std::max(1, TblRecordsPerBlock(kPdxDefaultBlockSize, static_cast<int32_t>(width + restBytes)));
    // Rounds up to whole blocks: 101 records at 50 per block give (101 + 49) / 50 = 3.
    const int64_t cost = (total + perBlock - 1) / perBlock * kPdxDefaultBlockSize + cutCost;
    if (bestCost < 0 || cost < bestCost) bestCost = cost, best = width;
    // Charged after pricing, since keys of exactly this width are cut only at narrower ones.
    if (headerBytes > 0) cutCost += counts_[width] * static_cast<int64_t>(width + headerBytes);
  }
  return best;
}
