// The width of a key column (a direction's headword, a folded side index's folded
// form): of the widths from kKeyWidthFloor bytes (or the longest key, when shorter) to
// the longest key (at most kKeyWidthMost), the one whose table takes the fewest bytes,
// counting its data blocks and what every key longer than the column costs besides
// (the widest of equals). Longer keys are stored cut to the width; their readers find
// them whole elsewhere. The floor keeps cut keys rare (they are read whole only for a
// key longer than the floor) and every key a person types whole in the column.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kKeyWidthFloor = 24;
inline constexpr size_t kKeyWidthMost = 255;

class TKeyLengths {
 public:
  void Add(size_t length) { ++counts_[length < kKeyWidthMost ? length : kKeyWidthMost]; }
  // The column width for the keys added (1 when none). restBytes: the bytes of a record
  // besides the key; headerBytes: a cut key is kept whole elsewhere in a header of this
  // many bytes besides the key's own; 0: a cut key costs nothing elsewhere.
  size_t Width(size_t restBytes, size_t headerBytes) const;
  // The narrowest width the rule allows: kKeyWidthFloor, or the longest key when shorter.
  size_t Narrowest() const;

 private:
  size_t Longest() const;
  std::array<int64_t, kKeyWidthMost + 1> counts_{};
};
