/*
 * Turns FoxPro column forms into engine values and back, working on a record image in memory.
 * FoxMapFieldType, FoxSetColumnForm and FoxAssignFlagBits fill in the field descriptors first. The
 * readers and writers then go by Kind, SubKind, NullBit and VarLengthBit and no longer see the
 * type characters. A false from FoxGetField or FoxEncodeIntoImage passes the field on to the plain
 * dBASE code. Except in FoxBlankRecord, offsets are not checked here, so a field must lie inside
 * the image it is used with.
 */
#include "engine/foxpro.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/calendar.h"

namespace {

constexpr std::array<uint8_t, 256> BuildIdentity() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>(b);
  return t;
}

struct TLanguageDriver {
  uint8_t Byte;
  const char* CodePage;
};

// Language driver bytes and the code pages they name.
constexpr TLanguageDriver kLanguageDrivers[] = {
    {0x01, "CP437"},        {0x02, "CP850"},        {0x03, "WINDOWS-1252"}, {0x04, "MACINTOSH"},
    {0x08, "CP865"},        {0x09, "CP437"},        {0x0A, "CP850"},        {0x0B, "CP437"},
    {0x0D, "CP437"},        {0x0E, "CP850"},        {0x0F, "CP437"},        {0x10, "CP850"},
    {0x11, "CP437"},        {0x12, "CP850"},        {0x13, "CP932"},        {0x14, "CP850"},
    {0x15, "CP437"},        {0x16, "CP850"},        {0x17, "CP865"},        {0x18, "CP437"},
    {0x19, "CP437"},        {0x1A, "CP850"},        {0x1B, "CP437"},        {0x1C, "CP863"},
    {0x1D, "CP850"},        {0x1F, "CP852"},        {0x22, "CP852"},        {0x23, "CP852"},
    {0x24, "CP860"},        {0x25, "CP850"},        {0x26, "CP866"},        {0x37, "CP850"},
    {0x40, "CP852"},        {0x4D, "CP936"},        {0x4E, "CP949"},        {0x4F, "CP950"},
    {0x50, "CP874"},        {0x57, "WINDOWS-1252"}, {0x58, "WINDOWS-1252"}, {0x59, "WINDOWS-1252"},
    {0x64, "CP852"},        {0x65, "CP866"},        {0x66, "CP865"},        {0x67, "CP861"},
    {0x6A, "CP737"},        {0x6B, "CP857"},        {0x78, "CP950"},        {0x79, "CP949"},
    {0x7A, "CP936"},        {0x7B, "CP932"},        {0x7C, "CP874"},        {0x7D, "WINDOWS-1255"},
    {0x7E, "WINDOWS-1256"}, {0x96, "MAC-CYRILLIC"}, {0x97, "MACCENTRALEUROPE"},
    {0x98, "MACGREEK"},     {0xC8, "WINDOWS-1250"}, {0xC9, "WINDOWS-1251"}, {0xCA, "WINDOWS-1254"},
    {0xCB, "WINDOWS-1253"}, {0xCC, "WINDOWS-1257"},
};

// Copies instead of casting the pointer, because a column may start at any offset of the record
// and so be unaligned for T.
template <typename T>
T LoadLE(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // the engine's hosts are little-endian (engine/tbl.h)
  return v;
}

