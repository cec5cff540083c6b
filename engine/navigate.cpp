// Record positioning and navigation: stepping through the blocks of a table,
// skipping deleted records, positions and record numbers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/block_chain.h"
#include "engine/family.h"
#include "engine/key_compare.h"
#include "engine/paradox.h"
#include "engine/tbl.h"

namespace {

bool IsDeletedRecord(const TTableHandle* h) {
  const IBuffer& b = *h->Buffer;
  return !b.IsEmpty() && b.RecSize >= 1 && IsMarkedDeleted(h->Format, b.Current);
}

// Copies the current record's image and number out to the caller.
void CopyOut(const TTableHandle* h, uint8_t* image, TRecordInfo* info) {
  const IBuffer& b = *h->Buffer;
  if (image) {
    const int32_t available = std::max(b.RecSize - int32_t{h->PrefixSize}, 0);
    const int32_t copied = std::min<int32_t>(h->DataSize, available);
    if (copied > 0) std::memcpy(image, b.Current + h->PrefixSize, static_cast<size_t>(copied));
    if (copied < h->DataSize)
      std::memset(image + copied, 0, static_cast<size_t>(h->DataSize - copied));
  }
  if (info) *info = TRecordInfo{h->RecNo, 0, 0};
}

// Counts one block read in direction (+1 or -1); false when the walk has read
// as many blocks as the file holds (its size asked again before the walk ends).
bool CountWalkRead(TTableHandle* h, int direction) {
  if ((h->WalkReads > 0) != (direction > 0)) h->WalkReads = 0;
  const int64_t reads = std::abs(int64_t{h->WalkReads});
  if (reads >= h->WalkLimit) h->WalkLimit = TblWalkLimit(h, h->FileHandle.Size());
  if (reads >= h->WalkLimit) return false;
  h->WalkReads += direction;
  return true;
}

// Makes the kept blocks belong to the file as it is now. While the file is
// watched they are trusted until the watch sees a change, which drops them
// (a change need not show in the stamp: the same size, a time within the
// clock's tick). Unwatched, the stamp is asked every time and any change to
// it drops them. The watch is set before the stamp is taken, so that no
// change after it goes unseen; blocks kept before the watch began are dropped
// as it begins, since a change since their read need not show in the stamp.
void CheckKeptBlocks(TTableHandle* h) {
  TBlockCache& kept = h->DataBlocks;
  TChangeWatch& watch = h->Watch;
  if (h->SearchDepth == 0) watch.Poll();
  if (kept.TrustedAt(watch.Epoch())) return;
  const bool changed = kept.Trusted();  // trusted at an earlier epoch: a change was seen
  const bool watchedBefore = watch.WatchesTable();
  watch.WatchTable(h->FileHandle.Descriptor());
  const bool watchBegan = !watchedBefore && watch.WatchesTable();
  const TFileStamp now = TblFileStamp(h->FileHandle.Descriptor());
  if (changed || watchBegan || now.Size < 0 || now != kept.Stamp()) kept.Reset(now);
  if (now.Size >= 0 && watch.WatchesTable()) kept.Trust(watch.Epoch());
}

// Block n from the blocks kept, or read at offset and kept; the count of bytes
// delivered, -1 when the read fails.
int32_t FetchKeptBlock(TTableHandle* h, int32_t n, int64_t offset) {
  IBuffer& b = *h->Buffer;
  TBlockCache& kept = h->DataBlocks;
  CheckKeptBlocks(h);
  const TBytes block = kept.Block(n);
  if (!block.empty() && block.size() <= b.Block.size()) {
    std::memcpy(b.Block.data(), block.data(), block.size());
    return static_cast<int32_t>(block.size());
  }
  const int32_t got = h->FileHandle.ReadAt(offset, b.Block.data(), b.AreaSize);
  if (got > 0 && kept.Stamp().Size >= 0)
    kept.Keep(n, TBytes(b.Block.data(), static_cast<size_t>(got)));
  return got;
}

// Reads block n into the buffer: tblOk, tblCannotSeek or tblCannotRead. keep: the block is one that
// positioning lands on, taken from and kept among the table's kept blocks;
// so is every block a search steps onto. On failure the buffer keeps the
// block it held; a Paradox block stating more records than a block holds is
// held with the records it has room for and refused (tblInvalidFile).
TResult ReadBlock(TTableHandle* h, int32_t n, bool keep = false) {
  IBuffer& b = *h->Buffer;
  const int64_t offset = TblBlockOffset(h, n);
  if (n < 1 || offset < 0 || offset > INT32_MAX || h->FileHandle.Descriptor() < 0)
    return tblCannotSeek;
  const int32_t got = keep || h->SearchDepth > 0
                          ? FetchKeptBlock(h, n, offset)
                          : h->FileHandle.ReadAt(offset, b.Block.data(), b.AreaSize);
  if (got < 0) return tblCannotRead;
  h->BufferPos = static_cast<int32_t>(offset);
  h->BytesRead = got;
  TblLoadBlock(h);
  return TblCheckBlockFill(h, n, TBytes(b.Block.data(), static_cast<size_t>(got)));
}

// Before a walk reads block `to` in direction: the chain checks of the step
// (engine/block_chain.h). A walk just begun by TblFirst or TblLast steps from the header.
TResult CheckStep(TTableHandle* h, int32_t to, int direction) {
  const bool fromHeader = h->WalkReads == 0 && h->Buffer->Count == 0 &&
                          (direction > 0 ? h->PrevBlock == 0 && to == h->FirstBlock
                                         : h->NextBlock == 0 && to == h->LastBlock);
  const bool sameWay = (h->WalkReads > 0) == (direction > 0);
  const int64_t walked = sameWay ? std::abs(int64_t{h->WalkReads}) : 0;
  return TblCheckChainStep(h, fromHeader ? 0 : h->CurBlock, to, direction, walked);
}

// The end of a walk. A Paradox table ends where its block chain ends: its blocks
// follow the chain, whose numbers need not rise, so a block numbered above the
// header's last block may still hold records. The sequential families end past
// LastBlock. held: the block held is itself the last one that counts.
bool NoBlockAfter(const TTableHandle* h, bool held) {
  if (h->NextBlock == 0) return true;
  if (IsParadoxFamily(h->Format)) return false;
  return held ? h->CurBlock >= h->LastBlock : h->CurBlock > h->LastBlock;
}
bool NoBlockBefore(const TTableHandle* h, bool held) {
  if (h->PrevBlock == 0) return true;
  if (IsParadoxFamily(h->Format)) return false;
  return held ? h->CurBlock <= h->FirstBlock : h->CurBlock < h->FirstBlock;
}

// Step 1 of TblNext: reads blocks forward until one holds a record.
TResult ReadForward(TTableHandle* h) {
  for (;;) {
    if (NoBlockAfter(h, false)) return tblAtEnd;
    if (TResult r = CheckStep(h, h->NextBlock, +1)) return r;
    if (!CountWalkRead(h, +1)) return tblAtEnd;
    if (TResult r = ReadBlock(h, h->NextBlock)) return r;
    if (!h->Buffer->IsEmpty()) return tblOk;
    if (NoBlockAfter(h, true)) return tblAtEnd;
  }
}

// Step 1 of TblPrior: reads blocks back until one holds a record; stands on its last.
TResult ReadBackward(TTableHandle* h) {
  for (;;) {
    if (NoBlockBefore(h, false)) return tblAtBegin;
    if (TResult r = CheckStep(h, h->PrevBlock, -1)) return r;
    if (!CountWalkRead(h, -1)) return tblAtBegin;
    if (TResult r = ReadBlock(h, h->PrevBlock)) return r;
    h->Buffer->GoLast();
    if (!h->Buffer->IsEmpty()) return tblOk;
    if (NoBlockBefore(h, true)) return tblAtBegin;
  }
}

// TblNext and TblPrior: one live record forward (+1) or back (-1).
TResult Step(TTableHandle* h, int direction, uint8_t* image, TRecordInfo* info) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  IBuffer& b = *h->Buffer;
  const bool forward = direction > 0;
  for (;;) {
    TResult r = tblOk;
    // The records of the block held are stepped through in place; the step
    // off the block's edge reads the next block.
    const bool atEdge = b.Count == 0 || (forward ? b.Slot >= b.Count : b.Slot <= 1);
    if (atEdge) {
      // At once when already past the end: nothing changes.
      if (forward && NoBlockAfter(h, false)) return tblAtEnd;
      if (!forward && NoBlockBefore(h, false)) return tblAtBegin;
      r = forward ? ReadForward(h) : ReadBackward(h);
    } else {
      b.Slot += direction;
      b.Current = b.Records.data() + static_cast<size_t>(b.Slot - 1) * static_cast<size_t>(b.RecSize);
    }
    TblUpdateRecordNumber(h);
    if (r != tblOk) return r;
    if (!IsDeletedRecord(h)) break;
  }
  CopyOut(h, image, info);
  return tblOk;
}

}  // namespace

