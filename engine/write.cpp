// Record writing: blank images, field encoding, writing, deleting and
// appending records, and the header counters that go with them.
//
// Header counters this file rewrites (their place in each family's header table):
//   FAMILY   FIELD                               WRITTEN BY
//   dBASE    kDbfRecordsAt, deleted included     append (raised to the records in the file)
//   Paradox  kPdxRecordsAt                       delete (lowered), append (raised)
//   Paradox  kPdxNextBlockAt..kPdxLastBlockAt    append of a new block
//   Paradox  kPdxFirstBlockAt, kPdxLastBlockAt   delete that empties a block (unlinked)
//   Clarion  kClaRecordsAt, deleted included     append
//   Clarion  kClaDeletedAt                       delete
//   EJM      kEjmRecordsAt                       append
//
// Every routine that acts on the current record returns tblBufferEmpty and changes
// nothing when no record is current. A failed file write leaves the buffered
// records as they were, so the view keeps matching the file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "engine/bytes.h"
#include "engine/clarion.h"
#include "engine/dbase.h"
#include "engine/ejm.h"
#include "engine/family.h"
#include "engine/foxpro.h"
#include "engine/paradox.h"
#include "engine/tbl.h"
#include "base/codepage/codepage.h"

namespace {

// dBASE and Clarion text is kept in the OEM code page whose letters
// TblOemToAnsi turns into the ANSI code page; writing goes the other way.
constexpr const char* kAnsiCodePage = "windows-1251";
constexpr const char* kOemCodePage = "CP866";
constexpr size_t kMaxTextForm = 255;

// A record image lies behind the prefix inside the stored record.
bool RecordLayoutSound(const TTableHandle* h) {
  return size_t{h->PrefixSize} + h->DataSize <= h->RecordSize;
}

bool HasCurrentRecord(const TTableHandle* h) {
  const IBuffer& b = *h->Buffer;
  return !b.IsEmpty() && b.Slot >= 1 && b.Slot <= b.Count && b.RecSize == h->RecordSize &&
         RecordLayoutSound(h);
}

bool FieldFits(const TTableHandle* h, const TFieldDesc& d) {
  return size_t{d.Offset} + d.FileWidth <= h->DataSize;
}

// ---- File access ----------------------------------------------------------

TResult WriteAt(TTableHandle* h, int64_t offset, const void* data, size_t n) {
  TblForgetRecNoMap(h);  // the table's layout may change with any write
  if (offset < 0 || offset > std::numeric_limits<int32_t>::max() || !h->FileHandle.Seek(offset))
    return tblCannotSeek;
  return h->FileHandle.Write(data, static_cast<int32_t>(n)) ? tblOk : tblCannotWrite;
}

TResult ReadAt(TTableHandle* h, int64_t offset, void* data, size_t n) {
  if (offset < 0 || offset > std::numeric_limits<int32_t>::max() || !h->FileHandle.Seek(offset))
    return tblCannotSeek;
  return h->FileHandle.Read(data, static_cast<int32_t>(n)) == static_cast<int32_t>(n)
             ? tblOk
             : tblCannotRead;
}

TResult WriteU32At(TTableHandle* h, int64_t offset, uint32_t value) {
  uint8_t bytes[4];
  (void)WriteU32LE(bytes, 0, value);  // four bytes: cannot fail
  return WriteAt(h, offset, bytes, 4);
}

TResult WriteU16At(TTableHandle* h, int64_t offset, uint16_t value) {
  uint8_t bytes[2];
  (void)WriteU16LE(bytes, 0, value);  // two bytes: cannot fail
  return WriteAt(h, offset, bytes, 2);
}

// ---- Value encodings ------------------------------------------------------

template <typename T>
T LoadValue(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Replaces the scratch area's first `room` bytes by text (at most 255 characters).
void PutText(uint8_t* scratch, size_t room, const std::string& text) {
  std::memset(scratch, 0, room);
  std::memcpy(scratch, text.data(), std::min(text.size(), kMaxTextForm));
}

std::string ScratchText(const uint8_t* scratch, size_t room) {
  const char* p = reinterpret_cast<const char*>(scratch);
  return std::string(p, strnlen(p, room));
}

std::string AnsiToOem(const std::string& text) {
  return FromUtf8(ToUtf8(text, kAnsiCodePage), kOemCodePage);
}

std::string DBaseNumberText(const TFieldDesc& d, const uint8_t* value) {
  char text[kMaxTextForm + 64];
  switch (d.Kind) {
    case ftSmallint:
      std::snprintf(text, sizeof text, "%d", LoadValue<int16_t>(value));
      break;
    case ftInteger:
    case ftAutoInc:
      std::snprintf(text, sizeof text, "%d", LoadValue<int32_t>(value));
      break;
    default:
      std::snprintf(text, sizeof text, "%*.*f", int{d.FileWidth}, int{d.Decimals},
                    LoadValue<double>(value));
  }
  return text;
}

// The number's text right-aligned in the field's FileWidth characters; false
// (nothing stored) when it does not fit.
bool PutNumberText(const TFieldDesc& d, uint8_t* s, size_t room, const std::string& text) {
  if (text.size() > d.FileWidth) return false;
  PutText(s, room, std::string(d.FileWidth - text.size(), ' ') + text);
  return true;
}

// The text of a whole number for field d: its digits, or a double, with the
// field's decimals.
std::string WholeNumberText(const TFieldDesc& d, const TNumberValue& n) {
  char text[kMaxTextForm + 64];
  if (n.Form == nfInteger) {
    std::string digits = std::to_string(n.Integer);
    if (d.Decimals > 0) digits += "." + std::string(d.Decimals, '0');
    return digits;
  }
  const double real = n.Form == nfTenThousandths ? double(n.Integer) / 10000.0 : n.Real;
  if (!std::isfinite(real)) return std::string(kMaxTextForm, '*');  // fits no field
  std::snprintf(text, sizeof text, "%.*f", int{d.Decimals}, real);
  return text;
}

// false when the value's stored form does not fit the field (a number too wide).
// FoxPro text is stored as given, in the table's own code page.
bool EncodeDBase(TFormatKind f, const TFieldDesc& d, uint8_t* s, size_t room) {
  switch (d.Kind) {
    case ftString:
      if (!IsFoxProFamily(f)) PutText(s, room, AnsiToOem(ScratchText(s, room)));
      break;
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftFloat: {
      // Cut to its width, a number would read back as another one.
      const std::string text = DBaseNumberText(d, s);
      if (text.size() > d.FileWidth) return false;
      PutText(s, room, text);
      break;
    }
    case ftBoolean:
      PutText(s, room, s[0] != 0 ? "T" : "F");
      break;
    case ftDate: {
      int y, m, day;
      char text[32] = "        ";  // no calendar date: blank
      if (CivilFromDayNumber(LoadValue<int32_t>(s), &y, &m, &day))
        std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, day);
      PutText(s, room, text);
      break;
    }
    default:
      break;
  }
  return true;
}

void EncodeParadox(const TFieldDesc& d, uint8_t* s) {
  switch (d.Kind) {
    case ftSmallint:
      if (d.FileWidth == 2) TblEncodePdxShort(s);
      break;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
      if (d.FileWidth == 4) TblEncodePdxLong(s);
      break;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      if (d.FileWidth == 8) TblEncodePdxNumber(s);
      break;
    case ftBoolean: {
      // The value is a 16-bit logical (any bit set: true); stored 81 true, 80 false.
      const bool set =
          std::any_of(s, s + std::max<size_t>(d.ValueSize, 1), [](uint8_t b) { return b != 0; });
      if (d.FileWidth == 1) s[0] = set ? 0x81 : 0x80;
      break;
    }
    default:
      break;
  }
}

// Packed decimal: sign in the high nibble of the first byte (1 = negative),
// then 2 x FileWidth - 1 decimal digits, most significant first; the value is
// the digits divided by 10^Decimals. A value with too many digits stores all nines.
void EncodePackedDecimal(const TFieldDesc& d, uint8_t* s) {
  const double v = LoadValue<double>(s);
  const size_t width = d.FileWidth, digitCount = width * 2 - 1;
  std::memset(s, 0, std::max<size_t>(width, 8));
  if (width == 0 || !std::isfinite(v)) return;
  // A value whose scaled form overflows a double has too many digits as well.
  const double scaled = std::fabs(v) * std::pow(10.0, d.Decimals);
  char text[400] = "";
  if (std::isfinite(scaled)) std::snprintf(text, sizeof text, "%.0f", scaled);
  std::string digits = text;
  if (!std::isfinite(scaled) || digits.size() > digitCount) digits.assign(digitCount, '9');
  digits.insert(0, digitCount - digits.size(), '0');
  if (v < 0 && digits.find_first_not_of('0') != std::string::npos) s[0] = 0x10;
  for (size_t i = 0; i < digitCount; ++i) {
    const size_t nibble = i + 1;
    const uint8_t digit = static_cast<uint8_t>(digits[i] - '0');
    s[nibble / 2] |= nibble % 2 ? digit : static_cast<uint8_t>(digit << 4);
  }
}

void EncodeClarion(const TFieldDesc& d, uint8_t* s, size_t room) {
  switch (d.Kind) {
    case ftString:
      PutText(s, room, AnsiToOem(ScratchText(s, room)));
      break;
    case ftFloat:
      if (d.SubKind == 2) EncodePackedDecimal(d, s);
      break;
    case ftDate: {
      const int32_t day = LoadValue<int32_t>(s);
      const int32_t stored = day >= 1 && day <= kMaxDayNumber ? day - kClarionDayOffset : 0;
      std::memcpy(s, &stored, 4);
      break;
    }
    default:
      break;
  }
}

// Scratch bytes for one field: room for the value, its stored form and any text form.
size_t ScratchSize(const TFieldDesc& d) {
  return std::max<size_t>(d.FileWidth, d.ValueSize) + kMaxTextForm + 1;
}

// ---- Deleting -------------------------------------------------------------

// The buffer's state before a change, put back when the file refuses the change.
struct TBufferSnapshot {
  std::vector<uint8_t> Records, Block;
  int32_t Slot, Count;
  explicit TBufferSnapshot(const IBuffer& b)
      : Records(b.Records), Block(b.Block), Slot(b.Slot), Count(b.Count) {}
  void Restore(IBuffer& b) const {
    b.Records = Records;
    b.Block = Block;
    b.Slot = Slot;
    b.Count = Count;
    if (b.Slot >= 1) b.Current = b.Records.data() + static_cast<size_t>(b.Slot - 1) * b.RecSize;
  }
};

// ---- Appending ------------------------------------------------------------

// Header offset of the record count of a sequential family.
int64_t RecordCountOffset(TFormatKind f) {
  return IsDBaseFamily(f) ? kDbfRecordsAt : IsClarionFamily(f) ? kClaRecordsAt : kEjmRecordsAt;
}

// The stored record for an image: blank bytes, then the image behind the prefix.
std::vector<uint8_t> StoredRecord(TTableHandle* h, const uint8_t* image) {
  std::vector<uint8_t> record(h->RecordSize, BlankByte(h->Format));
  std::memcpy(record.data() + h->PrefixSize, image, h->DataSize);
  return record;
}

// Sequential families: the new record follows the last whole record in the
// file; a dBASE end-of-file mark found there is written again behind it.
TResult AppendSequential(TTableHandle* h, const uint8_t* image, int32_t* position) {
  const int64_t size = h->FileHandle.Size();
  if (size < 0) return tblCannotSeek;
  const int64_t whole = std::max<int64_t>(size - h->DataStart, 0) / h->RecordSize;
  const int64_t at = int64_t{h->DataStart} + whole * h->RecordSize;
  if (at + h->RecordSize + 1 > std::numeric_limits<int32_t>::max()) return tblCannotWrite;
  std::vector<uint8_t> record = StoredRecord(h, image);
  uint8_t tail = 0;
  if (IsDBaseFamily(h->Format) && at < size && ReadAt(h, at, &tail, 1) == tblOk && tail == 0x1A)
    record.push_back(0x1A);
  if (TResult r = WriteAt(h, at, record.data(), record.size())) return r;
  const int64_t counterAt = RecordCountOffset(h->Format);
  uint8_t old[4] = {};
  uint32_t stated = 0;
  if (ReadAt(h, counterAt, old, 4) == tblOk) (void)ReadU32LE(old, 0, &stated);  // cannot fail
  if (uint64_t(whole) + 1 > stated)
    if (TResult r = WriteU32At(h, counterAt, static_cast<uint32_t>(whole + 1))) return r;
  const int32_t block = static_cast<int32_t>((at - h->DataStart) / h->BlockSize + 1);
  h->LastBlock = std::max(h->LastBlock, block);
  *position = static_cast<int32_t>(at);
  return tblOk;
}

struct TPdxChain {
  uint32_t Records = 0;
  uint16_t FileBlocks = 0, First = 0, Last = 0;
};

TResult ReadPdxChain(TTableHandle* h, TPdxChain* c) {
  uint8_t head[kPdxChangeCountAt];
  if (TResult r = ReadAt(h, 0, head, sizeof head)) return r;
  const TBytes b(head);
  const bool ok =
      ReadU32LE(b, kPdxRecordsAt, &c->Records) && ReadU16LE(b, kPdxFileBlocksAt, &c->FileBlocks) &&
      ReadU16LE(b, kPdxFirstBlockAt, &c->First) && ReadU16LE(b, kPdxLastBlockAt, &c->Last);
  return ok ? tblOk : tblCannotRead;
}

// Records held by Paradox block n, as its header states them (cut to what fits).
TResult PdxBlockRecords(TTableHandle* h, int32_t n, int32_t perBlock, int32_t* count) {
  uint8_t header[kParadoxBlockHeader];
  if (TResult r = ReadAt(h, TblBlockOffset(h, n), header, sizeof header)) return r;
  int16_t lastOffset = -1;
  if (!ReadI16LE(header, kPdxBlockLastAt, &lastOffset)) return tblCannotRead;
  *count = lastOffset < 0 ? 0 : std::min(lastOffset / h->RecordSize + 1, perBlock);
  return tblOk;
}

// A new block at the end of the file, linked behind the chain's last block.
TResult AppendPdxBlock(TTableHandle* h, const TPdxChain& c, const uint8_t* image,
                       int32_t* position) {
  const int64_t size = h->FileHandle.Size();
  if (size < 0) return tblCannotSeek;
  const int64_t inFile =
      (std::max<int64_t>(size - h->DataStart, 0) + h->BlockSize - 1) / h->BlockSize;
  const int64_t n = std::max<int64_t>(c.FileBlocks, inFile) + 1;
  const int64_t at = TblBlockOffset(h, static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)));
  if (n > std::numeric_limits<uint16_t>::max() ||
      at + h->BlockSize > std::numeric_limits<int32_t>::max())
    return tblCannotWrite;
  std::vector<uint8_t> block(static_cast<size_t>(h->BlockSize), 0);
  if (!WriteU16LE(block, kPdxBlockPrevAt, c.Last)) return tblCannotWrite;
  std::memcpy(block.data() + kParadoxBlockHeader, image, h->RecordSize);
  if (TResult r = WriteAt(h, at, block.data(), block.size())) return r;
  if (c.Last != 0)
    if (TResult r = WriteU16At(h, TblBlockOffset(h, c.Last), static_cast<uint16_t>(n))) return r;
  // The header fields from the next block to use to the last block, in one write.
  uint8_t counts[kPdxChangeCountAt - kPdxNextBlockAt];
  const TMutableBytes b(counts);
  const auto at10 = [](size_t offset) { return offset - kPdxNextBlockAt; };
  const bool ok =
      WriteU16LE(b, at10(kPdxNextBlockAt), static_cast<uint16_t>(n)) &&
      WriteU16LE(b, at10(kPdxFileBlocksAt), static_cast<uint16_t>(n)) &&
      WriteU16LE(b, at10(kPdxFirstBlockAt), c.First != 0 ? c.First : static_cast<uint16_t>(n)) &&
      WriteU16LE(b, at10(kPdxLastBlockAt), static_cast<uint16_t>(n));
  if (!ok) return tblCannotWrite;
  if (TResult r = WriteAt(h, kPdxNextBlockAt, counts, sizeof counts)) return r;
  h->LastBlock = static_cast<int32_t>(n);
  if (h->FirstBlock == 0 || c.First == 0) h->FirstBlock = static_cast<int32_t>(n);
  *position = static_cast<int32_t>(at + kParadoxBlockHeader);
  return tblOk;
}

