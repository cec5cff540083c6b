// Records whose stored articles are the same bytes share one blob of the memo file.
// GCIDE, for one, gives the same entry to every spelling and inflection it lists,
// so a third of its headwords repeat an article word for word. Sharing is safe for
// every later change of the table: the engine writes a changed memo to a new place
// and never reuses the room of an old one, so each record keeps reading its own.
// An article is known by its length and two independent 64-bit hashes of its bytes.
// Memory stays bounded: the articles kept are the last kMostKept to 2 * kMostKept
// remembered (records sharing an article mostly lie near each other: the compounds
// under one entry), in two generations, the older dropped when the newer is full.
// An article kept takes about 40 bytes: its key and its reference side by side in one
// array, and its place in a table of slots (twice as many as the articles kept).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class TSharedBlobs {
 public:
  // Articles shorter than this are stored for each record: a repeat saves little.
  static constexpr size_t kShortestShared = 48;
  static constexpr size_t kMostKept = 65536;  // articles a generation keeps
  // The size of the references kept: with another size every record stores its own article.
  static constexpr size_t kLongestReference = 10;

  // Copies into reference (referenceSize bytes) the blob reference of an article of
  // exactly these bytes stored before; else calls store, which stores the article and
  // writes its reference there, and keeps that reference for the records that follow.
  // Returns what store returns, true when the article was found.
  bool Share(std::string_view stored, uint8_t* reference, size_t referenceSize,
             const std::function<bool()>& store);

 private:
  struct TKey {
    uint64_t First = 0, Second = 0;
    uint32_t Size = 0;  // of the article (longer ones are never shared)
    bool operator==(const TKey&) const = default;
  };
  struct TKept {
    uint64_t First, Second;
    uint32_t Size;
    std::array<uint8_t, kLongestReference> Reference;
  };
  // The articles kept since the generation began, found by their key: Slots holds
  // each one's place in Kept plus one (0: a free slot), at the slot its first hash
  // picks or the next free one after it.
  struct TGeneration {
    std::vector<TKept> Kept;
    std::vector<uint32_t> Slots;
    const TKept* Find(const TKey& key) const;
    void Keep(const TKey& key, const uint8_t* reference);
  };
  static TKey KeyOf(std::string_view stored);
  TGeneration newer_, older_;
};
