#include "engine/block_cache.h"

void TBlockCache::Reset(const TFileStamp& stamp) {
  stamp_ = stamp;
  blocks_.clear();
  kept_.clear();
  bytes_ = 0;
}

TBytes TBlockCache::Block(int32_t n) const {
  auto it = blocks_.find(n);
  return it == blocks_.end() ? TBytes() : TBytes(it->second.data(), it->second.size());
}

void TBlockCache::Keep(int32_t n, TBytes bytes) {
  if (bytes.empty() || bytes.size() > kRoom || blocks_.count(n)) return;
  while (bytes_ + bytes.size() > kRoom && !kept_.empty()) {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    const size_t victim = random_ % kept_.size();
    auto it = blocks_.find(kept_[victim]);
    bytes_ -= it->second.size();
    blocks_.erase(it);
    kept_[victim] = kept_.back();
    kept_.pop_back();
  }
  blocks_.emplace(n, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  kept_.push_back(n);
  bytes_ += bytes.size();
}
