/*
 * Turns a record's memo reference into the memo's bytes, and a memo's bytes into whole blocks plus
 * the reference to store. Nothing is written to disk here: DbfNextFreeBlock picks a block,
 * DbfEncodeMemo builds what goes there, and the caller does the writing. Reads go through
 * ReadSome, which may deliver fewer bytes than asked, so its callers check what they got.
 * DbfReadMemo needs m.BlockSize set beforehand, while encoding and block allocation fall back to
 * 512 when it is not positive.
 */
#include "engine/dbf_memo.h"

#include <algorithm>
#include <climits>

#include "engine/tbl.h"

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

uint16_t Damaged(std::string* why, const std::string& text) {
  *why = text;
  return tblInvalidFile;
}

// Reads up to n bytes at offset (fewer at the end of the file) into out, through
// the memo file's window.
bool ReadSome(const TMemoFile& m, int64_t offset, int32_t n, std::vector<uint8_t>* out) {
  out->assign(static_cast<size_t>(n), 0);
  const int32_t got = m.Window.ReadAt(m.File, offset, out->data(), n);
  if (got < 0) return false;
  out->resize(static_cast<size_t>(got));
  return true;
}

// The block number a stored reference holds; false when it is not a number.
bool ParseBlock(TBytes stored, uint32_t* block) {
  if (stored.size() == 4) return ReadU32LE(stored, 0, block);
  uint64_t v = 0;
  bool digits = false, ended = false;
  for (uint8_t c : stored) {
    // A blank closes the number once digits were seen: "  12 " gives 12, "1 2" is refused, and all
    // blanks leave 0, the blank memo.
    if (c == ' ' || c == 0) {
      ended = digits;  // blanks may stand before and after the digits
      continue;
    }
    if (c < '0' || c > '9' || ended) return false;
    v = v * 10 + (c - '0');
    // Checking after each digit keeps v far below the 64-bit limit however long the column is;
    // 4294967296 is refused.
    if (v > UINT32_MAX) return false;
    digits = true;
  }
  *block = static_cast<uint32_t>(v);
  return true;
}

// Text up to the first 1A byte from offset, or up to the end of the file.
uint16_t ReadToEnd(const TMemoFile& m, int64_t offset, std::vector<uint8_t>* content,
                   std::string* why) {
  std::vector<uint8_t> chunk;
  for (int64_t at = offset;; at += kDbtBlock3) {
    if (!ReadSome(m, at, kDbtBlock3, &chunk)) {
      *why = "cannot read at byte " + Num(at);
      return tblCannotRead;
    }
    const auto end = std::find(chunk.begin(), chunk.end(), kDbtEnd);
    content->insert(content->end(), chunk.begin(), end);
    // A full chunk without 1A means more text follows; a short chunk is the end of the file, which
    // ends the memo too.
    if (end != chunk.end() || chunk.size() < size_t{kDbtBlock3}) return tblOk;
  }
}


uint16_t FptBlockSize(const TMemoFile& m, int32_t* blockSize, std::string* why) {
  std::vector<uint8_t> head;
  if (!ReadSome(m, 0, kFptBlockSizeAt + 2, &head)) {
    *why = "cannot read the header";
    return tblCannotRead;
  }
  uint16_t stated = 0;
  if (!ReadU16BE(head, kFptBlockSizeAt, &stated))
    return Damaged(why, "the file is " + Num(static_cast<int64_t>(head.size())) +
                            " bytes, too short for a memo header");
  if (stated == 0) return Damaged(why, "the header states a block size of 0 bytes");
  *blockSize = stated;
  return tblOk;
}

// A FoxPro memo at block: its 8-byte header, then as many bytes as it states.
uint16_t ReadFptMemo(const TMemoFile& m, uint32_t block, int64_t offset, int64_t size,
                     std::vector<uint8_t>* content, std::string* why) {
  std::vector<uint8_t> head;
  if (!ReadSome(m, offset, kFptMemoHeadSize, &head)) {
    *why = "cannot read at byte " + Num(offset);
    return tblCannotRead;
  }
  uint32_t length = 0;
  // The length leaves out the 8 header bytes, so they come off the remaining room: at offset 1024
  // in a file of 2048 bytes, 1016 is the most accepted.
  if (!ReadU32BE(head, 4, &length) ||
      int64_t{length} > size - offset - static_cast<int64_t>(kFptMemoHeadSize))
    return Damaged(why, "the memo at block " + Num(block) + " states a length of " + Num(length) +
                            " bytes, past the end of the file (" + Num(size) + " bytes)");
  const int32_t n = static_cast<int32_t>(length);
  if (!ReadSome(m, offset + kFptMemoHeadSize, n, content) || content->size() != size_t(n)) {
    *why = "cannot read the memo at block " + Num(block);
    return tblCannotRead;
  }
  return tblOk;
}

}  // namespace

