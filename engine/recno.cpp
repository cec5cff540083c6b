// Positioning by record number: the record on which a walk toward a number
// ends, found from the numbering rules and, for Paradox, from a map of the
// block chain instead of by stepping through the records in between.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/bytes.h"
#include "engine/paradox.h"
#include "engine/tbl.h"

namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

// Records a Paradox block serves once read: what its header promises, cut to the
// bytes the read delivers and to the block area.
uint16_t ParadoxBlockCount(const TTableHandle* h, int16_t lastOffset, int64_t delivered) {
  const int64_t recSize = h->RecordSize;
  if (lastOffset < 0 || recSize <= 0) return 0;
  const int64_t room = std::min<int64_t>(delivered, h->BufferSize) - kParadoxBlockHeader;
  if (room < recSize) return 0;
  const int64_t promised = (int64_t{lastOffset} + recSize) / recSize;
  return static_cast<uint16_t>(std::min<int64_t>({promised, room / recSize, UINT16_MAX}));
}

// Block headers read many blocks at a time: a chain that runs forward through
// the file costs one read per chunk rather than one per block.
class THeaderReader {
 public:
  explicit THeaderReader(const TOsFile& file) : file_(file), chunk_(kChunk) {}
  // The header bytes at offset: kParadoxBlockHeader, fewer at the end of the file.
  TBytes At(int64_t offset) {
    const int64_t end = start_ + length_;
    const bool inside = offset >= start_ && offset < end;
    const bool cut = offset + int64_t{kParadoxBlockHeader} > end && length_ == kChunk;
    if (!inside || cut) {
      start_ = offset;
      length_ = file_.ReadAt(offset, chunk_.data(), kChunk);
      failed_ = length_ < 0;
      if (failed_) length_ = 0;
    }
    const int64_t available =
        std::clamp<int64_t>(start_ + length_ - offset, 0, int64_t{kParadoxBlockHeader});
    return TBytes(chunk_.data() + (offset - start_), static_cast<size_t>(available));
  }
  bool Failed() const { return failed_; }

 private:
  static constexpr int32_t kChunk = 256 * 1024;
  const TOsFile& file_;
  std::vector<uint8_t> chunk_;
  int64_t start_ = 0;
  int32_t length_ = 0;
  bool failed_ = false;
};

// Follows the block chain from FirstBlock as the walk forward does, reading
// only the 6-byte block headers. Numbers ascend when every block lies after
// the one before it and names it as its predecessor (the walk back then meets
// the same blocks in reverse).
void BuildParadoxMap(TTableHandle* h, TRecNoMap& map) {
  map.Blocks.clear();
  map.Ascending = h->RecordSize > 0 && h->BlockSize > kParadoxBlockHeader + h->RecordSize - 1;
  const int64_t size = map.Stamp.Size;
  const int64_t limit = TblWalkLimit(h, size);
  int64_t block = h->FirstBlock;
  uint16_t expectedPrev = 0;
  THeaderReader reader(h->FileHandle);
  while (block != 0 && map.Ascending) {
    const int64_t offset = TblBlockOffset(h, static_cast<int32_t>(std::min<int64_t>(block, INT32_MAX)));
    if (block < 1 || block > UINT16_MAX || offset > kMaxPosition ||
        static_cast<int64_t>(map.Blocks.size()) >= limit) {
      map.Ascending = false;
      break;
    }
    const int64_t delivered = std::clamp<int64_t>(size - offset, 0, h->BufferSize);
    const TBytes bytes = delivered > 0 ? reader.At(offset) : TBytes();
    if (reader.Failed()) {
      map.Ascending = false;  // the walk would stop on a failed read
      break;
    }
    uint16_t next = 0, prev = 0;
    int16_t lastOffset = -1;
    const bool whole = ReadU16LE(bytes, kPdxBlockNextAt, &next) &&
                       ReadU16LE(bytes, kPdxBlockPrevAt, &prev) &&
                       ReadI16LE(bytes, kPdxBlockLastAt, &lastOffset);
    if (!whole) next = prev = 0;  // the walk ends on a block without a whole header
    if (prev != expectedPrev || (!map.Blocks.empty() && block <= map.Blocks.back().Block))
      map.Ascending = false;
    const uint16_t count = whole ? ParadoxBlockCount(h, lastOffset, delivered) : 0;
    map.Blocks.push_back(TBlockMapEntry{static_cast<uint16_t>(block), count});
    expectedPrev = static_cast<uint16_t>(block);
    block = next;
  }
  if (!map.Ascending) map.Blocks.clear();
  map.Blocks.shrink_to_fit();
}

// Sequential families: record n lies at DataStart + (n - 1) * RecordSize. The
// numbers ascend for the records of blocks FirstBlock..LastBlock; a file that
// holds whole records past them (served by a walk from the block behind
// LastBlock) is left to the walk.
int64_t SequentialRecords(const TTableHandle* h, int64_t fileSize) {
  if (h->RecordSize == 0 || h->BlockSize < h->RecordSize || fileSize < h->DataStart) return -1;
  const int64_t whole = (fileSize - h->DataStart) / h->RecordSize;
  const int64_t inBlocks = int64_t{h->LastBlock} * (h->BlockSize / h->RecordSize);
  return whole <= inBlocks ? whole : -1;
}