// The type of v decides how many bytes are written, so the casts at the call sites are part of the
// stored layout.
template <typename T>
void Put(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Whether a blank of field d is zero bytes: binary numbers, varbinary, and a memo
// reference held as a 4-byte number.
bool BlankIsZero(const TFieldDesc& d) {
  // A reference of 10 characters is number text and is blanked with spaces; only the 4-byte form
  // is blanked with zeros.
  const bool memo =
      d.Kind == ftMemo || d.Kind == ftDBaseOle || d.Kind == ftGraphic || d.Kind == ftBlob;
  return d.SubKind == kSubKindBinary || d.Kind == ftVarBytes || (memo && d.FileWidth == 4);
}

// Does nothing for a bit of -1 or one past the column, so callers may pass NullBit or VarLengthBit
// without asking whether the field has one. Bit 10, for instance, is mask 04 in the second byte.
void SetFlag(const TTableHandle* h, uint8_t* image, int16_t bit, bool on) {
  if (bit < 0 || size_t(bit) >= size_t{h->NullFlagsWidth} * 8) return;
  uint8_t& byte = image[h->NullFlagsOffset + bit / 8];
  const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
  byte = on ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

// The width a binary kind is stored in: 4 bytes for the integers, 8 for the rest.
size_t BinaryWidth(const TFieldDesc& d) {
  return d.Kind == ftInteger || d.Kind == ftAutoInc ? 4 : 8;
}

// The binary value of stored into value (may be null); false when the column's width
// is not the kind's.
bool DecodeBinary(const TFieldDesc& d, const uint8_t* stored, uint8_t* value) {
  // The loads below take 4 or 8 bytes whatever FileWidth says, so a column of another width must
  // be turned away first.
  if (d.FileWidth != BinaryWidth(d)) return false;
  if (!value) return true;
  switch (d.Kind) {
    case ftInteger:
    case ftAutoInc:
      Put(value, LoadLE<int32_t>(stored));
      return true;
    case ftFloat:
      Put(value, LoadLE<double>(stored));
      return true;
    case ftCurrency:
      // A count of 12345 becomes 1.2345. Large counts lose digits in a double; FoxGetCurrency
      // hands out the exact count.
      Put(value, static_cast<double>(LoadLE<int64_t>(stored)) / 10000.0);
      return true;
    case ftDateTime: {
      // Widened to 64 bits before subtracting, so a Julian day below the offset gives a negative
      // day and does not wrap. Julian day 2451545, 1 January 2000, gives day 730120, and the value
      // is that many days in milliseconds plus the time of day.
      const int64_t day = int64_t{LoadLE<uint32_t>(stored)} - kFoxJulianOffset;
      const double ms = LoadLE<uint32_t>(stored + 4);
      Put(value, static_cast<double>(day) * kFoxMsPerDay + ms);
      return true;
    }
    default:
      return false;
  }
}

// Whether a currency's count, rounded, fits its 64 bits (2^63 is exact as a double).
bool CurrencyFits(double count) {
  // Converting a double outside the range of int64_t is undefined, so this test has to come before
  // the cast in EncodeBinary. NaN and the infinities fail it as well.
  return std::isfinite(count) && std::fabs(count) < 9223372036854775808.0;
}

// Whether a date-time of ms, on day day, lies in the days a Julian day number stores.
bool DayFits(double ms, double day) { return std::isfinite(ms) && day >= 1 && day <= 4e6; }

// Reports nothing when a value does not fit: such a currency is stored as 0 and such a date-time
// as day 0, which reads back as blank. A caller that wants to refuse the value asks FoxBinaryFits
// first. The column's width must already have been checked against BinaryWidth.
void EncodeBinary(const TFieldDesc& d, const uint8_t* value, uint8_t* stored) {
  switch (d.Kind) {
    case ftInteger:
    case ftAutoInc:
      Put(stored, LoadLE<int32_t>(value));
      break;
    case ftFloat:
      Put(stored, LoadLE<double>(value));
      break;
    case ftCurrency: {
      // Rounded because the product may fall a hair below a whole count, which the cast alone
      // would cut to one too few.
      const double v = std::round(LoadLE<double>(value) * 10000.0);
      Put(stored, CurrencyFits(v) ? static_cast<int64_t>(v) : int64_t{0});
      break;
    }
    case ftDateTime: {
      const double ms = LoadLE<double>(value);
      const double day = std::floor(ms / kFoxMsPerDay);
      const bool fits = DayFits(ms, day);
      const double inDay = fits ? std::round(ms - day * kFoxMsPerDay) : 0;
      Put(stored, fits ? static_cast<uint32_t>(day + kFoxJulianOffset) : uint32_t{0});
      // Rounding can carry the last half millisecond of a day up to 86400000; the clamp keeps it
      // at 86399999, inside the same day.
      Put(stored + 4, static_cast<uint32_t>(std::clamp(inDay, 0.0, kFoxMsPerDay - 1)));
      break;
    }
    default:
      break;
  }
}

// A varchar's or varbinary's bytes: n of them, its length bit set when n is below its width.
void EncodeVariable(const TTableHandle* h, const TFieldDesc& d, uint8_t* image,
                    const uint8_t* bytes, size_t n) {
  // "abc" in a varchar of width 10 becomes the three letters, six blanks and a last byte of 3,
  // with the length bit set. Ten bytes fill the column, leave no room for a length and clear the
  // bit. Anything longer is cut to the width.
  uint8_t* stored = image + d.Offset;
  const size_t w = d.FileWidth;
  n = std::min(n, w);
  const bool text = d.Kind == ftString;
  std::memset(stored, text ? ' ' : 0, w);
  std::memcpy(stored, bytes, n);
  const bool shorter = n < w && w > 0;
  if (shorter) stored[w - 1] = static_cast<uint8_t>(n);
  SetFlag(h, image, d.VarLengthBit, shorter);
}

// The day number of "yyyymmdd"; 0 when the text is no calendar date.
int32_t DateDay(const uint8_t* stored, size_t width) {
  if (width != 8) return 0;
  int v[8];
  for (size_t i = 0; i < 8; ++i) {
    if (stored[i] < '0' || stored[i] > '9') return 0;
    v[i] = stored[i] - '0';
  }
  const int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  const int month = v[4] * 10 + v[5], day = v[6] * 10 + v[7];
  // Year 0 is refused before the calendar is asked, so "00000000" ends as 0, the answer for no
  // date.
  return year >= 1 && IsValidDate(year, month, day)
             ? static_cast<int32_t>(DayNumberFromCivil(year, month, day))
             : 0;
}

}  // namespace

const std::array<uint8_t, 256> FoxIdentityTable = BuildIdentity();

// C and V share a kind, so the kind alone cannot tell which column has a length bit;
// FoxAssignFlagBits needs the type characters for that. The system column's '0' falls through to
// ftUnknown.
TColumnType FoxMapFieldType(TFormatKind format, uint8_t type, uint8_t width) {
  switch (type) {
    case 'C':
    case 'V':
      return ftString;
    case 'Q':
      return ftVarBytes;
    case 'D':
      return ftDate;
    case 'L':
      return ftBoolean;
    case 'M':
      return ftMemo;
    case 'G':
      return ftDBaseOle;
    case 'P':
      return ftGraphic;
    case 'W':
      return ftBlob;
    case 'B':
      // The same letter is a double of 8 bytes in Visual FoxPro and a binary memo reference
      // otherwise.
      return IsVisualFoxPro(format) && width == 8 ? ftFloat : ftBlob;
    case 'I':
      return ftInteger;
    case '+':
      return ftAutoInc;
    case 'Y':
      return ftCurrency;
    case 'T':
    case '@':
      return ftDateTime;
    default:
      return ftUnknown;
  }
}

// Kind and FileWidth must be set before this call: Kind decides whether a 'B' column is binary,
// and a varbinary's value size is its width plus 2 bytes for the length in front.
void FoxSetColumnForm(uint8_t type, TFieldDesc& d) {
  const bool binary = type == 'I' || type == '+' || type == 'Y' || type == 'T' || type == '@' ||
                      (type == 'B' && d.Kind == ftFloat);
  if (binary) d.SubKind = kSubKindBinary;
  if (type == 'Q') d.ValueSize = static_cast<uint16_t>(d.FileWidth + 2);
}

// NullFlagsWidth must be known by now, and types and flags must hold one entry for each of
// h->Fields. A nullable C, a nullable V and a Q that cannot be null get bit 0 (null), bits 1 and 2
// (length, null) and bit 3 (length).
TResult FoxAssignFlagBits(TTableHandle* h, const uint8_t* types, const uint8_t* flags) {
  const size_t room = size_t{h->NullFlagsWidth} * 8;
  // Without the column no field can be null or shorter than its width (such files
  // are written with the flags set all the same).
  if (room == 0) return tblOk;
  int next = 0;
  for (size_t i = 0; i < h->Fields.size(); ++i) {
    TFieldDesc& d = h->Fields[i];
    if (types[i] == 'V' || types[i] == 'Q') d.VarLengthBit = static_cast<int16_t>(next++);
    if (flags[i] & kFoxNullable) d.NullBit = static_cast<int16_t>(next++);
    // Tested after the bits are handed out, so on refusal some fields already hold bits. One byte
    // of flags has room for eight; the ninth makes next 9 and fails.
    if (size_t(next) > room) {
      h->Refusal = "dBASE: the _NullFlags column of " + std::to_string(h->NullFlagsWidth) +
                   " bytes has no flag bit for field " + std::to_string(i + 1);
      return tblInvalidFile;
    }
  }
  return tblOk;
}

const char* TblFoxProCodePage(const TTableHandle* h) {
  // A null handle or a head too short for the byte counts as driver 0, which the table does not
  // list, and so gives "ASCII".
  const uint8_t driver = h && h->Head.size() > kFoxLanguageAt ? h->Head[kFoxLanguageAt] : 0;
  for (const TLanguageDriver& l : kLanguageDrivers)
    if (l.Byte == driver) return l.CodePage;
  return "ASCII";
}

// A bit of -1 reads as clear, so a field without a null or length bit is never null or shortened.
// Numbers bits as SetFlag does; the two must stay in step.
bool FoxFlagSet(const TTableHandle* h, const uint8_t* image, int16_t bit) {
  if (bit < 0 || size_t(bit) >= size_t{h->NullFlagsWidth} * 8) return false;
  return (image[h->NullFlagsOffset + bit / 8] >> (bit % 8)) & 1u;
}

// For a date-time the day alone decides, whatever the time holds. Zero bytes in an integer, double
// or currency are the value 0, not a blank.
bool FoxIsBlankBinary(const TFieldDesc& d, const uint8_t* stored) {
  if (std::all_of(stored, stored + d.FileWidth, [](uint8_t b) { return b == ' '; })) return true;
  return d.Kind == ftDateTime && d.FileWidth == 8 && LoadLE<uint32_t>(stored) == 0;
}

void FoxGetCurrency(const TTableHandle* h, const TFieldDesc& d, const uint8_t* image,
                    int64_t* tenThousandths, uint8_t* blank) {
  uint8_t isBlank = 0;
  // Passing no value asks only for the null and blank test. The count is then loaded directly as 8
  // bytes, so d must be a currency column of that width.
  FoxGetField(h, d, image, nullptr, &isBlank);
  if (blank) *blank = isBlank;
  if (!isBlank) *tenThousandths = LoadLE<int64_t>(image + d.Offset);
}

void FoxPutCurrency(const TTableHandle* h, const TFieldDesc& d, uint8_t* image,
                    int64_t tenThousandths) {
  Put(image + d.Offset, tenThousandths);
  // Without this a field that was null before would still read as null, since FoxGetField looks at
  // the bit first.
  SetFlag(h, image, d.NullBit, false);
}

bool FoxGetField(const TTableHandle* h, const TFieldDesc& d, const uint8_t* image,
                 uint8_t* value, uint8_t* blank) {
  const uint8_t* stored = image + d.Offset;
  auto answer = [&](bool isBlank) {
    if (blank) *blank = isBlank ? 1 : 0;
    return true;
  };
  // The null bit outranks the stored bytes, which may still hold an old value (FoxSetNull leaves
  // them alone).
  if (FoxFlagSet(h, image, d.NullBit)) return answer(true);
  if (d.SubKind == kSubKindBinary) {
    if (FoxIsBlankBinary(d, stored)) return answer(true);
    if (DecodeBinary(d, stored, value)) return answer(false);
    return false;
  }
  if (d.Kind == ftDate) {
    const int32_t day = DateDay(stored, d.FileWidth);
    // On a blank date value is left untouched, so callers must look at blank before using it.
    if (day != 0 && value) Put(value, day);
    return answer(day == 0);
  }
  const size_t w = d.FileWidth;
  const bool shorter = FoxFlagSet(h, image, d.VarLengthBit) && w > 0;
  // The length byte comes from the file, so it is held to the width less that byte: 200 in a
  // column of width 10 is taken as 9.
  const size_t n = shorter ? std::min<size_t>(stored[w - 1], w - 1) : w;
  if (d.Kind == ftVarBytes) {
    // The caller's buffer needs the width plus 2 bytes. The rest behind the data is zeroed, so
    // equal values give equal buffers.
    if (value) {
      Put(value, static_cast<uint16_t>(n));
      std::memcpy(value + 2, stored, n);
      std::memset(value + 2 + n, 0, w - n);
    }
    return answer(n == 0);
  }
  // Text that fills its column looks like plain dBASE text and is left to that reader.
  if (d.Kind != ftString || !shorter) return false;
  // Text up to its length, its trailing blanks and control bytes cut, as a text field's.
  size_t length = n;
  while (length > 0 && stored[length - 1] <= 32) --length;
  // The buffer must hold ValueSize + 1 bytes; zeroing all of the rest also ends the string.
  if (value) {
    std::memcpy(value, stored, length);
    std::memset(value + length, 0, size_t{d.ValueSize} + 1 - length);
  }
  return answer(length == 0);
}

bool FoxEncodeIntoImage(const TTableHandle* h, const TFieldDesc& d, uint8_t* image,
                        const uint8_t* value) {
  // Done before the form is looked at, so the null bit is right even when the function returns
  // false and the dBASE writer stores the bytes.
  SetFlag(h, image, d.NullBit, value == nullptr);
  uint8_t* stored = image + d.Offset;
  if (!value) {
    std::memset(stored, BlankIsZero(d) ? 0 : ' ', d.FileWidth);
    // A length bit left set would make the last filler byte count as a length.
    SetFlag(h, image, d.VarLengthBit, false);
    return true;
  }
  if (d.SubKind == kSubKindBinary && d.FileWidth == BinaryWidth(d)) {
    EncodeBinary(d, value, stored);
    return true;
  }
  if (d.Kind == ftVarBytes) {
    EncodeVariable(h, d, image, value + 2, LoadLE<uint16_t>(value));
    return true;
  }
  if (d.Kind == ftString && d.VarLengthBit >= 0) {
    const char* text = reinterpret_cast<const char*>(value);
    // The search for the end stops at ValueSize, so text that fills its buffer needs no closing
    // zero.
    EncodeVariable(h, d, image, value, strnlen(text, d.ValueSize));
    return true;
  }
  return false;
}

// Repeats the rounding and the day calculation of EncodeBinary, so that a value passed here is one
// that function stores; change both together. Value may not be null for a currency or date-time.
bool FoxBinaryFits(const TFieldDesc& d, const uint8_t* value) {
  if (d.SubKind != kSubKindBinary || d.FileWidth != BinaryWidth(d)) return true;
  if (d.Kind == ftCurrency) return CurrencyFits(std::round(LoadLE<double>(value) * 10000.0));
  if (d.Kind != ftDateTime) return true;
  const double ms = LoadLE<double>(value);
  return DayFits(ms, std::floor(ms / kFoxMsPerDay));
}

void FoxBlankRecord(const TTableHandle* h, uint8_t* image) {
  // The flags are cleared before the loop, which then sets the null bits; the other order would
  // wipe them. Columns the loop passes over, such as text that cannot be null, keep what image
  // holds, so the caller must have put the blanks there.
  if (h->NullFlagsWidth > 0 && size_t{h->NullFlagsOffset} + h->NullFlagsWidth <= h->DataSize)
    std::memset(image + h->NullFlagsOffset, 0, h->NullFlagsWidth);
  for (const TFieldDesc& d : h->Fields)
    if (size_t{d.Offset} + d.FileWidth <= h->DataSize &&
        (d.NullBit >= 0 || BlankIsZero(d)))
      FoxEncodeIntoImage(h, d, image, nullptr);
}

// Changes the flag alone; the column's bytes stay as they are.
void FoxSetNull(const TTableHandle* h, const TFieldDesc& d, uint8_t* image, bool null) {
  SetFlag(h, image, d.NullBit, null);
}