// Paradox: the record fills the chain's last block, or starts a new block.
TResult AppendParadox(TTableHandle* h, const uint8_t* image, int32_t* position) {
  const int32_t perBlock = TblRecordsPerBlock(h->BlockSize, h->RecordSize);
  if (perBlock < 1) return tblCannotWrite;
  TPdxChain c;
  if (TResult r = ReadPdxChain(h, &c)) return r;
  int32_t held = perBlock;
  if (c.Last != 0)
    if (TResult r = PdxBlockRecords(h, c.Last, perBlock, &held)) return r;
  if (held < perBlock) {
    const int64_t blockAt = TblBlockOffset(h, c.Last);
    const int64_t at = blockAt + kParadoxBlockHeader + int64_t{held} * h->RecordSize;
    if (TResult r = WriteAt(h, at, image, h->RecordSize)) return r;
    if (TResult r = WriteU16At(h, blockAt + 4, static_cast<uint16_t>(held * h->RecordSize)))
      return r;
    *position = static_cast<int32_t>(at);
  } else if (TResult r = AppendPdxBlock(h, c, image, position)) {
    return r;
  }
  return WriteU32At(h, 6, c.Records + 1);
}

}  // namespace

TResult TblBlankRecord(TTableHandle* h, uint8_t* image) {
  if (!h) return tblInvalidHandle;
  if (image) std::memset(image, BlankByte(h->Format), h->DataSize);
  if (image && IsFoxProFamily(h->Format)) FoxBlankRecord(h, image);
  return tblOk;
}

