// Field value reading: stored bytes of one column into the value form that the
// data-access layer hands to its fields.
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/calendar.h"
#include "engine/dbase_text.h"
#include "engine/family.h"
#include "engine/foxpro.h"
#include "engine/tbl.h"

namespace {

// ---- Number text ------------------------------------------------------------

// The text with leading and trailing blanks cut off.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Signed 32-bit decimal; blanks around it are allowed. False for anything else.
bool ParseIntText(std::string_view text, int32_t* value) {
  text = TrimBlanks(text);
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// A decimal number with optional sign, point and exponent; blanks around it are
// allowed. False for anything else (including "inf", "nan" and hexadecimal).
// One pass: from_chars reads the decimal form and must end where the text ends;
// only the forms it would take beyond that (a leading "+", inf, nan) are kept out.
bool ParseFloatText(std::string_view text, double* value) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  const size_t lead = !text.empty() && text.front() == '-' ? 1 : 0;
  if (lead >= text.size()) return false;
  const char first = text[lead];
  if (first != '.' && (first < '0' || first > '9')) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *value = v;
  return true;
}

// The number a dBASE number text says, as dbfread and the other readers of the
// format take it: blanks around it allowed; a whole number written with no
// point or exponent that fits 64 bits is nfInteger; any other decimal number
// (a comma taken for the point) the nearest double, nfReal. False when the
// text is no number.
bool ParseNumberText(std::string_view text, TNumberValue* n) {
  text = TrimBlanks(text);
  const size_t lead = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  const std::string_view digits = text.substr(lead);
  if (!digits.empty() && std::all_of(digits.begin(), digits.end(),
                                     [](char c) { return c >= '0' && c <= '9'; })) {
    // "-" and the digits read as one; a leading "+" is left out first.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), v);
    if (ec == std::errc() && end == text.data() + text.size()) {
      *n = {v, 0, nfInteger};
      return true;
    }
  }
  double v = 0;
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    if (!ParseFloatText(text, &v)) return false;
  } else {
    std::string pointed(text);
    pointed[comma] = '.';
    if (!ParseFloatText(pointed, &v)) return false;
  }
  *n = {0, v, nfReal};
  return true;
}

// The number of a whole value that lies in [lo, hi]; false for any other.
bool WholeIn(const TNumberValue& n, int64_t lo, int64_t hi, int64_t* v) {
  if (n.Form == nfInteger) {
    *v = n.Integer;
  } else {
    if (!(n.Real >= double(lo) && n.Real <= double(hi)) || n.Real != std::trunc(n.Real))
      return false;
    *v = static_cast<int64_t>(n.Real);
  }
  return *v >= lo && *v <= hi;
}

// ---- Value stores -----------------------------------------------------------

// The scratch area: the stored bytes, room for the value, and a zero byte.
struct TScratch {
  uint8_t* data;
  size_t room;  // the larger of FileWidth and ValueSize
};

template <typename T>
void Store(const TScratch& s, T v) {
  if (s.room >= sizeof v) std::memcpy(s.data, &v, sizeof v);
}

template <typename T>
T Load(const TScratch& s) {
  T v{};
  if (s.room >= sizeof v) std::memcpy(&v, s.data, sizeof v);
  return v;
}

// The text in the scratch area, up to its first zero byte.
std::string_view StoredText(const TScratch& s, const TFieldDesc& d) {
  const char* text = reinterpret_cast<const char*>(s.data);
  size_t length = 0;
  while (length < d.FileWidth && text[length] != 0) ++length;
  return std::string_view(text, length);
}

// Logical value: true -1, false 0, both 16-bit (cut to a 1-byte value).
void StoreLogical(const TScratch& s, const TFieldDesc& d, int16_t v) {
  if (d.ValueSize >= 2) {
    Store<int16_t>(s, v);
  } else {
    s.data[0] = static_cast<uint8_t>(v);
  }
}

// ---- Family rules -----------------------------------------------------------

// FoxPro text stays in its own code page; the other families' is translated.
void DecodeText(const TScratch& s, const TFieldDesc& d, bool translate) {
  size_t length = StoredText(s, d).size();
  while (length > 0 && s.data[length - 1] <= 32) --length;
  if (translate) TblOemToAnsi(reinterpret_cast<char*>(s.data), length);
  s.data[length] = 0;
}

// The stored text of a column, up to its first zero byte.
std::string_view ColumnText(const uint8_t* stored, const TFieldDesc& d) {
  const char* text = reinterpret_cast<const char*>(stored);
  return std::string_view(text, strnlen(text, d.FileWidth));
}