// The 512 set first is the answer for dBASE III, whose header is not read, and for a dBASE IV
// header that states 0.
uint16_t DbfMemoBlockSize(const TMemoFile& m, int32_t* blockSize, std::string* why) {
  *blockSize = kDbtBlock3;
  if (m.Kind == mkFoxPro) return FptBlockSize(m, blockSize, why);
  if (m.Kind != mkDBase4) return tblOk;
  std::vector<uint8_t> head;
  if (!ReadSome(m, 0, kDbtBlockSizeAt + 2, &head)) {
    *why = "cannot read the header";
    return tblCannotRead;
  }
  uint16_t stated = 0;
  if (!ReadU16LE(head, kDbtBlockSizeAt, &stated))
    return Damaged(why, "the file is " + Num(static_cast<int64_t>(head.size())) +
                            " bytes, too short for a memo header");
  if (stated == 0) return tblOk;
  if (stated < kDbtMinBlock)
    return Damaged(why, "the header states a block size of " + Num(stated) + " bytes");
  *blockSize = stated;
  return tblOk;
}

uint16_t DbfReadMemo(const TMemoFile& m, TBytes stored, std::vector<uint8_t>* content, bool* blank,
                     std::string* why) {
  content->clear();
  *blank = false;
  uint32_t block = 0;
  if (!ParseBlock(stored, &block))
    return Damaged(why, "the record's reference \"" +
                            std::string(stored.begin(), stored.end()) + "\" is not a block number");
  // Block 0 is the file header, so it can mean "no memo". Testing it before IsOpen lets blank
  // fields succeed without a memo file.
  if (block == 0) {
    *blank = true;
    return tblOk;
  }
  if (!m.File.IsOpen()) return tblFileNotFound;
  const int64_t offset = int64_t{block} * m.BlockSize;
  const int64_t size = m.Window.Size(m.File, offset + 1);
  if (m.BlockSize <= 0 || size < 0 || offset >= size)
    return Damaged(why, "the record's reference, block " + Num(block) + " at byte " + Num(offset) +
                            ", lies past the end of the file (" + Num(size) + " bytes)");
  if (m.Kind == mkFoxPro) return ReadFptMemo(m, block, offset, size, content, why);
  if (m.Kind == mkDBase4) {
    std::vector<uint8_t> head;
    if (!ReadSome(m, offset, kDbtMemoHeadSize, &head)) {
      *why = "cannot read at byte " + Num(offset);
      return tblCannotRead;
    }
    // Without this mark, or with fewer than 8 bytes left, control drops to ReadToEnd, which starts
    // again at offset and so keeps these bytes as text.
    if (head.size() == kDbtMemoHeadSize && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 &&
        head[3] == 0x00) {
      uint32_t length = 0;
      (void)ReadU32LE(head, kDbtMemoLengthAt, &length);  // inside the 8 bytes read
      // Here the length counts its own header: 8 is an empty memo, 108 holds 100 bytes, and below
      // 8 the subtraction for n would wrap.
      if (length < kDbtMemoHeadSize || int64_t{length} > size - offset)
        return Damaged(why, "the memo at block " + Num(block) + " states a length of " +
                                Num(length) + " bytes, past the end of the file (" + Num(size) +
                                " bytes)");
      const int32_t n = static_cast<int32_t>(length - kDbtMemoHeadSize);
      if (!ReadSome(m, offset + kDbtMemoHeadSize, n, content) || content->size() != size_t(n)) {
        *why = "cannot read the memo at block " + Num(block);
        return tblCannotRead;
      }
      return tblOk;
    }
  }
  return ReadToEnd(m, offset, content, why);
}