TResult TblFirst(TTableHandle* h) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  h->PrevBlock = 0;
  h->NextBlock = h->FirstBlock;
  h->CurBlock = h->FirstBlock - 1;
  h->WalkReads = 0;
  h->Buffer->Clear();
  return tblOk;
}

TResult TblLast(TTableHandle* h) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  h->NextBlock = 0;
  h->PrevBlock = h->LastBlock;
  h->CurBlock = h->LastBlock + 1;
  h->WalkReads = 0;
  h->Buffer->Clear();
  return tblOk;
}

TResult TblNext(TTableHandle* h, uint8_t* image, TRecordInfo* info) {
  return Step(h, +1, image, info);
}

TResult TblPrior(TTableHandle* h, uint8_t* image, TRecordInfo* info) {
  return Step(h, -1, image, info);
}

TResult TblCurrent(TTableHandle* h, uint8_t* image, TRecordInfo* info) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  const IBuffer& b = *h->Buffer;
  if (b.IsEmpty()) return tblBufferEmpty;
  // Past the sequential block range (a Paradox block is in the chain whatever its number).
  const bool sequential = !IsParadoxFamily(h->Format);
  if (sequential && b.AtLast() && h->CurBlock > h->LastBlock) return tblAtEnd;
  if (sequential && b.AtFirst() && h->CurBlock < h->FirstBlock) return tblAtBegin;
  if (IsDeletedRecord(h)) return tblRecordDeleted;
  CopyOut(h, image, info);
  return tblOk;
}

