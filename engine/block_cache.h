// The data blocks of a table that positioning lands on (searches, positions by
// record number), kept between them so that a search that lands on a block met
// before reads nothing. Bounded: up to kRoom bytes, a block picked at random
// making way once full. It belongs to one state of the table file: the reader
// drops it when the file's stamp changes, and every write through the engine
// drops it. Once its stamp has been found current while the file was watched
// (engine/change_watch.h), it is trusted for as long as the watch's epoch
// stays. Found by block number through a flat slot table (no hashing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/bytes.h"
#include "engine/file_stamp.h"

class TBlockCache {
 public:
  static constexpr size_t kRoom = size_t{8} << 20;
  // Blocks numbered above this are not kept (the slot table stays small).
  static constexpr int32_t kHighestBlock = 1 << 20;

  // Forgets every block and belongs to the file in the state stamp from now on.
  void Reset(const TFileStamp& stamp);
  const TFileStamp& Stamp() const { return stamp_; }
  // Counts the Resets: what was read beside the blocks belongs to one count.
  uint64_t Generation() const { return generation_; }
  // Trusted at epoch: found current at that epoch of the watch, not reset since.
  bool TrustedAt(uint64_t epoch) const { return trusted_ && epoch == epoch_; }
  bool Trusted() const { return trusted_; }
  void Trust(uint64_t epoch) {
    trusted_ = true;
    epoch_ = epoch;
  }

  // Block n as kept (empty when it is not).
  TBytes Block(int32_t n) const;
  // Keeps block n as read (bytes as many as were delivered, at least one).
  void Keep(int32_t n, TBytes bytes);

 private:
  struct TKept {
    int32_t Number = 0;
    std::vector<uint8_t> Bytes;
  };
  TFileStamp stamp_;
  uint64_t generation_ = 0;
  bool trusted_ = false;
  uint64_t epoch_ = 0;
  std::vector<int32_t> slotOf_;  // by block number: index into kept_ + 1, 0 when not kept
  std::vector<TKept> kept_;
  size_t bytes_ = 0;
  uint32_t random_ = 2463534242u;  // xorshift state: which block makes way
};
