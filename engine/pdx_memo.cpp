/*
 * Turns the memo reference stored in a Paradox record into the memo's bytes, and bytes back into a
 * reference plus a memo file block. The reference takes the last bytes of the field; the leader
 * before it can hold a short memo outright. A longer memo is followed into the memo file, where
 * the block's type byte selects a blob of its own or an entry in a shared block. Damage is
 * reported as tblInvalidFile with the cause in why. Encoding only fills buffers: storing the block
 * at the chosen offset is left to the caller.
 */
#include "engine/pdx_memo.h"

#include <algorithm>
#include <cstring>

#include "base/column_type.h"
#include "engine/tbl.h"

namespace {

struct TPdxRef {
  uint32_t Offset = 0;  // block offset, low byte cleared
  uint32_t Index = 0;   // low byte of the stored offset
  // For a graphic kept in a block this counts the prefix too, so it exceeds the size of the
  // content handed out.
  uint32_t Length = 0;
  uint16_t Mod = 0;
};

std::string Num(int64_t v) { return std::to_string(v); }

// Reads n bytes at offset of the memo file (through its window) into out; false
// (why set) when they do not lie wholly inside the file or cannot be read.
bool ReadRange(const TMemoFile& m, int64_t offset, int64_t n, std::vector<uint8_t>* out,
               std::string* why, uint16_t* code) {
  const int64_t size = m.Window.Size(m.File, offset >= 0 && n >= 0 ? offset + n : 0);
  // The order matters: once offset <= size holds, size - offset cannot be negative. An empty range
  // exactly at the end of the file passes. The INT32_MAX limit keeps the cast for ReadAt below
  // exact.
  if (size < 0 || offset < 0 || n < 0 || offset > size || n > size - offset || n > INT32_MAX) {
    *why = "bytes " + Num(offset) + " to " + Num(offset + n) + " lie past the end of the file (" +
           Num(size) + " bytes)";
    *code = tblInvalidFile;
    return false;
  }
  out->assign(static_cast<size_t>(n), 0);
  // A short read counts as a failure, and out then has its full size but not the wanted bytes, so
  // callers may use it only after true.
  if (n > 0 && m.Window.ReadAt(m.File, offset, out->data(), static_cast<int32_t>(n)) != n) {
    *why = "cannot read " + Num(n) + " bytes at byte " + Num(offset);
    *code = tblCannotRead;
    return false;
  }
  return true;
}

// Sets why and yields the code in one expression, so that each check can refuse with a single
// return.
uint16_t Damaged(std::string* why, const std::string& text) {
  *why = text;
  return tblInvalidFile;
}

// The memo's bytes in a single-blob block whose 3-byte head has been read.
uint16_t ReadSingle(const TMemoFile& m, const TPdxRef& ref, uint32_t chunks,
                    std::vector<uint8_t>* content, std::string* why) {
  // FF lies outside the entry numbers 0 to 63 of a sub-allocated block, so the index also tells
  // which kind of block the reference expects.
  if (ref.Index != 0xFF)
    return Damaged(why, "the reference points at the single-blob block at byte " +
                            Num(ref.Offset) + " with index " + Num(ref.Index) + ", not FF");
  std::vector<uint8_t> head;
  uint16_t code = tblOk;
  if (!ReadRange(m, ref.Offset, kPdxMemoBlobData, &head, why, &code)) return code;
  uint32_t length = 0;
  (void)ReadU32LE(head, kPdxMemoBlobLengthAt, &length);  // inside the 9 bytes read
  if (length != ref.Length)
    return Damaged(why, "the block at byte " + Num(ref.Offset) + " holds " + Num(length) +
                            " bytes where the record's reference says " + Num(ref.Length));
  // Summed in 64 bits: a damaged length of FFFFFFFF plus the 9 head bytes would wrap to 8 in 32
  // bits and pass.
  if (uint64_t{kPdxMemoBlobData} + length > uint64_t{chunks} * kPdxMemoChunk)
    return Damaged(why, "the memo of " + Num(length) + " bytes does not fit its block at byte " +
                            Num(ref.Offset) + " (" + Num(chunks) + " chunks)");
  // The chunk count is only the block's own claim, so ReadRange still checks the range against the
  // real file size before allocating.
  if (!ReadRange(m, int64_t{ref.Offset} + int64_t{kPdxMemoBlobData}, length, content, why, &code))
    return code;
  return tblOk;
}

// The memo's bytes in a sub-allocated block.
uint16_t ReadSubAllocated(const TMemoFile& m, const TPdxRef& ref, uint32_t chunks,
                          std::vector<uint8_t>* content, std::string* why) {
  if (ref.Index >= kPdxMemoEntryCount)
    return Damaged(why, "index " + Num(ref.Index) + " of the sub-allocated block at byte " +
                            Num(ref.Offset) + " is past its 64 entries");
  std::vector<uint8_t> entry;
  uint16_t code = tblOk;
  const int64_t entryAt = int64_t{ref.Offset} + kPdxMemoEntriesAt + ref.Index * kPdxMemoEntrySize;
  if (!ReadRange(m, entryAt, kPdxMemoEntrySize, &entry, why, &code)) return code;
  // The start is counted in 16-byte units from the beginning of the block, so one byte reaches at
  // most 255 * 16 = 4080, inside the first chunk.
  const uint32_t start = uint32_t{entry[0]} * 16, units = entry[1], rest = entry[4];
  // Must precede the length calculation, where units - 1 would wrap around for 0.
  if (units == 0)
    return Damaged(why, "entry " + Num(ref.Index) + " of the sub-allocated block at byte " +
                            Num(ref.Offset) + " is unused");
  // The last unit is counted by rest alone: 3 units with rest 5 give 2 * 16 + 5 = 37 bytes.
  const uint32_t length = (units - 1) * 16 + rest;
  if (length != ref.Length)
    return Damaged(why, "entry " + Num(ref.Index) + " of the block at byte " + Num(ref.Offset) +
                            " holds " + Num(length) + " bytes where the record's reference says " +
                            Num(ref.Length));
  const uint32_t entriesEnd = kPdxMemoEntriesAt + kPdxMemoEntryCount * kPdxMemoEntrySize;
  // The memo may overlap neither the block head and entry table in front nor the end of the
  // block's chunks.
  if (start < entriesEnd || uint64_t{start} + length > uint64_t{chunks} * kPdxMemoChunk)
    return Damaged(why, "entry " + Num(ref.Index) + " of the block at byte " + Num(ref.Offset) +
                            " places its memo outside the block");
  if (!ReadRange(m, int64_t{ref.Offset} + start, length, content, why, &code)) return code;
  return tblOk;
}

uint16_t ReadFromFile(const TMemoFile& m, const TPdxRef& ref, std::vector<uint8_t>* content,
                      std::string* why) {
  if (!m.File.IsOpen()) return tblFileNotFound;
  // Offset 0 is the file's header block. Clearing the low byte does not yet align the offset: a
  // stored 21FF gives 2100h, which is no multiple of 4096 and is refused.
  if (ref.Offset == 0 || ref.Offset % kPdxMemoChunk != 0)
    return Damaged(why, "the record's reference points at byte " + Num(ref.Offset) +
                            ", which is not the start of a memo block");
  std::vector<uint8_t> head;
  uint16_t code = tblOk;
  // Three bytes suffice for the type and the chunk count, which both kinds of block share.
  if (!ReadRange(m, ref.Offset, 3, &head, why, &code)) return code;
  uint16_t chunks = 0;
  (void)ReadU16LE(head, kPdxMemoChunksAt, &chunks);  // inside the 3 bytes read
  if (chunks == 0)
    return Damaged(why, "the block at byte " + Num(ref.Offset) + " states a size of 0 chunks");
  switch (head[kPdxMemoTypeAt]) {
    case pmbSingle:
      return ReadSingle(m, ref, chunks, content, why);
    case pmbSubAllocated:
      return ReadSubAllocated(m, ref, chunks, content, why);
    default:
      return Damaged(why, "the record's reference points at the block at byte " + Num(ref.Offset) +
                              ", of type " + Num(head[kPdxMemoTypeAt]) + ", which holds no memo");
  }
}

}  // namespace

