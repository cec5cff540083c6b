// The width of a key column (a direction's headword, a folded side index's folded
// form): the smallest that holds whole all but about one key in a thousand, at least
// kKeyWidthFloor bytes (never wider than the longest key), at most 255 bytes. The
// longer keys are stored cut to the width; their readers find them whole elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kKeyWidthFloor = 24;
inline constexpr size_t kKeyWidthMost = 255;

class TKeyLengths {
 public:
  void Add(size_t length) { ++counts_[length < kKeyWidthMost ? length : kKeyWidthMost]; }
  // The column width for the keys added (1 when none).
  size_t Width() const;

 private:
  std::array<int64_t, kKeyWidthMost + 1> counts_{};
};