void DecodeDBaseLogical(const TScratch& s, const TFieldDesc& d) {
  const TDBaseLogical v = DBaseLogical(s.data[0]);
  if (v != dlNotSet) StoreLogical(s, d, v == dlTrue ? -1 : 0);
}

// "yyyymmdd": a missing month or day is 1, a year outside 1900..2100 is 1900.
int32_t DBaseDateValue(std::string_view text) {
  auto part = [&](size_t at, size_t n, int32_t fallback) {
    int32_t v = 0;
    return ParseIntText(text.substr(std::min(at, text.size()), n), &v) ? v : fallback;
  };
  int32_t year = part(0, 4, 0), month = part(4, 2, 1), day = part(6, 2, 1);
  if (month == 0) month = 1;
  if (day == 0) day = 1;
  if (year < 1900 || year > 2100) year = 1900;
  return IsValidDate(year, month, day) ? DayNumberFromCivil(year, month, day) : 0;
}

// How a dBASE column's stored text became its value's bytes.
enum TTextRead : uint8_t {
  trNone,        // the column holds no number or date text
  trValue,       // the bytes are the value
  trOutOfRange,  // the number does not fit the column's value form
};

// The value of a dBASE number or date column from its stored text, as the
// number's bytes: a 16-bit integer, a 32-bit integer or day number, or a double.
// Text that is no number gives 0; a number an integer kind cannot hold whole
// (too large, or with a fraction) gives trOutOfRange and no bytes.
TTextRead DBaseTextNumber(const TTableHandle* h, const TFieldDesc& d, std::string_view text,
                          std::array<uint8_t, 8>* bytes, size_t* size) {
  if (!TblIsNumberText(h, d) && d.Kind != ftDate) return trNone;
  auto put = [&](auto v) {
    std::memcpy(bytes->data(), &v, sizeof v);
    *size = sizeof v;
    return trValue;
  };
  TNumberValue n;
  if (d.Kind != ftDate && !ParseNumberText(text, &n)) n = {};
  int64_t whole = 0;
  switch (d.Kind) {
    case ftSmallint:
      if (!WholeIn(n, INT16_MIN, INT16_MAX, &whole)) return trOutOfRange;
      return put(static_cast<int16_t>(whole));
    case ftInteger:
    case ftAutoInc:
      if (!WholeIn(n, INT32_MIN, INT32_MAX, &whole)) return trOutOfRange;
      return put(static_cast<int32_t>(whole));
    case ftFloat:
      // The double the text says ("-0" is -0.0); a comma taken for the point.
      if (double v = 0; ParseFloatText(text, &v)) return put(v);
      return put(n.Form == nfInteger ? static_cast<double>(n.Integer) : n.Real);
    case ftDate:
      return put(DBaseDateValue(text));
    default:
      return trNone;
  }
}

// The number's bytes at the start of the area, the rest of the stored width zero;
// nothing when the area (the larger of FileWidth and ValueSize) has no room for it.
void StoreNumberBytes(const TScratch& s, const TFieldDesc& d, const std::array<uint8_t, 8>& bytes,
                      size_t size) {
  std::memset(s.data, 0, d.FileWidth);
  if (s.room >= size) std::memcpy(s.data, bytes.data(), size);
}

TResult DecodeDBase(const TTableHandle* h, const TFieldDesc& d, const TScratch& s) {
  std::array<uint8_t, 8> bytes{};
  size_t size = 0;
  if (d.Kind == ftString) {
    DecodeText(s, d, !IsFoxProFamily(h->Format));
  } else if (d.Kind == ftBoolean) {
    DecodeDBaseLogical(s, d);
  } else {
    const TTextRead r = DBaseTextNumber(h, d, StoredText(s, d), &bytes, &size);
    if (r == trOutOfRange) return tblValueOutOfRange;
    if (r == trValue) StoreNumberBytes(s, d, bytes, size);
  }
  return tblOk;
}

// Paradox logical: 80 false, 81 true (00 is blank); any other byte passes through.
void DecodeParadoxLogical(const TScratch& s, const TFieldDesc& d) {
  if (s.data[0] == 0x80) StoreLogical(s, d, 0);
  else if (s.data[0] == 0x81) StoreLogical(s, d, -1);
}

void DecodeParadox(const TFieldDesc& d, const TScratch& s) {
  switch (d.Kind) {
    case ftSmallint:
      if (d.FileWidth == 2) TblDecodePdxShort(s.data);
      break;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
      if (d.FileWidth == 4) TblDecodePdxLong(s.data);
      break;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      if (d.FileWidth == 8) TblDecodePdxNumber(s.data);
      break;
    case ftBoolean:
      if (d.FileWidth == 1) DecodeParadoxLogical(s, d);
      break;
    default:
      break;
  }
}

