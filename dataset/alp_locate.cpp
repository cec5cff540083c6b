// TALPTable::Locate: prefix search on the table's first column. The side
// index (a Paradox primary index) leads to the data block where the key
// belongs; the scan then steps forward until a record is no longer below it.
#include <algorithm>
#include <cstring>

#include "dataset/alp_table.h"
#include "engine/bytes.h"
#include "engine/paradox.h"
#include "engine/pdx_stamp.h"

namespace {

constexpr int32_t kIndexHeaderSize = 122;
constexpr int32_t kEntryTrailerSize = 6;
constexpr int32_t kIndexHeadRead = 6144;  // a 2048-byte header and a 4 KiB top block

struct TIndexHeader {
  int32_t EntrySize = 0;   // E: key bytes + 6-byte trailer
  int32_t HeaderSize = 0;  // H: file offset of index block 1
  int32_t BlockSize = 0;   // P
  int32_t Levels = 0;      // L
  int32_t Root = 0;        // block number stored at offset 30
};

// Parses the header from the first bytes of the index file.
bool ParseIndexHeader(TBytes head, TIndexHeader* h) {
  if (head.size() < static_cast<size_t>(kIndexHeaderSize)) return false;
  TBytes b = head.first(kIndexHeaderSize);
  uint16_t e = 0, hs = 0, root = 0;
  uint8_t p = 0, l = 0;
  ReadU16LE(b, 0, &e);
  ReadU16LE(b, 2, &hs);
  ReadU8(b, 5, &p);
  ReadU16LE(b, 30, &root);
  ReadU8(b, 32, &l);
  *h = TIndexHeader{e, hs, int32_t{p} * 1024, l, root};
  return h->EntrySize > kEntryTrailerSize && h->BlockSize > 0;
}

// Child block number in an entry's trailer: a Paradox short, high byte first
// with the top bit inverted, read as unsigned.
int32_t ChildBlock(const uint8_t* entry, int32_t entrySize) {
  const uint8_t* t = entry + entrySize - kEntryTrailerSize;
  return ((t[0] ^ 0x80) << 8) | t[1];
}

// Does block n of a file with blocks of size `size` from `start` begin inside it?
bool BlockInFile(int64_t start, int64_t size, int32_t n, int64_t fileSize) {
  return n >= 1 && start + (int64_t{n} - 1) * size < fileSize;
}

// Reads index block n into block; answers the bytes read (0 when the block
// lies beyond the end of the file), or -1. A block wholly inside the bytes
// already read from the start of the file (head) is taken from there.
int32_t ReadIndexBlock(const TOsFile& file, const TIndexHeader& h, int32_t n, TBytes head,
                       std::vector<uint8_t>& block) {
  if (n < 1) return 0;
  const int64_t offset = h.HeaderSize + (int64_t{n} - 1) * h.BlockSize;
  if (offset + h.BlockSize <= static_cast<int64_t>(head.size())) {
    std::memcpy(block.data(), head.data() + offset, static_cast<size_t>(h.BlockSize));
    return h.BlockSize;
  }
  return file.ReadAt(offset, block.data(), h.BlockSize);
}

}  // namespace

bool TALPTable::Locate(const std::string& keyFields, const TVariant& keyValues,
                       TLocateOptions options) {
  DoBeforeScroll();
  bool found = LocateKey(keyFields, keyValues, options, true);
  if (found) DoAfterScroll();
  return found;
}

bool TALPTable::OpenIndexFile() {
  TOsFile file;
  if (!file.Open(IndexFileName(FTableName), true, true)) {
    FHandle->IndexState = 0;
    return false;
  }
  // An index made for another table (the pair was being replaced) is not used.
  uint8_t tableHead[kIndexHeaderSize] = {}, indexHead[kIndexHeaderSize] = {};
  const int32_t t = FHandle->FileHandle.ReadAt(0, tableHead, kIndexHeaderSize);
  const int32_t i = file.ReadAt(0, indexHead, kIndexHeaderSize);
  if (!PdxIndexStampMatches(TBytes(tableHead, static_cast<size_t>(std::max(t, 0))),
                            TBytes(indexHead, static_cast<size_t>(std::max(i, 0))))) {
    FHandle->IndexState = 0;
    return false;
  }
  FHandle->IndexFile = std::move(file);
  FHandle->IndexState = 2;
  return true;
}

