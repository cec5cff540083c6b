// Texts known by their bytes, for the builder's tables of texts met again: an
// open-addressing table of 32-bit values, each slot holding its text's hash
// beside the value, so a lookup reads the text itself only when the hashes
// agree and growing never reads a text. The caller keeps the texts; a value
// names one (textOf(value) gives its bytes).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class TTextTable {
 public:
  static uint32_t HashOf(std::string_view bytes) {
    const uint64_t h = std::hash<std::string_view>()(bytes);
    return static_cast<uint32_t>(h ^ (h >> 32));
  }
  // The value stored for bytes (hash as HashOf gives it), or nullptr.
  template <typename TTextOf>
  const uint32_t* Find(std::string_view bytes, uint32_t hash, TTextOf textOf) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const TSlot& s = slots_[i];
      if (s.Value == kEmpty) return nullptr;
      if (s.Hash == hash && textOf(s.Value) == bytes) return &s.Value;
    }
  }
  // Adds a value whose text is not in the table yet.
  void Insert(uint32_t hash, uint32_t value) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    Place(hash, value);
    ++size_;
  }
  size_t Size() const { return size_; }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct TSlot {
    uint32_t Hash = 0, Value = kEmpty;
  };
  void Place(uint32_t hash, uint32_t value) {
    size_t i = hash & mask_;
    while (slots_[i].Value != kEmpty) i = (i + 1) & mask_;
    slots_[i] = {hash, value};
  }
  void Grow() {
    std::vector<TSlot> old(std::max<size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const TSlot& s : old)
      if (s.Value != kEmpty) Place(s.Hash, s.Value);
  }
  std::vector<TSlot> slots_;
  size_t mask_ = 0, size_ = 0;
};
