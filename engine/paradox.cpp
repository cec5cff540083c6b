/*
 * Fills a table handle from the Paradox header bytes held in h->Head, and converts stored column
 * values in place between file and native form. The open asks for the stated header length, loads
 * that much and then calls the parser. The parser sets the header values first, because the block
 * fit test and the column loop use the block size and field count. A refusal returns at once and
 * leaves the handle partly filled.
 */
#include "engine/paradox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/fields.h"
#include "engine/head.h"

namespace {

// A BCD column always occupies 17 bytes; its size byte holds the digits after the point.
constexpr uint8_t kBcdCode = 23;
constexpr uint8_t kBcdBytes = 17;

size_t InfoOffset(TFormatKind f) { return f == fmtParadox3 ? kPdxFieldInfo3At : kPdxFieldInfoAt; }

// With 10 fields the PARADOX4 names start at 203 + 60 = 263 and the PARADOX7 names at 385 + 60 =
// 445.
size_t NamesOffset(TFormatKind f, size_t fieldCount) {
  const size_t base = f == fmtParadox3 ? 171 : f == fmtParadox7 ? 385 : 203;
  return base + 6 * fieldCount;
}

// The record size goes back to the caller instead of into the handle, because TblSetRecordLayout
// takes it next.
TResult ReadHeaderValues(TTableHandle* h, TBytes head, uint16_t* recordSize) {
  *recordSize = HeadU16LE<kPdxRecordSizeAt>(head);
  const uint16_t headerLength = HeadU16LE<kPdxHeaderSizeAt>(head);
  const uint8_t blockKiB = HeadU8<kPdxBlockKiBAt>(head);
  const uint32_t records = HeadU32LE<kPdxRecordsAt>(head);
  const uint16_t firstBlock = HeadU16LE<kPdxFirstBlockAt>(head);
  const uint16_t lastBlock = HeadU16LE<kPdxLastBlockAt>(head);
  const uint8_t fieldCount = HeadU8<kPdxFieldCountAt>(head);  // byte 34 is not read
  if (TResult r = TblSetCounter(h, "record", records, &h->RecordCount)) return r;
  h->DataStart = headerLength;
  h->DeletedCount = 0;
  h->FieldCount = fieldCount;
  h->BlockSize = blockKiB * 1024;
  h->BufferSize = h->BlockSize;
  h->FirstBlock = firstBlock;
  h->LastBlock = lastBlock;
  return tblOk;
}

}  // namespace

uint32_t TblParadoxHeaderLength(TBytes head) { return HeadU16LE<kPdxHeaderSizeAt>(head); }