// scratch: the value (text up to its zero byte, else ValueSize bytes) followed
// by zero bytes, at least max(FileWidth, ValueSize) + 256 bytes; in place.
TResult TblEncodeValue(const TTableHandle* h, const TFieldDesc& d, uint8_t* scratch) {
  if (!h) return tblInvalidHandle;
  if (!scratch) return tblOk;
  const size_t room = ScratchSize(d) - 1;
  if (IsDBaseFamily(h->Format))
    return EncodeDBase(h->Format, d, scratch, room) ? tblOk : tblValueOutOfRange;
  if (IsParadoxFamily(h->Format)) EncodeParadox(d, scratch);
  else if (IsClarionFamily(h->Format)) EncodeClarion(d, scratch, room);
  return tblOk;
}

namespace {

// Stores value (absent: the family's blank bytes) into the FileWidth bytes of field d
// in image.
// A value whose stored form does not fit the field returns tblValueOutOfRange,
// the image unchanged.
TResult EncodeIntoImage(const TTableHandle* h, const TFieldDesc& d, uint8_t* image,
                        const uint8_t* value) {
  if (IsFoxProFamily(h->Format) && value && !FoxBinaryFits(d, value)) return tblValueOutOfRange;
  if (IsFoxProFamily(h->Format) && FoxEncodeIntoImage(h, d, image, value)) return tblOk;
  if (!value) {
    std::memset(image + d.Offset, BlankByte(h->Format), d.FileWidth);
    return tblOk;
  }
  std::vector<uint8_t> scratch(ScratchSize(d), 0);
  // A text is read up to its zero byte but never past the ValueSize bytes the
  // field can hold, so a value buffer of ValueSize + 1 bytes is never overrun.
  const char* text = reinterpret_cast<const char*>(value);
  const size_t length = d.Kind == ftString ? strnlen(text, d.ValueSize) : d.ValueSize;
  std::memcpy(scratch.data(), value, length);
  if (TResult r = TblEncodeValue(h, d, scratch.data())) return r;
  std::memcpy(image + d.Offset, scratch.data(), d.FileWidth);
  return tblOk;
}

// The count of ten-thousandths of n, when it is exact in 64 bits: an integer's, or
// a double's that is the double of a decimal with at most four decimals (0.0003,
// whose double is not 3/10000 exactly, but whose count 3 gives it back).
bool TenThousandthsOf(const TNumberValue& n, int64_t* count) {
  if (n.Form == nfTenThousandths) {
    *count = n.Integer;
    return true;
  }
  if (n.Form == nfInteger) return !__builtin_mul_overflow(n.Integer, int64_t{10000}, count);
  // 2^63 is exact as a double; a whole double below it in size converts exactly.
  const double nearest = std::nearbyint(n.Real * 10000.0);
  if (!(std::fabs(nearest) < 9223372036854775808.0) || nearest / 10000.0 != n.Real) return false;
  *count = static_cast<int64_t>(nearest);
  return true;
}

// Stores a whole number into field d of image, number text or a FoxPro currency
// (a FoxPro field that may be null is no longer null).
TResult EncodeNumberIntoImage(const TTableHandle* h, const TFieldDesc& d, uint8_t* image,
                              const TNumberValue& n) {
  if (TblIsFoxCurrency(h, d)) {
    int64_t count = 0;
    if (!TenThousandthsOf(n, &count)) return tblValueOutOfRange;
    FoxPutCurrency(h, d, image, count);
    return tblOk;
  }
  std::vector<uint8_t> scratch(ScratchSize(d), 0);
  if (!PutNumberText(d, scratch.data(), scratch.size() - 1, WholeNumberText(d, n)))
    return tblValueOutOfRange;
  std::memcpy(image + d.Offset, scratch.data(), d.FileWidth);
  if (IsFoxProFamily(h->Format)) FoxSetNull(h, d, image, false);
  return tblOk;
}

// The descriptor of fieldNo when it lies inside the record image, else null.
const TFieldDesc* WritableField(const TTableHandle* h, uint16_t fieldNo) {
  if (fieldNo < 1 || fieldNo > h->Fields.size()) return nullptr;
  const TFieldDesc& d = h->Fields[fieldNo - 1];
  return FieldFits(h, d) ? &d : nullptr;
}

}  // namespace