// Tries the cheapest source first: a length of 0 is a blank, a length within the leader is read
// from the record, and the memo file is needed only beyond that. content is meaningful only when
// tblOk is returned; tblFileNotFound leaves why untouched.
uint16_t PdxReadMemo(const TMemoFile& m, uint8_t kind, TBytes stored, std::vector<uint8_t>* content,
                     bool* blank, std::string* why) {
  content->clear();
  *blank = false;
  if (stored.size() < kPdxMemoRefSize)
    return Damaged(why, "the field is " + Num(stored.size()) + " bytes, too short for a reference");
  const size_t leader = stored.size() - kPdxMemoRefSize;
  TPdxRef ref;
  uint32_t offsetIndex = 0;
  (void)ReadU32LE(stored, leader + kPdxMemoRefOffsetAt, &offsetIndex);  // the size is checked above
  (void)ReadU32LE(stored, leader + kPdxMemoRefLengthAt, &ref.Length);
  (void)ReadU16LE(stored, leader + kPdxMemoRefModAt, &ref.Mod);
  ref.Offset = offsetIndex & 0xFFFFFF00u;
  ref.Index = offsetIndex & 0xFFu;
  if (ref.Length == 0) {
    *blank = true;
    return tblOk;
  }
  // With a 10-byte leader, a length of 10 comes from the record and 11 comes wholly from the file;
  // the leader is then ignored, as the block holds the memo from its first byte.
  if (ref.Length <= leader) {
    content->assign(stored.begin(), stored.begin() + ref.Length);
    return tblOk;
  }
  if (uint16_t r = ReadFromFile(m, ref, content, why)) return r;
  if (kind == ftGraphic) {
    if (content->size() < kPdxGraphicPrefix)
      return Damaged(why, "the graphic at byte " + Num(ref.Offset) + " is shorter than its prefix");
    // Only graphics from the file reach this point, so one kept in the record loses no bytes.
    content->erase(content->begin(), content->begin() + kPdxGraphicPrefix);
  }
  return tblOk;
}

