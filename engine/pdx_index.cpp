#include "engine/pdx_index.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/key_compare.h"
#include "engine/paradox.h"
#include "engine/pdx_stamp.h"
#include "engine/tbl.h"

// The index header shares the table header's layout.
static_assert(kPdxIndexEntrySizeAt == kPdxRecordSizeAt &&
              kPdxIndexHeaderSizeAt == kPdxHeaderSizeAt && kPdxIndexBlockKiBAt == kPdxBlockKiBAt &&
              kPdxIndexRootAt == kPdxRootAt && kPdxIndexLevelsAt == kPdxLevelsAt);

namespace {

// One read takes the header and, in the usual layout, the top block with it:
// a 2048-byte header and a 4 KiB block.
// The header and the first block of an index the writer makes, read at once.
constexpr int32_t kIndexHeadRead = kHeadSize + kPdxDefaultBlockSize;


}  // namespace

bool PdxParseIndexHeader(TBytes head, TPdxIndexHeader* header) {
  if (head.size() < kPdxIndexHeaderRead) return false;
  const TBytes b = head.first(kPdxIndexHeaderRead);
  uint16_t e = 0, hs = 0, root = 0;
  uint8_t p = 0, l = 0;
  // Every field lies inside the kPdxIndexHeaderRead bytes just checked.
  const bool ok = ReadU16LE(b, kPdxIndexEntrySizeAt, &e) &&
                  ReadU16LE(b, kPdxIndexHeaderSizeAt, &hs) && ReadU8(b, kPdxIndexBlockKiBAt, &p) &&
                  ReadU16LE(b, kPdxIndexRootAt, &root) && ReadU8(b, kPdxIndexLevelsAt, &l);
  *header = TPdxIndexHeader{e, hs, int32_t{p} * 1024, l, root};
  return ok && header->EntrySize > static_cast<int32_t>(kPdxIndexEntryTrailer) &&
         header->BlockSize > 0;
}

void PdxPutEntryTrailer(TMutableBytes entry, uint16_t child, uint16_t records) {
  if (entry.size() < kPdxIndexEntryTrailer) return;
  const size_t at = entry.size() - kPdxIndexEntryTrailer;
  // The three shorts lie inside the trailer just checked.
  (void)WritePdxShort(entry, at, child);
  (void)WritePdxShort(entry, at + 2, records);
  (void)WritePdxShort(entry, at + 4, 0);
}

int32_t PdxEntryChild(TBytes entry) {
  if (entry.size() < kPdxIndexEntryTrailer) return 0;
  uint16_t child = 0;
  return ReadPdxShort(entry, entry.size() - kPdxIndexEntryTrailer, &child) ? child : 0;
}

void TSideIndex::Reset() {
  file_.Close();
  cache_.Reset({});
  watched_ = trusted_ = false;
  state_ = idxNotLookedFor;
}

void TSideIndex::Forgo() {
  file_.Close();
  cache_.Reset({});
  watched_ = trusted_ = false;
  state_ = idxNone;
}

bool TSideIndex::Open(const std::string& path) {
  if (state_ != idxNotLookedFor) return state_ == idxOpen;
  state_ = file_.Open(path, true, true) ? idxOpen : idxNone;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  path_ = ec ? path : absolute.string();
  cache_.Reset({});
  watched_ = trusted_ = false;
  return state_ == idxOpen;
}

// Checks the open file against what its path names now. Another file there
// (the index rebuilt and renamed into place) is opened in its stead; any
// change drops what earlier searches kept. The path's stamp is asked only
// when the table's watch has seen a change since it was last found current
// while watched (or nothing is watched). False when the index cannot be used
// for this search (the new file is refused).
bool TSideIndex::Current(TTableHandle& table) {
  TChangeWatch& watch = table.Watch;
  if (table.SearchDepth == 0) watch.Poll();
  if (trusted_ && epoch_ == watch.Epoch()) return true;
  // Trusted at an earlier epoch: the watch saw a change, which the stamp may not show.
  const bool changed = trusted_;
  trusted_ = false;
  // Watched before the stamp is taken, so that no change after it goes unseen;
  // what was kept before the watch began is read again, as the stamp may not show a change.
  bool watchBegan = false;
  if (!watched_ && watch.Allowed()) {
    watch.WatchIndex(file_.Descriptor(), path_);
    watched_ = true;
    watchBegan = watch.WatchesIndex();
  }
  const TFileStamp now = TblPathStamp(path_);
  auto trust = [&] {
    trusted_ = watched_ && watch.WatchesIndex();
    epoch_ = watch.Epoch();
  };
  if (!changed && !watchBegan && now == cache_.Stamp()) {
    trust();
    return true;
  }
  if (now.Size >= 0 && !now.SameFile(TblFileStamp(file_.Descriptor()))) {
    TOsFile fresh;
    if (!fresh.Open(path_, true, true)) {
      cache_.Reset({});
      return false;
    }
    file_ = std::move(fresh);
    watched_ = false;  // the new file is watched at the next search, before its stamp is taken
  }
  cache_.Reset(now);
  if (now.Size >= 0) trust();
  return true;
}

