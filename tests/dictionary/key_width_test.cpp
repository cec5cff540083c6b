// The width of a key column: the one that gives the fewest bytes, never below the floor
// of 24 bytes (or the longest key), the widest of equals.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "dictionary/key_width.h"

namespace {

struct TWidthCase {
  const char* Name;
  std::vector<std::pair<size_t, int64_t>> Keys;  // length, how many
  size_t HeaderBytes;                            // 0: a cut key costs nothing elsewhere
  size_t Width;
};

TEST(KeyWidth, FewestBytesAboveTheFloor) {
  const TWidthCase cases[] = {
      {"no keys", {}, 24, 1},
      {"few keys: one block either way, none cut", {{5, 10}, {40, 3}}, 24, 40},
      {"keys shorter than the floor", {{3, 50000}, {20, 50000}}, 24, 20},
      {"a few long keys among many short ones are cut", {{10, 100000}, {100, 1000}}, 24, 24},
      {"keys all alike: a cut never pays for its header", {{31, 1000000}}, 24, 31},
      {"cut keys that cost nothing elsewhere", {{31, 1000000}}, 0, 24},
      {"the width of a key a cut would cost more than it saves", {{10, 100000}, {60, 90000}}, 24, 60},
      {"past the widest column", {{300, 5}}, 24, 255},
  };
  for (const TWidthCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKeyLengths lengths;
    for (const auto& [length, count] : c.Keys)
      for (int64_t i = 0; i < count; ++i) lengths.Add(length);
    EXPECT_EQ(lengths.Width(66, c.HeaderBytes), c.Width);
  }
}

}  // namespace
