#include "dictionary/shared_blobs.h"

#include <algorithm>
#include <functional>

namespace {

// FNV-1a, 64 bits: independent of the standard library's string hash.
uint64_t Fnv1a(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return h;
}

}  // namespace

TSharedBlobs::TKey TSharedBlobs::KeyOf(std::string_view stored) {
  return TKey{std::hash<std::string_view>{}(stored), Fnv1a(stored), stored.size()};
}

bool TSharedBlobs::Find(std::string_view stored, uint8_t* reference, size_t referenceSize) const {
  if (stored.size() < kShortestShared) return false;
  const TKey key = KeyOf(stored);
  for (const TGeneration* generation : {&newer_, &older_}) {
    const auto found = generation->find(key);
    if (found == generation->end() || found->second.size() != referenceSize) continue;
    std::copy(found->second.begin(), found->second.end(), reference);
    return true;
  }
  return false;
}

void TSharedBlobs::Remember(std::string_view stored, const uint8_t* reference,
                            size_t referenceSize) {
  if (stored.size() < kShortestShared) return;
  if (newer_.size() >= kMostKept) {
    older_ = std::move(newer_);
    newer_ = TGeneration();
  }
  newer_.emplace(KeyOf(stored), std::vector<uint8_t>(reference, reference + referenceSize));
}