bool DbfEncodeMemo(const TMemoFile& m, TBytes content, uint32_t block, TMutableBytes stored,
                   std::vector<uint8_t>* bytes, std::string* why, uint32_t fptType) {
  bytes->clear();
  std::fill(stored.begin(), stored.end(), uint8_t{' '});
  if (content.empty()) {
    // In a binary column four spaces would read back as block 538976288, so blank is 0 there. An
    // empty memo produces no bytes to write.
    if (stored.size() == 4) std::fill(stored.begin(), stored.end(), uint8_t{0});
    return true;
  }
  // dBASE IV and FoxPro memos state a length, so a 1A inside them is ordinary content.
  if (m.Kind == mkDBase3 && std::find(content.begin(), content.end(), kDbtEnd) != content.end()) {
    *why = "a dBASE III memo cannot hold the byte 1A, which ends it";
    return false;
  }
  const int32_t blockSize = m.BlockSize > 0 ? m.BlockSize : kDbtBlock3;
  const bool headed = m.Kind == mkDBase4 || m.Kind == mkFoxPro;  // kDbtMemoHeadSize == kFptMemoHeadSize
  const uint64_t body = content.size() + (headed ? kDbtMemoHeadSize : 2);
  // Rounds up to whole blocks: 600 bytes in dBASE III need 602 with the two end marks, so 1024 at
  // a block size of 512.
  const uint64_t total = (body + blockSize - 1) / blockSize * blockSize;
  if (body > UINT32_MAX || uint64_t{block} * blockSize + total > INT32_MAX) {
    *why = "a memo of " + Num(static_cast<int64_t>(content.size())) +
           " bytes does not fit the memo file";
    return false;
  }
  const std::string number = std::to_string(block);
  if (stored.size() == 4) {
    (void)WriteU32LE(stored, 0, block);  // the size is 4
  } else if (number.size() > stored.size()) {
    *why = "block number " + number + " does not fit the field";
    return false;
  } else {
    // Right-aligned over the spaces: 12 in a 10-byte column becomes eight spaces and 12.
    std::copy(number.begin(), number.end(), stored.end() - static_cast<ptrdiff_t>(number.size()));
  }
  // The zero fill pads the last block and also supplies the fourth byte of the dBASE IV mark, 00,
  // which the branch below does not set.
  bytes->assign(static_cast<size_t>(total), 0);
  size_t at = 0;
  // FoxPro states the content size alone, while dBASE IV states body, which includes the header;
  // DbfReadMemo relies on that difference.
  if (m.Kind == mkFoxPro) {
    TMutableBytes b(*bytes);
    (void)WriteU32BE(b, 0, fptType);  // inside the block
    (void)WriteU32BE(b, 4, static_cast<uint32_t>(content.size()));
    at = kFptMemoHeadSize;
  } else if (m.Kind == mkDBase4) {
    TMutableBytes b(*bytes);
    (*bytes)[0] = 0xFF;
    (*bytes)[1] = 0xFF;
    (*bytes)[2] = 0x08;
    (void)WriteU32LE(b, kDbtMemoLengthAt, static_cast<uint32_t>(body));  // inside the block
    at = kDbtMemoHeadSize;
  }
  std::copy(content.begin(), content.end(), bytes->begin() + static_cast<ptrdiff_t>(at));
  if (!headed) {
    (*bytes)[content.size()] = kDbtEnd;
    (*bytes)[content.size() + 1] = kDbtEnd;
  }
  return true;
}

uint16_t DbfNextFreeBlock(const TMemoFile& m, uint32_t* block, std::string* why) {
  const int64_t size = m.File.Size();
  const int32_t blockSize = m.BlockSize > 0 ? m.BlockSize : kDbtBlock3;
  if (size < 0) {
    *why = "cannot tell the file's size";
    return tblCannotRead;
  }
  // Rounds a partly used last block up: 1025 bytes at 512 give block 3. An empty file gives 1,
  // keeping block 0 for the header.
  int64_t next = std::max<int64_t>(1, (size + blockSize - 1) / blockSize);
  std::vector<uint8_t> head;
  uint32_t stated = 0;
  // A stated number can only move the result further out; a smaller one or an unreadable header
  // leaves the block found from the size.
  if (m.Kind == mkFoxPro && ReadSome(m, kFptNextFreeAt, 4, &head) &&
      ReadU32BE(head, 0, &stated))
    next = std::max<int64_t>(next, stated);
  if (next > UINT32_MAX) {
    *why = "the memo file is full";
    return tblInvalidFile;
  }
  *block = static_cast<uint32_t>(next);
  return tblOk;
}
