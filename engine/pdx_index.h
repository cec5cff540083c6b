// The Paradox primary index (.PX layout) of a table: its header, its entries
// and the walk from the top block down to the data block where a key belongs.
// TPdxTableWriter writes it beside the table (x.dat -> x.dx); TSideIndex reads
// it for the prefix search. Values are little-endian unless said otherwise.
//
// Header (the first 122 bytes are read):
//   OFFSET SIZE MEANING
//   0      2    entry size E = key bytes + 6-byte trailer
//   2      2    header size H = file offset of index block 1
//   5      1    block size in KiB; P = value * 1024
//   30     2    root block number (the walk starts there when it lies in the file)
//   32     1    number of index levels L to walk
// Block n starts at H + (n - 1) * P; its 6-byte header holds at offset 4 the
// offset of its last entry from the first, (entries - 1) * E, signed; the
// entries follow in ascending key order.
// Entry (E bytes):
//   0      E-6  key: the table's first column as the table stores it
//   E-6    2    child block, a Paradox short (high byte first, top bit
//               inverted) read as unsigned: an index block on the levels above
//               the last, a data block of the table on the last
//   E-4    2    records under the child, a Paradox short (at most 32767)
//   E-2    2    0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/bytes.h"
#include "engine/index_cache.h"
#include "base/file/os_file.h"

struct TTableHandle;

constexpr size_t kPdxIndexHeaderRead = 122;
constexpr size_t kPdxIndexEntryTrailer = 6;

// Header offsets of the index file.
constexpr size_t kPdxIndexEntrySizeAt = 0;
constexpr size_t kPdxIndexHeaderSizeAt = 2;
constexpr size_t kPdxIndexBlockKiBAt = 5;
constexpr size_t kPdxIndexRootAt = 30;
constexpr size_t kPdxIndexLevelsAt = 32;

// Header values the walk uses.
struct TPdxIndexHeader {
  int32_t EntrySize = 0;   // E
  int32_t HeaderSize = 0;  // H
  int32_t BlockSize = 0;   // P
  int32_t Levels = 0;      // L
  int32_t Root = 0;
};

// Parses the first bytes of an index file. False when they are fewer than
// kPdxIndexHeaderRead, the entry holds no key byte or the block size is 0.
bool PdxParseIndexHeader(TBytes head, TPdxIndexHeader* header);

// Writes entry trailer values into the E bytes of an entry whose key is in place.
void PdxPutEntryTrailer(TMutableBytes entry, uint16_t child, uint16_t records);
// The child block number of an entry of E bytes (0 when the entry is shorter than a trailer).
int32_t PdxEntryChild(TBytes entry);

// State of a table's side index.
enum TIndexState : uint8_t {
  idxNone = 0,          // looked for and not opened; stays for the life of the handle
  idxNotLookedFor = 1,  // every successful TblOpen starts here
  idxOpen = 2,          // the file is open (unshared) until the table is closed
};

// Returned by TSideIndex::StartBlock when the key cannot be found in the table.
constexpr int32_t kIndexNoMatch = 0;

// The side index of one open table: its state, its file and the scratch of a walk.
// Only these members change the state.
class TSideIndex {
 public:
  TIndexState State() const { return state_; }
  // The index is to be looked for at the next search (TblOpen).
  void Reset();
  // The table is searched without its index from now on; an open index is closed.
  void Forgo();
  // When not looked for yet: opens path read-only and unshared. Returns whether
  // the index is open. A missing or refused file is no error. The file stays
  // open with the table; its header and blocks are kept between searches (see
  // TIndexCache) for as long as the file at path is the one open, unchanged:
  // its stamp is asked again whenever the table's watch has seen a change.
  bool Open(const std::string& path);

  // Walks the open index from its root down to a data block of table. key is
  // compared padded with zero bytes up to keyWidth (not cut when longer).
  // Returns the data block; 1 when the index is damaged, names a block past
  // the table's end or holds entries of another width than keyWidth (the scan
  // then starts at the first data block; Distrust says why for the last);
  // kIndexNoMatch when the key is longer than an index entry.
  int32_t StartBlock(TTableHandle& table, TBytes key, size_t keyWidth);
  // Why the last search did not trust the index and scanned the table instead
  // (entries of another width than the key column, or led past records of the
  // key), or empty when it was trusted or not asked.
  const std::string& Distrust() const { return distrust_; }
  void SetDistrust(std::string why) { distrust_ = std::move(why); }

 private:
  bool Current(TTableHandle& table);
  TBytes FetchBlock(const TPdxIndexHeader& h, int32_t n, TBytes head, bool lastLevel);
  bool BlockInTable(const TTableHandle& table, int32_t block);

  TIndexState state_ = idxNone;
  TOsFile file_;
  std::string path_;            // the index file, made absolute when opened
  TIndexCache cache_;           // what the searches keep of file_
  std::vector<uint8_t> head_;   // the start of the file, reused
  std::vector<uint8_t> block_;  // one index block, reused
  std::vector<uint8_t> key_;    // the padded key, reused
  int64_t tableSizeSeen_ = 0;   // the table file's size when last asked
  bool watched_ = false;        // file_ is the index the table's watch watches
  bool trusted_ = false;        // cache_ found current at epoch_ of the watch
  uint64_t epoch_ = 0;
  std::string distrust_;
};