// Reads a single-blob block by its offset when there is no record reference to check it against.
// The length comes from the block itself, so most is the caller's only bound on it.
uint16_t PdxReadBlock(const TMemoFile& m, uint32_t offset, uint32_t most,
                      std::vector<uint8_t>* content, std::string* why) {
  content->clear();
  if (!m.File.IsOpen()) return tblFileNotFound;
  std::vector<uint8_t> head;
  uint16_t code = tblOk;
  if (offset == 0 || offset % kPdxMemoChunk != 0)
    return Damaged(why, "byte " + Num(offset) + " is not the start of a memo block");
  if (!ReadRange(m, offset, kPdxMemoBlobData, &head, why, &code)) return code;
  // Index FF stands in for the missing reference and lets ReadSingle accept the block.
  TPdxRef ref{offset, 0xFF, 0, 0};
  uint16_t chunks = 0;
  (void)ReadU16LE(head, kPdxMemoChunksAt, &chunks);  // inside the 9 bytes read
  (void)ReadU32LE(head, kPdxMemoBlobLengthAt, &ref.Length);
  if (head[kPdxMemoTypeAt] != pmbSingle || chunks == 0)
    return Damaged(why, "no single-blob block starts at byte " + Num(offset));
  // Checked before ReadSingle sizes content from a length found in the file.
  if (ref.Length > most)
    return Damaged(why, "the block at byte " + Num(offset) + " holds " + Num(ref.Length) +
                            " bytes, more than the " + Num(most) + " expected");
  return ReadSingle(m, ref, chunks, content, why);
}