// Walks the index from its root down to a data block. Answers the data block,
// 1 when the index is damaged (the scan then starts at the first data block),
// or 0 when the key is longer than an index entry and cannot be found.
int32_t TALPTable::IndexStartBlock(const std::string& key) {
  const TOsFile& file = FHandle->IndexFile;
  // One read takes the header and, in the usual layout, the top block with it.
  FIndexHead.resize(kIndexHeadRead);
  const int32_t headRead = file.ReadAt(0, FIndexHead.data(), kIndexHeadRead);
  if (headRead < 0) return 1;
  const TBytes head(FIndexHead.data(), static_cast<size_t>(headRead));
  TIndexHeader h;
  if (!ParseIndexHeader(head, &h)) return 1;
  if (static_cast<int64_t>(key.size()) > h.EntrySize) return 0;
  if (h.Levels == 0) return 1;

  std::vector<uint8_t> padded(key.begin(), key.end());
  if (FieldCount() > 0 && padded.size() < static_cast<size_t>(std::max(0, Fields(0)->Size())))
    padded.resize(static_cast<size_t>(Fields(0)->Size()), 0);
  // The key is compared only within an entry.
  const size_t k = std::min(padded.size(), static_cast<size_t>(h.EntrySize));

  FIndexBlock.resize(static_cast<size_t>(h.BlockSize));
  // The walk starts at the root block that the header names when it lies
  // inside the file, else at block 1.
  int32_t b = h.Root;
  int32_t bytesRead = ReadIndexBlock(file, h, b, head, FIndexBlock);
  if (bytesRead == 0 && b != 1) bytesRead = ReadIndexBlock(file, h, b = 1, head, FIndexBlock);
  int32_t held = b;
  for (int32_t level = 0; level < h.Levels; ++level) {
    if (b != held) {
      bytesRead = ReadIndexBlock(file, h, b, head, FIndexBlock);
      held = b;
    }
    if (bytesRead <= 0) return 1;
    // The entries the block header promises must lie inside the bytes read.
    TBytes block(FIndexBlock.data(), static_cast<size_t>(bytesRead));
    int16_t last = 0;
    if (!ReadI16LE(block, 4, &last) || last < 0) return 1;
    const int32_t count = last / h.EntrySize + 1;
    if (!InBounds(block.size(), kParadoxBlockHeader,
                  static_cast<size_t>(count) * static_cast<size_t>(h.EntrySize)))
      return 1;
    auto entry = [&](int32_t i) {
      return FIndexBlock.data() + kParadoxBlockHeader + i * h.EntrySize;
    };
    int32_t lo = 0, hi = count;
    while (hi - lo > 1) {
      int32_t mid = (lo + hi) / 2;
      if (CompareKeyBytes(padded.data(), entry(mid), k) < 0) hi = mid;
      else lo = mid;
    }
    // A key below entry 0 descends into entry 0, as the scan would find it there.
    b = ChildBlock(entry(lo), h.EntrySize);
    if (b == 0) return 1;
  }
  // The table's size is asked again only when a block seems to lie beyond it.
  if (!BlockInFile(FHandle->DataStart, FHandle->BlockSize, b, FTableSizeSeen)) {
    FTableSizeSeen = FHandle->FileHandle.Size();
    if (!BlockInFile(FHandle->DataStart, FHandle->BlockSize, b, FTableSizeSeen)) return 1;
  }
  return b;
}

bool TALPTable::LocateKey(const std::string& /*keyFields*/, const TVariant& keyValues,
                          TLocateOptions /*options*/, bool sync) {
  CheckBrowseMode();
  CursorPosChanged();
  TTableHandle* h = FHandle.get();
  int32_t saved = 0;
  TblGetPosition(h, &saved);
  const std::string key = VarToStr(keyValues);

  if (h->IndexState == 1) OpenIndexFile();
  int32_t b = h->IndexState == 2 ? IndexStartBlock(key) : 1;
  // A key longer than the record image (or an index entry) matches no record.
  if (b == 0 || key.size() > FRecordDataSize) {
    TblGotoPosition(h, saved);
    return false;
  }
  int64_t start = int64_t{h->DataStart} + (int64_t{b} - 1) * h->BlockSize + kParadoxBlockHeader;
  if (start > INT32_MAX) start = int64_t{h->DataStart} + kParadoxBlockHeader;
  TblGotoPosition(h, static_cast<int32_t>(start));
  TblUpdateRecordNumber(h);  // a record found here without a step gets its own number

  const auto* k = reinterpret_cast<const uint8_t*>(key.data());
  const size_t n = key.size();
  uint8_t* image = FScanImage.empty() ? nullptr : FScanImage.data();
  TResult c = TblCurrent(h, image, nullptr);
  // A deleted record or an empty block where the scan starts is stepped over.
  if (c == tblRecordDeleted || c == tblBufferEmpty) c = TblNext(h, image, nullptr);
  int d = c == tblOk ? CompareKeyBytes(k, image, n) : 0;
  while (c == tblOk && d > 0) {
    c = TblNext(h, image, nullptr);
    if (c == tblOk) d = CompareKeyBytes(k, image, n);
  }
  if (c == tblOk && d == 0) {
    if (sync) Resync(0);
    return true;
  }
  TblGotoPosition(h, saved);
  return false;
}