TResult TblParseParadox(TTableHandle* h) {
  TBytes head(h->Head);
  uint16_t recordSize = 0;
  if (TResult r = ReadHeaderValues(h, head, &recordSize)) return r;
  if (TResult r = TblSetRecordLayout(h, recordSize, 0)) return r;
  // A record must fit the data area of one block.
  if (recordSize > h->BlockSize - kParadoxBlockHeader) {
    h->Refusal = "Paradox: the record size " + std::to_string(recordSize) + " does not fit the " +
                 std::to_string(h->BlockSize - kParadoxBlockHeader) + " bytes of records in a " +
                 std::to_string(h->BlockSize) + "-byte block";
    return tblInvalidFile;
  }

  // Field information and names lie inside the stated header.
  const size_t limit = std::min<size_t>(head.size(), static_cast<size_t>(h->DataStart));
  const size_t info = InfoOffset(h->Format);
  // Covers all code and size pairs at once, so the loop below can index head without further
  // tests. Ten fields from byte 120 need a limit of at least 140.
  if (!InBounds(limit, info, 2 * size_t{h->FieldCount})) {
    h->Refusal = "Paradox: the information of " + std::to_string(h->FieldCount) +
                 " fields ends at byte " + std::to_string(info + 2 * size_t{h->FieldCount}) +
                 ", past the stated header length " + std::to_string(h->DataStart);
    return tblInvalidFile;
  }
  h->NamesOffset = static_cast<int32_t>(NamesOffset(h->Format, h->FieldCount));

  h->Fields.assign(h->FieldCount, TFieldDesc{});
  size_t namePos = static_cast<size_t>(h->NamesOffset);
  uint32_t offset = 0;
  for (uint16_t n = 1; n <= h->FieldCount; ++n) {
    TFieldDesc& d = h->Fields[n - 1];
    std::string_view name;
    auto next = TblReadZeroTerminated(head, namePos, limit, &name);
    if (!next) {
      h->Refusal = "Paradox: the name of field " + std::to_string(n) +
                   " does not end before the stated header length " + std::to_string(h->DataStart);
      return tblInvalidFile;
    }
    // The type mapping gets the raw size byte, while size is what the column occupies. A BCD size
    // byte of 4 gives Width 17 and Decimals 4.
    const uint8_t code = head[info + 2 * (n - 1)], sizeByte = head[info + 2 * (n - 1) + 1];
    const uint8_t size = code == kBcdCode ? kBcdBytes : sizeByte;
    if (TResult r = TblCheckFieldFits(h, n, offset, size)) return r;
    d.Number = n;
    TblCopyFieldName(name, d.Name);
    d.Kind = TblMapFieldType(h, code, sizeByte, 0);
    d.Width = d.FileWidth = d.ValueSize = size;
    if (d.Kind == ftBoolean) d.ValueSize = 2;  // handed out as a 16-bit logical, like dBASE
    d.Decimals = code == kBcdCode ? sizeByte : 0;
    d.Offset = static_cast<uint16_t>(offset);
    namePos = *next;
    // Sizes 10, 4 and 2 give the offsets 0, 10 and 14.
    offset += size;
  }
  return tblOk;
}

// ---- Stored value encodings ------------------------------------------------

void TblReverseBytes(uint8_t* p, size_t n) {
  if (p && n > 1) std::reverse(p, p + n);
}

// 80 05 becomes 5 and 7F FF becomes -1. The copy through memcpy lets p be unaligned.
void TblDecodePdxShort(uint8_t* p) {
  uint16_t v = 0;
  (void)ReadPdxShort(TBytes(p, 2), 0, &v);  // two bytes: cannot fail
  std::memcpy(p, &v, 2);
}

void TblEncodePdxShort(uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  (void)WritePdxShort(TMutableBytes(p, 2), 0, v);  // two bytes: cannot fail
}

// Reversed first, since the subtraction needs a native little-endian number: 80 00 00 05 becomes
// 80000005h, then 5.
void TblDecodePdxLong(uint8_t* p) {
  TblReverseBytes(p, 4);
  uint32_t v;
  std::memcpy(&v, p, 4);
  v -= 0x80000000u;
  std::memcpy(p, &v, 4);
}

// Shifts before reversing, the opposite order to the decoder: -1 wraps to 7FFFFFFFh and is stored
// as 7F FF FF FF.
void TblEncodePdxLong(uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  v += 0x80000000u;
  std::memcpy(p, &v, 4);
  TblReverseBytes(p, 4);
}

namespace {
void InvertBytes(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
}
}  // namespace

// The top bit of the first stored byte tells the sign. BF F0 and six 00 bytes have it set and give
// 1.0; 40 0F and six FF bytes have it clear and give -1.0.
void TblDecodePdxNumber(uint8_t* p) {
  if (p[0] >= 0x80) {
    TblReverseBytes(p, 8);
    p[7] &= 0x7F;  // clear the sign bit of the native double
  } else {
    InvertBytes(p, 8);
    TblReverseBytes(p, 8);
  }
}

void TblEncodePdxNumber(uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  if (v >= 0) {
    // The sign bit set marks a value >= 0; -0.0 is zero too, and stored as zero
    // rather than as the all-zero bytes of a blank field.
    v = -std::fabs(v);
    std::memcpy(p, &v, 8);
  } else {
    // A negative double has its sign bit set, so inverting leaves the first stored byte below 80h,
    // which the decoder tests.
    InvertBytes(p, 8);
  }
  TblReverseBytes(p, 8);
}