TResult TblSetField(TTableHandle* h, uint16_t fieldNo, uint8_t* image, const uint8_t* value) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  const TFieldDesc* d = WritableField(h, fieldNo);
  if (!d) return tblInvalidFieldDesc;
  if (!image || !HasCurrentRecord(h)) return tblBufferEmpty;
  if (TResult r = EncodeIntoImage(h, *d, image, value)) return r;
  std::memcpy(h->Buffer->Current + h->PrefixSize + d->Offset, image + d->Offset, d->FileWidth);
  return tblOk;
}

TResult TblSetNumber(TTableHandle* h, uint16_t fieldNo, uint8_t* image,
                     const TNumberValue& number) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  const TFieldDesc* d = WritableField(h, fieldNo);
  if (!d || !TblHasWholeNumber(h, *d)) return tblInvalidFieldDesc;
  if (!image || !HasCurrentRecord(h)) return tblBufferEmpty;
  if (TResult r = EncodeNumberIntoImage(h, *d, image, number)) return r;
  std::memcpy(h->Buffer->Current + h->PrefixSize + d->Offset, image + d->Offset, d->FileWidth);
  return tblOk;
}

TResult TblSetImageNumber(TTableHandle* h, uint16_t fieldNo, uint8_t* image,
                          const TNumberValue& number) {
  if (!h) return tblInvalidHandle;
  const TFieldDesc* d = WritableField(h, fieldNo);
  if (!d || !TblHasWholeNumber(h, *d)) return tblInvalidFieldDesc;
  if (!image) return tblBufferEmpty;
  return EncodeNumberIntoImage(h, *d, image, number);
}

