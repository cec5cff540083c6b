// Records whose articles are the same bytes share one blob: a repeat gets the reference
// of the first, within the window of articles remembered (kMostKept to 2 * kMostKept).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "dictionary/shared_blobs.h"

namespace {

using TReference = std::array<uint8_t, TSharedBlobs::kLongestReference>;

// An article of at least kShortestShared bytes, different for every n.
std::string Article(uint32_t n) {
  return "article " + std::to_string(n) + std::string(TSharedBlobs::kShortestShared, '.');
}

TReference ReferenceOf(uint32_t n) {
  TReference r{};
  for (size_t b = 0; b < 4; ++b) r[b] = static_cast<uint8_t>(n >> (8 * b));
  r[9] = 0xA5;
  return r;
}

// Shares article; returns whether it was stored, and the reference the record got.
struct TShared {
  bool Stored = false;
  TReference Reference{};
};
TShared Share(TSharedBlobs& blobs, const std::string& article, uint32_t storedAs) {
  TShared out;
  blobs.Share(article, out.Reference.data(), out.Reference.size(), [&] {
    out.Stored = true;
    out.Reference = ReferenceOf(storedAs);
    return true;
  });
  return out;
}

TEST(SharedBlobs, RepeatGetsTheFirstReference) {
  TSharedBlobs blobs;
  EXPECT_TRUE(Share(blobs, Article(1), 1).Stored);
  EXPECT_TRUE(Share(blobs, Article(2), 2).Stored);
  const TShared repeat = Share(blobs, Article(1), 3);
  EXPECT_FALSE(repeat.Stored);
  EXPECT_EQ(repeat.Reference, ReferenceOf(1));
  // Same size, other bytes: stored apart.
  EXPECT_TRUE(Share(blobs, Article(3), 4).Stored);
}

TEST(SharedBlobs, ShortArticlesAndOtherReferenceSizesAreStoredEachTime) {
  TSharedBlobs blobs;
  const std::string shortArticle(TSharedBlobs::kShortestShared - 1, 'x');
  EXPECT_TRUE(Share(blobs, shortArticle, 1).Stored);
  EXPECT_TRUE(Share(blobs, shortArticle, 2).Stored);
  uint8_t wide[TSharedBlobs::kLongestReference + 1] = {};
  int stores = 0;
  for (int n = 0; n < 2; ++n)
    blobs.Share(Article(7), wide, sizeof wide, [&] { return ++stores > 0; });
  EXPECT_EQ(stores, 2);
}

TEST(SharedBlobs, AFailedStoreIsNotRemembered) {
  TSharedBlobs blobs;
  TReference r{};
  EXPECT_FALSE(blobs.Share(Article(1), r.data(), r.size(), [] { return false; }));
  EXPECT_TRUE(Share(blobs, Article(1), 2).Stored);
}

// The older generation is still asked; an article remembered before it was dropped is
// stored again.
TEST(SharedBlobs, WindowKeepsTwoGenerations) {
  TSharedBlobs blobs;
  constexpr uint32_t kKept = TSharedBlobs::kMostKept;
  for (uint32_t n = 0; n < 2 * kKept; ++n) ASSERT_TRUE(Share(blobs, Article(n), n).Stored);
  // Articles 0 .. kKept - 1 are the older generation, the rest the newer (full).
  const TShared old = Share(blobs, Article(0), 1u << 30);
  EXPECT_FALSE(old.Stored);
  EXPECT_EQ(old.Reference, ReferenceOf(0));
  EXPECT_FALSE(Share(blobs, Article(2 * kKept - 1), 1u << 30).Stored);
  // One more: the newer becomes the older, the first generation goes.
  EXPECT_TRUE(Share(blobs, Article(2 * kKept), 2 * kKept).Stored);
  EXPECT_TRUE(Share(blobs, Article(1), 1u << 30).Stored);
  const TShared kept = Share(blobs, Article(kKept), 1u << 30);
  EXPECT_FALSE(kept.Stored);
  EXPECT_EQ(kept.Reference, ReferenceOf(kKept));
}

}  // namespace