// Fills stored with leader and reference, and block with what belongs at blockOffset. block stays
// empty when the content fits the leader, so nothing needs to go to the memo file.
bool PdxEncodeMemo(uint8_t kind, TBytes content, uint32_t blockOffset, uint16_t modNumber,
                   TMutableBytes stored, std::vector<uint8_t>* block, std::string* why) {
  block->clear();
  if (stored.size() < kPdxMemoRefSize) {
    *why = "the field is too short for a memo reference";
    return false;
  }
  const size_t leader = stored.size() - kPdxMemoRefSize;
  // Clears leftovers of an earlier value. The field is already overwritten if a later check
  // refuses.
  std::fill(stored.begin(), stored.end(), uint8_t{0});
  // A graphic in a block starts with its prefix; one kept in the record has none.
  const bool inRecord = content.size() <= leader;
  const bool prefixed = kind == ftGraphic && !inRecord;
  const uint64_t length = content.size() + (prefixed ? kPdxGraphicPrefix : 0);
  // Rounds up to whole chunks: 4087 bytes plus the 9-byte head fill one chunk exactly, 4088 need
  // two.
  const uint64_t chunks = (kPdxMemoBlobData + length + kPdxMemoChunk - 1) / kPdxMemoChunk;
  // The block head stores the chunk count in 16 bits.
  if (chunks > UINT16_MAX || uint64_t{blockOffset} + chunks * kPdxMemoChunk > INT32_MAX) {
    *why = "a memo of " + Num(static_cast<int64_t>(content.size())) +
           " bytes does not fit the memo file";
    return false;
  }
  // The all-zero field has length 0, which PdxReadMemo reports as blank.
  if (content.empty()) return true;
  // The leader receives the first bytes even when the whole content also goes into a block.
  const size_t lead = std::min(leader, content.size());
  std::copy(content.begin(), content.begin() + lead, stored.begin());
  uint32_t offsetIndex = 0;
  if (!inRecord) {
    if (blockOffset == 0 || blockOffset % kPdxMemoChunk != 0) {
      *why = "a memo block must start at a multiple of 4096 bytes past the header";
      return false;
    }
    block->assign(static_cast<size_t>(chunks * kPdxMemoChunk), 0);
    TMutableBytes b(*block);
    (*block)[kPdxMemoTypeAt] = pmbSingle;
    (void)WriteU16LE(b, kPdxMemoChunksAt, static_cast<uint16_t>(chunks));  // inside the block
    (void)WriteU32LE(b, kPdxMemoBlobLengthAt, static_cast<uint32_t>(length));
    (void)WriteU16LE(b, kPdxMemoBlobModAt, modNumber);
    size_t at = kPdxMemoBlobData;
    if (prefixed) {
      (void)WriteU32LE(b, at, 0x01000001u);
      (void)WriteU32LE(b, at + 4, static_cast<uint32_t>(content.size()));
      at += kPdxGraphicPrefix;
    }
    std::copy(content.begin(), content.end(), block->begin() + static_cast<ptrdiff_t>(at));
    // The alignment check leaves the low byte free for the index: 2000h becomes 20FFh, which
    // PdxReadMemo splits again.
    offsetIndex = blockOffset | 0xFFu;
  }
  (void)WriteU32LE(stored, leader + kPdxMemoRefOffsetAt, offsetIndex);  // inside the field
  (void)WriteU32LE(stored, leader + kPdxMemoRefLengthAt, static_cast<uint32_t>(length));
  (void)WriteU16LE(stored, leader + kPdxMemoRefModAt, modNumber);
  return true;
}

// The chunk at offset 0 of a memo file, zero after its fixed start; memo blocks therefore begin at
// 4096 or later.
std::vector<uint8_t> PdxMemoHeaderBlock() {
  std::vector<uint8_t> b(kPdxMemoChunk, 0);
  static constexpr uint8_t kStart[20] = {0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73,
                                         0x02, 0x00, 0x29, 0x00, 0x00, 0x10, 0x00,
                                         0x10, 0x10, 0x40, 0x00, 0x00, 0x08};
  std::memcpy(b.data(), kStart, sizeof kStart);
  return b;
}
