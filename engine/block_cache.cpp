/*
 * Pairs a dense array of kept blocks with a table from block number to slot, and the two change
 * together. Keep fills both, evicting first when room runs short; Block only looks up; Reset
 * empties both and withdraws trust.
 */
#include "engine/block_cache.h"

#include <utility>

void TBlockCache::Reset(const TFileStamp& stamp) {
  stamp_ = stamp;
  ++generation_;
  trusted_ = false;
  // Clears only the slots in use, and does so before kept_ loses the block numbers.
  for (const TKept& k : kept_) slotOf_[static_cast<size_t>(k.Number)] = 0;
  kept_.clear();
  bytes_ = 0;
}

TBytes TBlockCache::Block(int32_t n) const {
  if (n < 0 || static_cast<size_t>(n) >= slotOf_.size()) return {};
  const int32_t slot = slotOf_[static_cast<size_t>(n)];
  if (slot == 0) return {};
  const std::vector<uint8_t>& bytes = kept_[static_cast<size_t>(slot - 1)].Bytes;
  return TBytes(bytes.data(), bytes.size());
}

void TBlockCache::Keep(int32_t n, TBytes bytes) {
  if (n < 0 || n > kHighestBlock || bytes.empty() || bytes.size() > kRoom) return;
  if (static_cast<size_t>(n) >= slotOf_.size()) slotOf_.resize(static_cast<size_t>(n) + 1, 0);
  if (slotOf_[static_cast<size_t>(n)] != 0) return;
  // Ends at the latest with kept_ empty, since a block larger than kRoom was turned away above.
  while (bytes_ + bytes.size() > kRoom && !kept_.empty()) {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    const size_t victim = random_ % kept_.size();
    bytes_ -= kept_[victim].Bytes.size();
    slotOf_[static_cast<size_t>(kept_[victim].Number)] = 0;
    // The last block fills the gap: with 5 kept and victim 1, kept_[4] moves to index 1 and its
    // slot becomes 2. A victim that is itself last must skip this, or its cleared slot would be
    // set again.
    if (victim + 1 != kept_.size()) {
      kept_[victim] = std::move(kept_.back());
      slotOf_[static_cast<size_t>(kept_[victim].Number)] = static_cast<int32_t>(victim + 1);
    }
    kept_.pop_back();
  }
  kept_.push_back(TKept{n, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  slotOf_[static_cast<size_t>(n)] = static_cast<int32_t>(kept_.size());
  bytes_ += bytes.size();
}
