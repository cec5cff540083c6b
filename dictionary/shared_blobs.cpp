/*
 * Avoids storing equal blobs twice: Share looks a blob up among those stored lately and copies out
 * the reference kept for it, calling store only when none is found. Blobs are matched by two
 * hashes and their size; the bytes are not kept. Entries sit in two generations, and when the
 * newer is full it replaces the older, which bounds the memory.
 */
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
  // The last 1 to 7 bytes are padded with zeros; the size mixed in at the start tells "a" from "a"
  // followed by a zero byte.
  if (at < bytes.size()) std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  h = (h ^ tail) * kOdd;
  return h ^ (h >> 32);
}

// At most half the slots are ever taken, so the probing loops always reach a free one.
constexpr size_t kSlots = 2 * TSharedBlobs::kMostKept;  // a power of two

}  // namespace

TSharedBlobs::TKey TSharedBlobs::KeyOf(std::string_view stored) {
  return TKey{std::hash<std::string_view>{}(stored), WordHash(stored),
              static_cast<uint32_t>(stored.size())};
}

const TSharedBlobs::TKept* TSharedBlobs::TGeneration::Find(const TKey& key) const {
  if (Slots.empty()) return nullptr;
  for (size_t slot = key.First % kSlots;; slot = (slot + 1) % kSlots) {
    // A slot holds the entry's index plus one, so 3 means Kept[2] and 0 means free.
    const uint32_t at = Slots[slot];
    if (at == 0) return nullptr;
    const TKept& kept = Kept[at - 1];
    if (kept.First == key.First && kept.Second == key.Second && kept.Size == key.Size)
      return &kept;
  }
}

void TSharedBlobs::TGeneration::Keep(const TKey& key, const uint8_t* reference) {
  if (Slots.empty()) Slots.assign(kSlots, 0);
  size_t slot = key.First % kSlots;
  while (Slots[slot] != 0) slot = (slot + 1) % kSlots;
  TKept& kept = Kept.emplace_back(TKept{key.First, key.Second, key.Size, {}});
  std::copy(reference, reference + kLongestReference, kept.Reference.begin());
  Slots[slot] = static_cast<uint32_t>(Kept.size());
}

bool TSharedBlobs::Share(std::string_view stored, uint8_t* reference, size_t referenceSize,
                         const std::function<bool()>& store) {
  if (stored.size() < kShortestShared || stored.size() > UINT32_MAX ||
      referenceSize != kLongestReference)
    return store();
  const TKey key = KeyOf(stored);  // hashed once, for the lookup and for keeping
  for (const TGeneration* generation : {&newer_, &older_})
    if (const TKept* found = generation->Find(key)) {
      std::copy(found->Reference.begin(), found->Reference.end(), reference);
      return true;
    }
  // On success store must have filled reference, which is kept below. A failure keeps nothing, so
  // an equal blob later calls store again.
  if (!store()) return false;
  if (newer_.Kept.size() >= kMostKept) {
    older_ = std::move(newer_);
    newer_ = TGeneration();
  }
  newer_.Keep(key, reference);
  return true;
}