// Index block n: as kept, from the bytes read at the start of the file (head),
// or read into block_ and kept as its level allows. Empty when the block lies
// beyond the end of the file or cannot be read.
TBytes TSideIndex::FetchBlock(const TPdxIndexHeader& h, int32_t n, TBytes head, bool lastLevel) {
  if (n < 1) return {};
  if (const TBytes kept = cache_.Block(n); !kept.empty()) return kept;
  const int64_t offset = h.HeaderSize + (int64_t{n} - 1) * h.BlockSize;
  if (offset + h.BlockSize <= static_cast<int64_t>(head.size()))
    return head.subspan(static_cast<size_t>(offset), static_cast<size_t>(h.BlockSize));
  block_.resize(static_cast<size_t>(h.BlockSize));
  const int32_t got = file_.ReadAt(offset, block_.data(), h.BlockSize);
  if (got <= 0) return {};
  const TBytes bytes(block_.data(), static_cast<size_t>(got));
  cache_.KeepBlock(n, bytes, lastLevel);
  return bytes;
}

// Does data block n begin inside the table file? Its size is asked again only
// when the block seems to lie beyond it.
bool TSideIndex::BlockInTable(const TTableHandle& table, int32_t n) {
  const int64_t start = TblBlockOffset(&table, n);
  if (n >= 1 && start < tableSizeSeen_) return true;
  tableSizeSeen_ = table.FileHandle.Size();
  return n >= 1 && start < tableSizeSeen_;
}

int32_t TSideIndex::StartBlock(TTableHandle& table, TBytes key, size_t keyWidth) {
  if (state_ != idxOpen || !Current(table)) return 1;
  if (!cache_.HasHead()) {
    head_.resize(kIndexHeadRead);
    const int32_t headRead = file_.ReadAt(0, head_.data(), kIndexHeadRead);
    if (headRead < 0) return 1;
    cache_.KeepHead(TBytes(head_.data(), static_cast<size_t>(headRead)));
  }
  const TBytes head = cache_.Head();
  TPdxIndexHeader h;
  if (!PdxParseIndexHeader(head, &h)) return 1;
  // An index made for another table (the pair was being replaced) is not used.
  if (!PdxIndexStampMatches(TBytes(table.Head), head)) return 1;
  // Entries of another width than the key column belong to another table.
  if (keyWidth > 0 && static_cast<size_t>(h.EntrySize) != keyWidth + kPdxIndexEntryTrailer) {
    distrust_ = "its entries hold keys of " +
                std::to_string(h.EntrySize - static_cast<int32_t>(kPdxIndexEntryTrailer)) +
                " bytes, the key column " + std::to_string(keyWidth);
    return 1;
  }
  if (key.size() > static_cast<size_t>(h.EntrySize)) return kIndexNoMatch;
  if (h.Levels == 0) return 1;

  key_.assign(key.begin(), key.end());
  if (key_.size() < keyWidth) key_.resize(keyWidth, 0);
  // The key is compared only within an entry.
  const size_t k = std::min(key_.size(), static_cast<size_t>(h.EntrySize));
  const size_t e = static_cast<size_t>(h.EntrySize);

  // The walk starts at the root block that the header names when it lies
  // inside the file, else at block 1.
  int32_t b = h.Root;
  TBytes block = FetchBlock(h, b, head, h.Levels == 1);
  if (block.empty() && b != 1) block = FetchBlock(h, b = 1, head, h.Levels == 1);
  int32_t held = b;
  for (int32_t level = 0; level < h.Levels; ++level) {
    if (b != held) {
      block = FetchBlock(h, b, head, level == h.Levels - 1);
      held = b;
    }
    if (block.empty()) return 1;
    // The entries the block header promises must lie inside the bytes read.
    int16_t last = 0;
    if (!ReadI16LE(block, kPdxBlockLastAt, &last) || last < 0) return 1;
    const size_t count = static_cast<size_t>(last / h.EntrySize + 1);
    if (!InBounds(block.size(), kParadoxBlockHeader, count * e)) return 1;
    const TBytes entries = block.subspan(kParadoxBlockHeader, count * e);
    auto entry = [&](size_t i) { return entries.subspan(i * e, e); };
    size_t lo = 0, hi = count;
    while (hi - lo > 1) {
      const size_t mid = (lo + hi) / 2;
      if (CompareKeyBytes(key_.data(), entry(mid).data(), k) < 0) hi = mid;
      else lo = mid;
    }
    // A key below entry 0 descends into entry 0, as the scan would find it there.
    b = PdxEntryChild(entry(lo));
    if (b == 0) return 1;
  }
  return BlockInTable(table, b) ? b : 1;
}