// Packed decimal: the high nibble of the first byte is the sign (non-zero:
// negative); every later nibble is one decimal digit, most significant first.
// The value is that integer over 10^Decimals; a nibble above 9 gives 0.
void DecodePackedDecimal(const TScratch& s, const TFieldDesc& d) {
  double digits = 0;
  bool valid = true;
  for (size_t nibble = 1; nibble < size_t{d.FileWidth} * 2; ++nibble) {
    const uint8_t byte = s.data[nibble / 2];
    const uint8_t digit = nibble % 2 ? byte & 0x0F : byte >> 4;
    if (digit > 9) valid = false;
    digits = digits * 10 + digit;
  }
  double v = valid ? digits / std::pow(10.0, d.Decimals) : 0;
  if (valid && (s.data[0] >> 4) != 0) v = -v;
  std::memset(s.data, 0, d.FileWidth);
  Store<double>(s, v);
}

void DecodeClarionDate(const TScratch& s) {
  const int64_t day = int64_t{Load<int32_t>(s)} + kClarionDayOffset;
  Store<int32_t>(s, day >= 1 && day <= kMaxDayNumber ? static_cast<int32_t>(day) : 0);
}

void DecodeClarion(const TFieldDesc& d, const TScratch& s) {
  switch (d.Kind) {
    case ftString:
      DecodeText(s, d, true);
      break;
    case ftFloat:
      if (d.SubKind == 2) DecodePackedDecimal(s, d);
      break;
    case ftDate:
      DecodeClarionDate(s);
      break;
    default:
      break;
  }
}

// The value bytes of a number read in one pass.
template <typename T>
void PutValue(uint8_t* value, T v) {
  std::memcpy(value, &v, sizeof v);
}

// The plain dBASE forms, each read in one pass with its blank test. False when
// the general reader is to decide: the column's kind has no one-pass reader,
// or its bytes are not of the plain form.
bool GetDBaseValue(const TTableHandle* h, const TFieldDesc& d, const uint8_t* stored,
                   uint8_t* value, uint8_t* blank) {
  const size_t w = d.FileWidth;
  TDBaseTextRead r = dtOther;
  switch (d.Kind) {
    case ftString:
      if (d.ValueSize == w) r = ReadDBaseText(stored, w, TblTextTable(h->Format), value);
      break;
    case ftSmallint:
    case ftInteger:
      if (w >= d.ValueSize) {
        int32_t v = 0;
        r = ReadDBaseInteger(stored, w, &v);
        // A number past 16 bits is refused by the general reader.
        if (r == dtValue && d.Kind == ftSmallint && v != static_cast<int16_t>(v)) r = dtOther;
        if (r == dtValue && d.Kind == ftSmallint) PutValue(value, static_cast<int16_t>(v));
        else if (r == dtValue) PutValue(value, v);
      }
      break;
    case ftFloat:
      if (d.ValueSize == sizeof(double)) {
        double v = 0;
        r = ReadDBaseFloat(stored, w, &v);
        if (r == dtValue) PutValue(value, v);
      }
      break;
    case ftDate:
      if (d.ValueSize == sizeof(int32_t)) {
        int32_t v = 0;
        r = ReadDBaseDate(stored, w, &v);
        if (r == dtValue) PutValue(value, v);
      }
      break;
    case ftBoolean:
      if (w > 0 && d.ValueSize == sizeof(int16_t)) {
        const TDBaseLogical v = DBaseLogical(stored[0]);
        r = v == dlNotSet ? dtBlank : dtValue;
        if (r == dtValue) PutValue(value, static_cast<int16_t>(v == dlTrue ? -1 : 0));
      }
      break;
    default:
      break;
  }
  if (r == dtOther) return false;
  if (blank) *blank = r == dtBlank ? 1 : 0;
  return true;
}

}  // namespace

bool TblIsBlankField(const TTableHandle* h, const TFieldDesc& d, const uint8_t* stored) {
  if (!h || !stored) return true;
  // A dBASE logical without a true or false mark holds no value.
  if (IsDBaseFamily(h->Format) && d.Kind == ftBoolean && d.FileWidth > 0)
    return DBaseLogical(stored[0]) == dlNotSet;
  if (IsFoxProFamily(h->Format) && d.SubKind == kSubKindBinary) return FoxIsBlankBinary(d, stored);
  // A number its writer could not fit in the column is stored as "*" marks: no value.
  if (TblIsNumberText(h, d))
    return std::all_of(stored, stored + d.FileWidth, [](uint8_t c) { return c == ' ' || c == '*'; });
  const uint8_t blank = BlankByte(h->Format);
  for (size_t i = 0; i < d.FileWidth; ++i)
    if (stored[i] != blank) return false;
  return true;
}