// The position of the stored record that a walk toward value meets first
// (live or not): direction > 0 the first numbered at least value, else the
// last numbered at most value. False when there is none.
bool SequentialSlot(const TTableHandle* h, int64_t records, int64_t value, int direction,
                    int64_t* position) {
  const int64_t n = direction > 0 ? std::max<int64_t>(value, 1) : std::min(value, records);
  if (n < 1 || n > records) return false;
  *position = int64_t{h->DataStart} + (n - 1) * h->RecordSize;
  return *position <= kMaxPosition;
}

bool ParadoxSlot(const TTableHandle* h, const TRecNoMap& map, int64_t value, int direction,
                 int64_t* position) {
  const int64_t perBlock = TblRecordsPerBlock(h->BlockSize, h->RecordSize);
  const auto firstNo = [&](const TBlockMapEntry& e) { return perBlock * (e.Block - 1) + 1; };
  const auto lastNo = [&](const TBlockMapEntry& e) { return perBlock * (e.Block - 1) + e.Count; };
  const auto& blocks = map.Blocks;
  auto at = blocks.end();
  int64_t slot = 0;
  if (direction > 0) {
    at = std::partition_point(blocks.begin(), blocks.end(),
                              [&](const TBlockMapEntry& e) { return lastNo(e) < value; });
    while (at != blocks.end() && at->Count == 0) ++at;
    if (at == blocks.end()) return false;
    slot = std::max<int64_t>(value - firstNo(*at), 0);
  } else {
    auto after = std::partition_point(blocks.begin(), blocks.end(),
                                      [&](const TBlockMapEntry& e) { return firstNo(e) <= value; });
    while (after != blocks.begin() && std::prev(after)->Count == 0) --after;
    if (after == blocks.begin()) return false;
    at = std::prev(after);
    slot = std::min<int64_t>(value - firstNo(*at), at->Count - 1);
  }
  *position = TblBlockOffset(h, at->Block) + kParadoxBlockHeader + slot * h->RecordSize;
  return *position <= kMaxPosition;
}

enum class TLanding { Found, None, Failed };

// Makes current the live record a walk toward value ends on, if there is one.
TLanding SeekLive(TTableHandle* h, int64_t value, int direction) {
  const TRecNoMap& map = h->RecNoMap;
  int64_t position = 0;
  const bool slot =
      IsParadoxFamily(h->Format)
          ? ParadoxSlot(h, map, value, direction, &position)
          : SequentialSlot(h, SequentialRecords(h, map.Stamp.Size), value, direction, &position);
  if (!slot) return TLanding::None;
  if (TblGotoPosition(h, static_cast<int32_t>(position)) != tblOk ||
      h->Buffer->GetPosition() != position)
    return TLanding::Failed;
  TblUpdateRecordNumber(h);
  TResult r = TblCurrent(h, nullptr, nullptr);
  // Deleted records (dBASE, Clarion) are stepped over as the walk does.
  if (r == tblRecordDeleted)
    r = direction > 0 ? TblNext(h, nullptr, nullptr) : TblPrior(h, nullptr, nullptr);
  if (r == tblOk) return TLanding::Found;
  return r == tblAtEnd || r == tblAtBegin ? TLanding::None : TLanding::Failed;
}

}  // namespace

void TblForgetRecNoMap(TTableHandle* h) {
  if (!h) return;
  h->RecNoMap.Built = false;
  h->RecNoMap.Trusted = false;
  h->RecNoMap.Blocks.clear();
  h->DataBlocks.Reset({});
}

bool TblRecNoAscends(TTableHandle* h) {
  if (!h || !h->Buffer || h->RecordSize == 0 || h->BlockSize <= 0) return false;
  TRecNoMap& map = h->RecNoMap;
  TChangeWatch& watch = h->Watch;
  if (h->SearchDepth > 0 && map.Built && map.Trusted && map.TrustedEpoch == watch.Epoch())
    return map.Ascending;
  // The watch is set before the stamp is taken, so that no change after it goes unseen.
  if (h->SearchDepth > 0) watch.WatchTable(h->FileHandle.Descriptor());
  const TFileStamp stamp = TblFileStamp(h->FileHandle.Descriptor());
  map.Trusted = false;
  if (stamp.Size < 0) return false;
  if (h->SearchDepth > 0 && watch.WatchesTable()) {
    map.Trusted = true;
    map.TrustedEpoch = watch.Epoch();
  }
  if (!map.Built || !(map.Stamp == stamp)) {
    map.Stamp = stamp;
    map.Built = true;
    if (IsParadoxFamily(h->Format)) {
      BuildParadoxMap(h, map);
    } else {
      map.Blocks.clear();
      map.Ascending = IsSequentialFamily(h->Format) && h->FirstBlock == 1 &&
                      SequentialRecords(h, stamp.Size) >= 0;
    }
  }
  return map.Ascending;
}

TResult TblSeekRecNo(TTableHandle* h, int32_t value, int direction) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  if (!TblRecNoAscends(h)) return tblCannotSeek;
  const TLanding landing = SeekLive(h, value, direction);
  if (landing != TLanding::None) return landing == TLanding::Found ? tblOk : tblCannotSeek;
  // None in that direction: the walk ends on the last (first) live record.
  const int64_t far = direction > 0 ? std::numeric_limits<int64_t>::max() / 4
                                    : std::numeric_limits<int64_t>::min() / 4;
  switch (SeekLive(h, far, -direction)) {
    case TLanding::Found:
      return direction > 0 ? tblAtEnd : tblAtBegin;
    case TLanding::None:
      return tblBufferEmpty;
    default:
      return tblCannotSeek;
  }
}