TResult TblSetImageField(TTableHandle* h, uint16_t fieldNo, uint8_t* image, const uint8_t* value) {
  if (!h) return tblInvalidHandle;
  const TFieldDesc* d = WritableField(h, fieldNo);
  if (!d) return tblInvalidFieldDesc;
  if (!image) return tblBufferEmpty;
  return EncodeIntoImage(h, *d, image, value);
}

TResult TblWriteRecord(TTableHandle* h, const uint8_t* image) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  if (!image || !HasCurrentRecord(h)) return tblBufferEmpty;
  IBuffer& b = *h->Buffer;
  if (TResult r = WriteAt(h, int64_t{b.GetPosition()} + h->PrefixSize, image, h->DataSize))
    return r;
  std::memcpy(b.Current + h->PrefixSize, image, h->DataSize);
  const size_t raw = kParadoxBlockHeader + static_cast<size_t>(b.Slot - 1) * h->RecordSize;
  if (IsParadoxFamily(h->Format) && raw + h->DataSize <= b.Block.size())
    std::memcpy(b.Block.data() + raw, image, h->DataSize);
  return tblOk;
}

namespace {

// Takes the emptied Paradox block whose header is blockHead out of the chain:
// its neighbours link past it, and the header's first or last block moves on
// when it was one of them. The block stays in the file, reached by no link,
// so that every reader of the chain meets only blocks that hold records.
TResult UnlinkPdxBlock(TTableHandle* h, const uint8_t* blockHead) {
  const TBytes head(blockHead, kParadoxBlockHeader);
  uint16_t next = 0, prev = 0;
  if (!ReadU16LE(head, kPdxBlockNextAt, &next) || !ReadU16LE(head, kPdxBlockPrevAt, &prev))
    return tblCannotRead;
  if (prev != 0) {
    if (TResult r = WriteU16At(h, TblBlockOffset(h, prev) + kPdxBlockNextAt, next)) return r;
  } else {
    h->FirstBlock = next;
  }
  if (next != 0) {
    if (TResult r = WriteU16At(h, TblBlockOffset(h, next) + kPdxBlockPrevAt, prev)) return r;
  } else {
    h->LastBlock = prev;
  }
  uint8_t ends[4];
  (void)WriteU16LE(ends, 0, static_cast<uint16_t>(h->FirstBlock));  // four bytes: cannot fail
  (void)WriteU16LE(ends, 2, static_cast<uint16_t>(h->LastBlock));
  std::memcpy(h->Head.data() + kPdxFirstBlockAt, ends, sizeof ends);
  return WriteAt(h, kPdxFirstBlockAt, ends, sizeof ends);
}

}  // namespace