TResult TblDecodeValue(const TTableHandle* h, const TFieldDesc& d, uint8_t* scratch) {
  if (!h) return tblInvalidHandle;
  const TScratch s{scratch, std::max<size_t>(d.FileWidth, d.ValueSize)};
  if (IsDBaseFamily(h->Format)) return DecodeDBase(h, d, s);
  if (IsParadoxFamily(h->Format)) DecodeParadox(d, s);
  else if (IsClarionFamily(h->Format)) DecodeClarion(d, s);
  return tblOk;
}

TResult TblGetField(TTableHandle* h, uint16_t fieldNo, const uint8_t* image, uint8_t* value,
                    uint8_t* blank) {
  if (!h) return tblInvalidHandle;
  // A column that is not there, or does not lie inside the record image, is refused.
  if (fieldNo < 1 || fieldNo > h->Fields.size() || !image) return tblInvalidFieldDesc;
  const TFieldDesc& d = h->Fields[fieldNo - 1];
  if (size_t{d.Offset} + d.FileWidth > h->DataSize) return tblInvalidFieldDesc;

  const uint8_t* stored = image + d.Offset;
  if (IsFoxProFamily(h->Format) && FoxHasOwnReading(d) && FoxGetField(h, d, image, value, blank))
    return tblOk;
  if (value && IsDBaseFamily(h->Format) && GetDBaseValue(h, d, stored, value, blank)) return tblOk;
  const bool isBlank = TblIsBlankField(h, d, stored);
  if (blank) *blank = isBlank ? 1 : 0;
  if (!value || isBlank) return tblOk;

  // The value's room holds the stored bytes: decoded where they are copied to.
  const size_t valueBytes = d.Kind == ftString ? size_t{d.ValueSize} + 1 : d.ValueSize;
  if (d.ValueSize >= d.FileWidth) {
    std::memcpy(value, stored, d.FileWidth);
    std::memset(value + d.FileWidth, 0, valueBytes - d.FileWidth);
    return TblDecodeValue(h, d, value);
  }
  // Number text wider than its value: parsed from the stored bytes.
  std::array<uint8_t, 8> bytes{};
  size_t size = 0;
  const TTextRead read = IsDBaseFamily(h->Format)
                             ? DBaseTextNumber(h, d, ColumnText(stored, d), &bytes, &size)
                             : trNone;
  if (read == trOutOfRange) return tblValueOutOfRange;
  if (read == trValue) {
    std::memset(value, 0, valueBytes);
    if (d.FileWidth >= size) std::memcpy(value, bytes.data(), std::min(size, valueBytes));
    return tblOk;
  }
  const size_t room = size_t{d.FileWidth} + 1;
  std::array<uint8_t, 256> small;
  std::vector<uint8_t> large;
  uint8_t* scratch = small.data();
  if (room > small.size()) {
    large.resize(room);
    scratch = large.data();
  }
  std::memcpy(scratch, stored, d.FileWidth);
  scratch[d.FileWidth] = 0;
  if (TResult r = TblDecodeValue(h, d, scratch)) return r;
  std::memcpy(value, scratch, valueBytes);
  return tblOk;
}

TResult TblGetNumber(TTableHandle* h, uint16_t fieldNo, const uint8_t* image,
                     TNumberValue* number, uint8_t* blank) {
  if (!h) return tblInvalidHandle;
  if (fieldNo < 1 || fieldNo > h->Fields.size() || !image) return tblInvalidFieldDesc;
  const TFieldDesc& d = h->Fields[fieldNo - 1];
  if (size_t{d.Offset} + d.FileWidth > h->DataSize || !TblHasWholeNumber(h, d))
    return tblInvalidFieldDesc;
  if (TblIsFoxCurrency(h, d)) {
    int64_t count = 0;
    uint8_t isBlank = 0;
    FoxGetCurrency(h, d, image, &count, &isBlank);
    if (blank) *blank = isBlank;
    if (number && !isBlank) *number = {count, 0, nfTenThousandths};
    return tblOk;
  }
  const uint8_t* stored = image + d.Offset;
  const bool isBlank = TblIsBlankField(h, d, stored);
  if (blank) *blank = isBlank ? 1 : 0;
  if (!number || isBlank) return tblOk;
  if (!ParseNumberText(ColumnText(stored, d), number)) *number = {};
  return tblOk;
}