TResult TblGetPosition(TTableHandle* h, int32_t* position) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  if (position) *position = h->Buffer->GetPosition();
  return tblOk;
}

TResult TblGotoPosition(TTableHandle* h, int32_t position) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  IBuffer& b = *h->Buffer;
  h->WalkReads = 0;
  // Within a search the block held is used again only while the kept blocks are
  // trusted: a change the watch has seen since, or no watch, reads it again.
  const bool heldCurrent = h->SearchDepth == 0 || h->DataBlocks.TrustedAt(h->Watch.Epoch());
  if (heldCurrent && b.SeekPosition(position)) {
    h->RecPos = position;
    return tblOk;
  }
  // No record lies before the data; a position there names no block.
  if (position < h->DataStart || h->BlockSize <= 0) return tblCannotSeek;
  const int32_t n = (position - h->DataStart) / h->BlockSize + 1;
  if (TResult r = ReadBlock(h, n, true)) return r;
  h->RecPos = position;
  b.SeekPosition(position);
  return tblOk;
}

void TblSkipBelowInBlock(TTableHandle* h, const uint8_t* key, size_t n) {
  if (!h || !h->Buffer) return;
  IBuffer& b = *h->Buffer;
  if (b.IsEmpty() || b.Slot < 1 || b.RecSize <= 0 || (n > 0 && !key)) return;
  const size_t prefix = h->PrefixSize;
  if (prefix + n > static_cast<size_t>(b.RecSize) || n > h->DataSize) return;
  int32_t slot = b.Slot;
  const uint8_t* record = b.Current;
  for (; slot < b.Count; ++slot, record += b.RecSize) {
    if (!IsMarkedDeleted(h->Format, record) && CompareKeyBytes(key, record + prefix, n) <= 0)
      break;
  }
  if (slot == b.Slot) return;
  b.Slot = slot;
  b.Current = b.Records.data() + static_cast<size_t>(slot - 1) * static_cast<size_t>(b.RecSize);
  TblUpdateRecordNumber(h);
}

TResult TblRecordCount(TTableHandle* h, int32_t* count) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  int32_t n = 0;
  if (IsParadoxFamily(h->Format) || IsEjmFamily(h->Format)) {
    n = h->RecordCount;
  } else {
    // Walk the live records, then put the table back where it stood.
    IBuffer& b = *h->Buffer;
    const bool wasEmpty = b.IsEmpty();
    const int32_t position = b.GetPosition();
    const int32_t cur = h->CurBlock, next = h->NextBlock, prev = h->PrevBlock;
    const int32_t recNo = h->RecNo, recPos = h->RecPos, walkReads = h->WalkReads;
    TblFirst(h);
    while (TblNext(h, nullptr, nullptr) == tblOk) ++n;
    if (wasEmpty) {
      b.Clear();
      h->CurBlock = cur;
      h->NextBlock = next;
      h->PrevBlock = prev;
      h->WalkReads = walkReads;
    } else {
      TblGotoPosition(h, position);
    }
    h->RecNo = recNo;
    h->RecPos = recPos;
  }
  if (count) *count = n;
  return tblOk;
}

void TblUpdateRecordNumber(TTableHandle* h) {
  if (!h || !h->Buffer) return;
  h->RecPos = h->Buffer->GetPosition();
  const int64_t fromStart = int64_t{h->RecPos} - h->DataStart;
  if (h->RecordSize == 0) return;
  int64_t recNo;
  if (IsParadoxFamily(h->Format)) {
    if (h->BlockSize <= 0) return;
    const int64_t perBlock = TblRecordsPerBlock(h->BlockSize, h->RecordSize);
    const int64_t k = fromStart / h->BlockSize;
    recNo = perBlock * k + (fromStart - k * h->BlockSize - kParadoxBlockHeader) / h->RecordSize + 1;
  } else {
    recNo = fromStart / h->RecordSize + 1;
  }
  h->RecNo = static_cast<int32_t>(std::clamp<int64_t>(recNo, INT32_MIN, INT32_MAX));
}

TblSearchScope::TblSearchScope(TTableHandle* h) : h_(h) {
  if (!h_ || h_->SearchDepth++ > 0) return;
  if (h_->Searches < 2 && ++h_->Searches == 2) h_->Watch.Allow();
  h_->Watch.Poll();
}

TblSearchScope::~TblSearchScope() {
  if (h_) --h_->SearchDepth;
}

void TblWatchChanges(TTableHandle* h) {
  if (h) h->Watch.Allow();
}