TResult TblDeleteRecord(TTableHandle* h) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  if (!HasCurrentRecord(h)) return tblBufferEmpty;
  // EJM records carry no deletion mark: nothing can be deleted.
  if (IsEjmFamily(h->Format)) return tblUnsupportedFormat;
  IBuffer& b = *h->Buffer;
  // A record that already carries the deletion mark is not deleted again, so
  // that the counters never count it twice.
  if (IsMarkedDeleted(h->Format, b.Current)) return tblRecordDeleted;
  const TBufferSnapshot before(b);
  const int32_t position = b.GetPosition();
  const uint8_t* stored = b.Current;
  // Paradox: the block header and the records it held, now one fewer.
  const size_t blockBytes =
      std::min(b.Block.size(), kParadoxBlockHeader + static_cast<size_t>(b.Count) * b.RecSize);
  b.DeleteCurrent();
  TResult r = IsParadoxFamily(h->Format) ? WriteAt(h, b.BlockStart, b.Block.data(), blockBytes)
                                         : WriteAt(h, position, stored, h->RecordSize);
  if (r != tblOk) {
    before.Restore(b);
    return r;
  }
  --h->RecordCount;
  if (!IsParadoxFamily(h->Format)) ++h->DeletedCount;
  if (IsParadoxFamily(h->Format) && b.Count == 0)
    if (TResult e = UnlinkPdxBlock(h, b.Block.data())) return e;
  if (IsParadoxFamily(h->Format)) return WriteU32At(h, 6, static_cast<uint32_t>(h->RecordCount));
  if (IsClarionFamily(h->Format)) return WriteU32At(h, 9, static_cast<uint32_t>(h->DeletedCount));
  return tblOk;
}

