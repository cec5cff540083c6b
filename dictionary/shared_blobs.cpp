#include "dictionary/shared_blobs.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// A 64-bit hash of the bytes taken eight at a time (multiply and fold), independent
// of the standard library's string hash.
uint64_t WordHash(std::string_view bytes) {
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  uint64_t h = bytes.size() * kOdd;
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    h = (h ^ word) * kOdd;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  if (at < bytes.size()) std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  h = (h ^ tail) * kOdd;
  return h ^ (h >> 32);
}

}  // namespace

TSharedBlobs::TKey TSharedBlobs::KeyOf(std::string_view stored) {
  return TKey{std::hash<std::string_view>{}(stored), WordHash(stored),
              static_cast<uint32_t>(stored.size())};
}

bool TSharedBlobs::Share(std::string_view stored, uint8_t* reference, size_t referenceSize,
                         const std::function<bool()>& store) {
  if (stored.size() < kShortestShared || stored.size() > UINT32_MAX ||
      referenceSize != kLongestReference)
    return store();
  const TKey key = KeyOf(stored);  // hashed once, for the lookup and for keeping
  for (const TGeneration* generation : {&newer_, &older_}) {
    const auto found = generation->find(key);
    if (found == generation->end()) continue;
    std::copy(found->second.begin(), found->second.end(), reference);
    return true;
  }
  if (!store()) return false;
  if (newer_.size() >= kMostKept) {
    older_ = std::move(newer_);
    newer_ = TGeneration();
  }
  std::array<uint8_t, kLongestReference> kept;
  std::copy(reference, reference + kLongestReference, kept.begin());
  newer_.emplace(key, kept);
  return true;
}
