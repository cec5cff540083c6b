// The record block buffer: one block of the table file and a cursor on one
// record inside it, plus the block layout of the table.
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/bytes.h"
#include "engine/family.h"
#include "engine/paradox.h"
#include "engine/tbl.h"

namespace {

// Truncates a 64-bit value into the 32-bit range (saturating).
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Records of the raw block that may be copied: what the block promises, cut to
// what was delivered and to what fits the area behind the block header.
int32_t RecordsToLoad(const TTableHandle* h, const IBuffer& b, int32_t promised, int32_t base) {
  if (b.RecSize <= 0 || promised <= 0) return 0;
  const int64_t delivered = std::min<int64_t>(h->BytesRead, b.AreaSize) - base;
  if (delivered < b.RecSize) return 0;
  return static_cast<int32_t>(std::min<int64_t>(promised, delivered / b.RecSize));
}

// Paradox: chain numbers from the block header and the records it promises.
int32_t LoadParadoxHeader(TTableHandle* h, const IBuffer& b) {
  TBytes block(b.Block.data(), std::min<size_t>(b.Block.size(), std::max(h->BytesRead, 0)));
  uint16_t next = 0, prev = 0;
  int16_t lastOffset = -1;
  if (!ReadU16LE(block, kPdxBlockNextAt, &next) || !ReadU16LE(block, kPdxBlockPrevAt, &prev) ||
      !ReadI16LE(block, kPdxBlockLastAt, &lastOffset)) {
    h->NextBlock = h->PrevBlock = 0;  // no whole block header was read
    return 0;
  }
  h->NextBlock = next;
  h->PrevBlock = prev;
  if (lastOffset < 0 || b.RecSize <= 0) return 0;
  return (lastOffset + b.RecSize) / b.RecSize;
}

}  // namespace

// ---- IBuffer ---------------------------------------------------------------

IBuffer::IBuffer(TTableHandle* table) : Table(table) {
  AreaSize = std::max(table->BufferSize, 0);
  RecSize = table->RecordSize;
  SlotBase = IsParadoxFamily(table->Format) ? kParadoxBlockHeader : 0;
  Records.assign(static_cast<size_t>(AreaSize) + kBufferSlack, 0);
  Block.assign(static_cast<size_t>(AreaSize) + kBufferSlack, 0);
  Current = Records.data();
}

void IBuffer::GoFirst() {
  Slot = 1;
  Current = Records.data();
}

void IBuffer::GoLast() {
  Slot = Count;
  if (Slot >= 1) Current = Records.data() + static_cast<size_t>(Slot - 1) * RecSize;
}

bool IBuffer::AtFirst() const { return Slot <= 1 || Count == 0; }
bool IBuffer::AtLast() const { return Slot >= Count || Count == 0; }

void IBuffer::Next() {
  if (AtLast()) return;
  ++Slot;
  Current = Records.data() + static_cast<size_t>(Slot - 1) * RecSize;
}

void IBuffer::Prior() {
  if (AtFirst()) return;
  --Slot;
  Current = Records.data() + static_cast<size_t>(Slot - 1) * RecSize;
}

void IBuffer::Clear() {
  Slot = 0;
  Count = 0;
}

int32_t IBuffer::GetPosition() const {
  return Clamp32(int64_t{BlockStart} + SlotBase + (int64_t{Slot} - 1) * RecSize);
}

bool IBuffer::SeekPosition(int32_t position) {
  if (Count <= 0 || RecSize <= 0) return false;
  const int64_t lowest = int64_t{BlockStart} + SlotBase;
  const int64_t highest = lowest + (int64_t{Count} - 1) * RecSize;
  if (position < lowest || position > highest) return false;
  Slot = static_cast<int32_t>((position - lowest) / RecSize) + 1;
  Current = Records.data() + static_cast<size_t>(Slot - 1) * RecSize;
  return true;
}