TResult TblWriteHeaderCounter(TTableHandle* h, TTableCounter counter) {
  if (!h) return tblInvalidHandle;
  if (IsParadoxFamily(h->Format) && counter == tcRecordCount)
    return WriteU32At(h, kPdxRecordsAt, static_cast<uint32_t>(h->RecordCount));
  if (IsClarionFamily(h->Format) && counter == tcDeletedCount)
    return WriteU32At(h, kClaDeletedAt, static_cast<uint32_t>(h->DeletedCount));
  return tblOk;
}

TResult TblAppendRecord(TTableHandle* h, const uint8_t* image) {
  if (!h || !h->Buffer) return tblInvalidHandle;
  if (!image) return tblBufferEmpty;
  if (TResult r = TblLast(h)) return r;
  if (h->RecordSize == 0 || h->BlockSize <= 0 || !RecordLayoutSound(h)) return tblCannotWrite;
  int32_t position = 0;
  TResult r = IsParadoxFamily(h->Format) ? AppendParadox(h, image, &position)
                                         : AppendSequential(h, image, &position);
  if (r != tblOk) return r;
  ++h->RecordCount;
  TblLast(h);  // stand after the last record again, now that the table is longer
  h->RecPos = position;
  return tblOk;
}

TResult TblInsertRecord(TTableHandle* h, const uint8_t* image) {
  // Inserting in the middle of a sorted file is not offered: the record is appended.
  return TblAppendRecord(h, image);
}