void IBuffer::DeleteCurrent() {
  if (Count <= 0 || Slot < 1 || Slot > Count) return;
  const TFormatKind format = Table->Format;
  if (const uint8_t mark = DeletedMark(format)) {
    Current[0] = mark;
  } else if (IsParadoxFamily(format)) {
    const size_t size = static_cast<size_t>(RecSize);
    const size_t at = static_cast<size_t>(Slot - 1) * size;
    const size_t behind = static_cast<size_t>(Count - Slot) * size;
    std::memmove(Records.data() + at, Records.data() + at + size, behind);
    if (kParadoxBlockHeader + at + size + behind <= Block.size())
      std::memmove(Block.data() + kParadoxBlockHeader + at,
                   Block.data() + kParadoxBlockHeader + at + size, behind);
    int16_t lastOffset = 0;
    // Written where it was just read: the write cannot fail.
    if (ReadI16LE(TBytes(Block), kPdxBlockLastAt, &lastOffset))
      (void)WriteU16LE(TMutableBytes(Block), kPdxBlockLastAt,
                       static_cast<uint16_t>(lastOffset - RecSize));
    if (Slot == Count) {
      --Slot;
      if (Slot >= 1) Current = Records.data() + static_cast<size_t>(Slot - 1) * size;
    }
    --Count;
  }
}

// ---- Block layout ------------------------------------------------------------

void TblComputeBlockLayout(TTableHandle* h) {
  if (!h || !IsSequentialFamily(h->Format)) return;
  h->FirstBlock = 1;
  if (h->RecordSize == 0 || h->BlockSize < h->RecordSize) {
    h->LastBlock = 0;
    return;
  }
  const int64_t perBlock = h->BlockSize / h->RecordSize;
  const int64_t records = static_cast<uint32_t>(h->RecordCount);
  int64_t last = (records + perBlock - 1) / perBlock;
  // A header that promises more records than the file holds is held to the
  // blocks that exist, so that no walk reads through empty blocks.
  const int64_t fileSize = h->FileHandle.Size();
  if (fileSize >= 0) {
    const int64_t dataBytes = std::max<int64_t>(fileSize - h->DataStart, 0);
    last = std::min(last, (dataBytes + h->BlockSize - 1) / h->BlockSize);
  }
  h->LastBlock = Clamp32(last);
}

int64_t TblBlockOffset(const TTableHandle* h, int32_t block) {
  return int64_t{h->DataStart} + (int64_t{block} - 1) * h->BlockSize;
}

int32_t TblRecordsPerBlock(int32_t blockSize, int32_t recordSize) {
  if (recordSize <= 0 || blockSize <= kParadoxBlockHeader) return 0;
  return (blockSize - kParadoxBlockHeader) / recordSize;
}

int64_t TblWalkLimit(const TTableHandle* h, int64_t fileSize) {
  if (fileSize < 0 || h->BlockSize <= 0) return 1;
  return std::max<int64_t>(fileSize - h->DataStart, 0) / h->BlockSize + 2;
}

void TblLoadBlock(TTableHandle* h) {
  IBuffer& b = *h->Buffer;
  b.BlockStart = h->BufferPos;
  h->CurBlock = h->BlockSize > 0 ? (h->BufferPos - h->DataStart) / h->BlockSize + 1 : 1;
  b.Count = 0;
  int32_t n = 0;
  if (IsParadoxFamily(h->Format)) {
    n = RecordsToLoad(h, b, LoadParadoxHeader(h, b), kParadoxBlockHeader);
    if (n > 0)
      std::memcpy(b.Records.data(), b.Block.data() + kParadoxBlockHeader, size_t(n) * b.RecSize);
  } else {
    h->NextBlock = h->CurBlock + 1;
    h->PrevBlock = h->CurBlock - 1;
    n = RecordsToLoad(h, b, std::numeric_limits<int32_t>::max(), 0);
    // The records lie back to back from the block's first byte: the block read
    // becomes the held records as it is, without a copy.
    if (n > 0) std::swap(b.Records, b.Block);
  }
  b.Count = n;
  b.GoFirst();
}
