/*
 * Turns the text of a cell into the value form that the engine's set calls take, and puts such
 * values into a record image. Parsing comes first: the parser is chosen by the field's kind and
 * the table's format, and answers an empty string or the reason for refusal, so range, decimals
 * and width are checked before the image changes. Storing comes second: the engine writes the
 * value, then plain dBASE fields are padded in place. No state is kept between calls, and the
 * field description must belong to the table handle passed with it.
 */
#include "tools/vexa-table/field_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/calendar.h"
#include "base/codepage/codepage.h"
#include "dictionary/clip_text.h"
#include "engine/memo.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Clarion dates count days from 28 December 1800; a stored 0 reads as blank.
constexpr int64_t kClarionDayOffset = 657433;
// dBASE dates read back only for the years 1900 to 2100.
constexpr int kDBaseFirstYear = 1900, kDBaseLastYear = 2100;

// A value echoed in a message: cut to 60 characters when longer.
std::string Quote(std::string_view text) { return "\"" + ClipText(text) + "\""; }

// An empty view is not digits, which is why callers that allow an empty part test for that
// separately.
bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Callers pass at most four checked digits, so the result of from_chars needs no test and an int
// cannot overflow.
int Number(std::string_view digits) {
  int v = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return v;
}

// ---- Text forms -----------------------------------------------------------------

// Optional sign and up to 18 digits.
bool ParseInteger(std::string_view s, int64_t* v) {
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  // Eighteen digits stay below 2^63, so neither the conversion nor the negation can overflow.
  if (!IsDigits(s) || s.size() > 18) return false;
  std::from_chars(s.data(), s.data() + s.size(), *v);
  if (negative) *v = -*v;
  return true;
}

// Optional sign, digits with an optional point, optional exponent; finite.
// fraction: the decimal places the number needs (trailing zeros not counted).
bool ParseDecimal(std::string_view s, double* v, int* fraction) {
  // The text is taken apart only to check its form and count decimals; the value itself is read
  // from the whole text further down. For 1.250e1 the fraction is "25" and the exponent 1, so one
  // decimal is counted, as 12.5 needs.
  std::string_view body = s;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
  const size_t e = body.find_first_of("eE");
  std::string_view mantissa = body.substr(0, e);
  int64_t exponent = 0;
  if (e != std::string_view::npos && !ParseInteger(body.substr(e + 1), &exponent)) return false;
  const size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  std::string_view frac = point == std::string_view::npos ? "" : mantissa.substr(point + 1);
  // "5." and ".5" pass, a lone "." does not. Past this test the text has at least one digit, so
  // reading s[0] below is valid.
  if ((whole.empty() && frac.empty()) || (!whole.empty() && !IsDigits(whole)) ||
      (!frac.empty() && !IsDigits(frac)))
    return false;
  while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
  *fraction = static_cast<int>(std::max<int64_t>(0, int64_t(frac.size()) - exponent));
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(first, s.data() + s.size(), *v);
  // A magnitude beyond a double, such as 1e999, comes back as an error code and is refused.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(*v)) return false;
  if (*v == 0) *v = 0;  // no negative zero
  return true;
}

// YYYY-MM-DD as a day number.
bool ParseDate(std::string_view s, int64_t* day, int* year) {
  // The length is tested first, so the fixed positions read here and below exist.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  if (!IsDigits(s.substr(0, 4)) || !IsDigits(s.substr(5, 2)) || !IsDigits(s.substr(8, 2)))
    return false;
  const int y = Number(s.substr(0, 4)), m = Number(s.substr(5, 2)), d = Number(s.substr(8, 2));
  // Digits alone would let 2023-02-30 through. On any failure day and year keep their old values.
  if (!IsValidDate(y, m, d)) return false;
  *day = DayNumberFromCivil(y, m, d);
  *year = y;
  return true;
}

// HH:MM:SS or HH:MM:SS.mmm (one to three digits of the second's fraction).
bool ParseTime(std::string_view s, int64_t* ms) {
  if (s.size() < 8 || s[2] != ':' || s[5] != ':') return false;
  if (!IsDigits(s.substr(0, 2)) || !IsDigits(s.substr(3, 2)) || !IsDigits(s.substr(6, 2)))
    return false;
  const int h = Number(s.substr(0, 2)), m = Number(s.substr(3, 2)), sec = Number(s.substr(6, 2));
  int milli = 0;
  // A text ending in a bare point, "12:30:45.", leaves f empty and is refused by IsDigits.
  if (s.size() > 8) {
    std::string_view f = s.substr(9);
    if (s[8] != '.' || !IsDigits(f) || f.size() > 3) return false;
    // The digits are scaled to milliseconds: ".5" gives 500, ".05" gives 50 and ".005" gives 5.
    milli = Number(f) * (f.size() == 1 ? 100 : f.size() == 2 ? 10 : 1);
  }
  // 24:00:00 and a leap second are refused, so the largest result is 86399999, which fits the
  // 32-bit value TypedValue stores.
  if (h > 23 || m > 59 || sec > 59) return false;
  *ms = ((int64_t{h} * 60 + m) * 60 + sec) * 1000 + milli;
  return true;
}

// The result is the day number in milliseconds plus the time of day. With four-digit years it
// stays far below 2^53, so a double holds every millisecond exactly.
bool ParseDateTime(std::string_view s, double* ms) {
  int64_t day = 0, time = 0;
  int year = 0;
  if (!ParseDate(s.substr(0, 10), &day, &year)) return false;
  // A date alone means midnight, but a separator with nothing after it is refused, since ParseTime
  // then gets an empty text.
  if (s.size() > 10 && ((s[10] != 'T' && s[10] != ' ') || !ParseTime(s.substr(11), &time)))
    return false;
  *ms = double(day) * kMsPerDay + double(time);
  return true;
}

// On a bad digit the bytes already read stay in the vector, so callers must go by the answer and
// not by the contents.
bool ParseHex(std::string_view s, std::vector<uint8_t>* bytes) {
  auto nibble = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (s.size() % 2) return false;
  bytes->clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes->push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

// ---- Value forms ----------------------------------------------------------------

template <typename T>
std::vector<uint8_t> Bytes(T v, size_t size) {
  // The buffer holds at least the whole of v, so a small size cannot make the copy overrun, and
  // one zero byte follows. An int16_t with size 2 gives 3 bytes.
  std::vector<uint8_t> out(std::max(size, sizeof v) + 1, 0);
  std::memcpy(out.data(), &v, sizeof v);
  return out;
}

// BytesValue refuses these kinds; ParseMemoValue is the function that takes text for memo
// contents.
bool IsObjectKind(uint8_t kind) {
  switch (kind) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
      return true;
    default:
      return false;
  }
}

// The kinds whose value form is stored as typed; every other kind goes in as its stored bytes.
bool IsTypedKind(uint8_t kind) {
  // A kind added here also needs its case in TypedValue, whose default branch reads the text as a
  // date and time. FinishStoredField relies on the same list to decide which dBASE fields it pads.
  switch (kind) {
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
      return true;
    default:
      return false;
  }
}

bool StoresTextInOem(const TTableHandle* h) {
  // FoxPro is left out, so its text is converted with the encoding the caller names.
  return (IsDBaseFamily(h->Format) && !IsFoxProFamily(h->Format)) || IsClarionFamily(h->Format);
}

// A FoxPro column held in a binary form, or with its length in its last byte:
// the engine stores it whole.
bool StoredWhole(const TTableHandle* h, const TFieldDesc& d) {
  // Fields that pass here skip the dBASE decimals and width checks and the padding in
  // FinishStoredField, because their bytes are not plain text.
  return IsFoxProFamily(h->Format) && (d.SubKind == kSubKindBinary || d.VarLengthBit >= 0);
}

size_t CountOf(std::string_view s, char c) { return size_t(std::count(s.begin(), s.end(), c)); }

// The text in the code page the engine takes it in; dBASE and Clarion text must
// also have an OEM form that the engine reads back as the same text.
std::string CodePageText(const TTableHandle* h, std::string_view text, const std::string& encoding,
                         std::string* bytes) {
  // FinishStoredField takes a field's content up to its first zero byte, so a zero inside the text
  // would cut it short.
  if (text.find('\0') != std::string_view::npos) return "a zero byte cannot be stored";
  // For dBASE and Clarion tables the caller's encoding is ignored.
  const std::string page = StoresTextInOem(h) ? "windows-1251" : encoding;
  Utf8ToCodePage(text, page, *bytes);
  // A character replaced by '?' shows as more question marks after the conversion than before. A
  // question mark typed by the user counts on both sides and passes.
  bool lacking = CountOf(*bytes, '?') != CountOf(text, '?');
  if (!lacking && StoresTextInOem(h)) {
    const std::string oem = FromUtf8(ToUtf8(*bytes, page), "CP866");
    // The lengths must agree before the loop, which reads both strings with one index.
    lacking = oem.size() != bytes->size();
    for (size_t i = 0; !lacking && i < oem.size(); ++i)
      lacking = OemToAnsiTable[static_cast<uint8_t>(oem[i])] != static_cast<uint8_t>((*bytes)[i]);
  }
  if (lacking) return Quote(text) + " holds a character that " + page + " lacks";
  return "";
}

std::string TextValue(const TTableHandle* h, const TFieldDesc& d, std::string_view text,
                      const std::string& encoding, TFieldValue* value) {
  std::string bytes;
  if (std::string error = CodePageText(h, text, encoding, &bytes); !error.empty()) return error;
  // The width is compared after conversion: "é" is two bytes in UTF-8 but takes one in
  // windows-1250.
  if (bytes.size() > d.FileWidth)
    return Quote(text) + " is " + std::to_string(bytes.size()) +
           " characters long; the field holds " + std::to_string(d.FileWidth);
  // The rest of the buffer is zero, so the text is terminated even when it fills the field.
  value->Bytes.assign(std::max<size_t>(d.ValueSize, bytes.size()) + 1, 0);
  std::memcpy(value->Bytes.data(), bytes.data(), bytes.size());
  return "";
}

// The range of whole numbers field d can hold, the blank forms left out.
void IntegerRange(const TTableHandle* h, const TFieldDesc& d, int64_t* lo, int64_t* hi) {
  // The kind sets the range first, and the format rules below then narrow or replace it, so their
  // order matters.
  const bool small = d.Kind == ftSmallint;
  *lo = small ? INT16_MIN : INT32_MIN;
  *hi = small ? INT16_MAX : INT32_MAX;
  if (IsParadoxFamily(h->Format)) ++*lo;  // the lowest value's stored form is the blank one
  if (IsClarionFamily(h->Format) && d.SubKind == 1) *lo = 0, *hi = UINT8_MAX;
  // A field narrower than its kind holds unsigned numbers: one byte gives 0 to 255, three bytes 0
  // to 16777215.
  if (IsEjmFamily(h->Format) && d.FileWidth < (small ? 2 : 4))
    *lo = 0, *hi = (int64_t{1} << (8 * d.FileWidth)) - 1;
}

std::string IntegerValue(const TTableHandle* h, const TFieldDesc& d, std::string_view text,
                         TFieldValue* value) {
  int64_t v = 0, lo = 0, hi = 0;
  if (!ParseInteger(text, &v)) return Quote(text) + " is not a whole number";
  IntegerRange(h, d, &lo, &hi);
  if (v < lo || v > hi)
    return Quote(text) + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) +
           ")";
  // The range check above makes both casts lossless.
  value->Bytes = d.Kind == ftSmallint ? Bytes(static_cast<int16_t>(v), d.ValueSize)
                                      : Bytes(static_cast<int32_t>(v), d.ValueSize);
  return "";
}

// Decimal places and digits field d can hold; digits 0: no limit beyond a double.
void DecimalRoom(const TTableHandle* h, const TFieldDesc& d, int* places, int* digits) {
  *places = 99;
  *digits = 0;
  // Where no rule below applies, 99 decimals are allowed and digits are not counted. The FoxPro
  // currency rule comes after the dBASE one so that its 4 replaces the column's decimals.
  if (IsDBaseFamily(h->Format) && !StoredWhole(h, d)) *places = d.Decimals;
  if (IsFoxProFamily(h->Format) && d.Kind == ftCurrency) *places = 4;
  // A width of 4 bytes gives room for 7 digits, decimals included.
  if (IsClarionFamily(h->Format) && d.SubKind == 2) {
    *places = d.Decimals;
    *digits = 2 * d.FileWidth - 1;
  }
}

std::string FloatValue(const TTableHandle* h, const TFieldDesc& d, std::string_view text,
                       TFieldValue* value) {
  double v = 0;
  int fraction = 0, places = 0, digits = 0;
  if (!ParseDecimal(text, &v, &fraction)) return Quote(text) + " is not a number";
  DecimalRoom(h, d, &places, &digits);
  if (fraction > places)
    return Quote(text) + " has more than the field's " + std::to_string(places) + " decimals";
  // These fields hold the number as text, so it is formatted on trial to measure it: 1234.5 with 2
  // decimals becomes "1234.50" and needs 7 characters. snprintf answers the full length even if it
  // exceeds the buffer.
  if (IsDBaseFamily(h->Format) && !StoredWhole(h, d)) {
    char form[400];
    const int n = std::snprintf(form, sizeof form, "%.*f", int{d.Decimals}, v);
    if (n < 0 || n > d.FileWidth)
      return Quote(text) + " does not fit in " + std::to_string(d.FileWidth) + " characters";
  }
  // The number is scaled to a whole count of its last decimal. With 7 digits and 2 places,
  // 99999.99 gives 9999999 and passes, while 100000 gives 10000000 and is refused. The half also
  // catches values that would round up to an eighth digit.
  if (digits > 0 && std::fabs(v) * std::pow(10.0, places) >= std::pow(10.0, digits) - 0.5)
    return Quote(text) + " has more than the field's " + std::to_string(digits) + " digits";
  value->Bytes = Bytes(v, d.ValueSize);
  return "";
}

std::string DateValue(const TTableHandle* h, const TFieldDesc& d, std::string_view text,
                      TFieldValue* value) {
  int64_t day = 0;
  int year = 0;
  if (!ParseDate(text, &day, &year)) return Quote(text) + " is not a date (YYYY-MM-DD)";
  // ParseDate takes any valid four-digit year, so the narrower dBASE range is enforced here;
  // FoxPro is exempt.
  if (IsDBaseFamily(h->Format) && !IsFoxProFamily(h->Format) &&
      (year < kDBaseFirstYear || year > kDBaseLastYear))
    return Quote(text) + " is out of range (years 1900 to 2100)";
  // 1800-12-29 becomes day 1, the lowest accepted; the day before would become the blank 0.
  if (IsClarionFamily(h->Format) && day - kClarionDayOffset < 1)
    return Quote(text) + " is out of range (from 1800-12-29)";
  value->Bytes = Bytes(static_cast<int32_t>(day), d.ValueSize);
  return "";
}

std::string BytesValue(const TFieldDesc& d, std::string_view text, TFieldValue* value) {
  // Empty text never gets this far, so a field of these kinds can still be given a blank value.
  if (IsObjectKind(d.Kind))
    return "a value of kind " + std::string(ColumnTypeName(d.Kind)) +
           " lies in another file and cannot be written here";
  std::vector<uint8_t> bytes;
  // The size test keeps the subtraction of the two length bytes from wrapping. A ValueSize of 10
  // leaves room for 8 bytes of data.
  if (d.Kind == ftVarBytes && d.ValueSize >= 2) {  // a 16-bit length, then the bytes
    if (!ParseHex(text, &bytes) || bytes.size() > size_t{d.ValueSize} - 2u)
      return Quote(text) + " is not up to " + std::to_string(d.ValueSize - 2) +
             " bytes in hexadecimal";
    value->Bytes.assign(size_t{d.ValueSize} + 1, 0);
    // The length goes in low byte first: 300 bytes are written as 0x2C, 0x01.
    value->Bytes[0] = static_cast<uint8_t>(bytes.size());
    value->Bytes[1] = static_cast<uint8_t>(bytes.size() >> 8);
    std::copy(bytes.begin(), bytes.end(), value->Bytes.begin() + 2);
    return "";
  }
  // Other kinds need their exact size: a ValueSize of 4 takes eight hexadecimal digits, no fewer.
  if (!ParseHex(text, &bytes) || bytes.size() != d.ValueSize)
    return Quote(text) + " is not " + std::to_string(d.ValueSize) + " bytes in hexadecimal";
  value->Bytes = bytes;
  value->Bytes.push_back(0);
  return "";
}

std::string LogicalValue(const TFieldDesc& d, std::string_view text, TFieldValue* value) {
  std::string lower(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // UTF-8 bytes can be as plain char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != "true" && lower != "false") return Quote(text) + " is not true or false";
  // True is stored as -1, a 16-bit value with all bits set, not as 1.
  value->Bytes = Bytes(static_cast<int16_t>(lower == "true" ? -1 : 0), d.ValueSize);
  return "";
}

// Optional sign and digits that make a 64-bit integer.
bool ParseWhole(std::string_view s, int64_t* v) {
  // Unlike ParseInteger this covers the full 64-bit range: 9223372036854775807 is accepted, and
  // one more fails in from_chars.
  const std::string_view digits = !s.empty() && (s[0] == '-' || s[0] == '+') ? s.substr(1) : s;
  if (!IsDigits(digits)) return false;
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(first, s.data() + s.size(), *v);
  return ec == std::errc() && end == s.data() + s.size();
}

// The characters a whole number takes in field d, written with its decimals.
size_t NumberTextWidth(const TFieldDesc& d, const TNumberValue& n) {
  // 123 in a column with 2 decimals is counted as "123.00": three digits, the point and two zeros.
  // A minus sign is counted too.
  if (n.Form == nfInteger)
    return std::to_string(n.Integer).size() + (d.Decimals > 0 ? size_t{d.Decimals} + 1 : 0);
  const int width = std::snprintf(nullptr, 0, "%.*f", int{d.Decimals}, n.Real);
  // A failed measurement becomes the largest size, so the caller's width test refuses it.
  return width < 0 ? SIZE_MAX : static_cast<size_t>(width);
}

// A dBASE number whole, whatever the kind of its column holds: refused when it
// has more decimals than the column, or its text is wider than the column.
std::string NumberTextValue(const TFieldDesc& d, std::string_view text, TFieldValue* value) {
  TNumberValue n;
  double v = 0;
  int fraction = 0;
  // Whole numbers are tried first, because a double would round many integers above 2^53. One too
  // large for 64 bits falls through and is kept as a double.
  if (ParseWhole(text, &n.Integer)) {
    n.Form = nfInteger;
  } else if (ParseDecimal(text, &v, &fraction)) {
    if (fraction > d.Decimals)
      return Quote(text) + " has more than the field's " + std::to_string(d.Decimals) +
             " decimals";
    n = {0, v, nfReal};
  } else {
    return Quote(text) + " is not a number";
  }
  if (NumberTextWidth(d, n) > d.FileWidth)
    return Quote(text) + " does not fit in " + std::to_string(d.FileWidth) + " characters";
  // Whole makes the storing functions pass Number to the engine instead of Bytes.
  value->Whole = true;
  value->Number = n;
  return "";
}

// A FoxPro currency exactly, as its count of ten-thousandths: optional sign,
// digits, and up to four decimals after a point (trailing zeros aside); refused
// past the 64 bits of the count, never rounded.
std::string CurrencyValue(std::string_view text, TFieldValue* value) {
  std::string_view body = text;
  const bool negative = !body.empty() && body[0] == '-';
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
  const size_t point = body.find('.');
  const std::string_view whole = body.substr(0, point);
  std::string_view frac = point == std::string_view::npos ? "" : body.substr(point + 1);
  // An exponent is refused here, since 'e' is not a digit.
  if ((whole.empty() && frac.empty()) || (!whole.empty() && !IsDigits(whole)) ||
      (!frac.empty() && !IsDigits(frac)))
    return Quote(text) + " is not a decimal number";
  while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
  if (frac.size() > 4) return Quote(text) + " has more than the field's 4 decimals";
  // The size of the count, up to 2^63 (the lowest count's).
  const uint64_t limit = uint64_t{1} << 63;
  uint64_t size = 0;
  bool fits = true;
  auto add = [&](char digit) {
    const uint64_t d = static_cast<uint64_t>(digit - '0');
    // The bound is tested before multiplying, so size never passes the limit and cannot wrap. Once
    // a digit fails, fits stays false and later digits are ignored.
    fits = fits && size <= (limit - d) / 10;
    if (fits) size = size * 10 + d;
  };
  for (char c : whole) add(c);
  // The decimals are always filled up to four, so "12.5" gives the count 125000.
  for (size_t i = 0; i < 4; ++i) add(i < frac.size() ? frac[i] : '0');
  // A negative count may reach 2^63 itself, a positive one only 2^63 - 1.
  if (!fits || size > limit - (negative ? 0 : 1))
    return Quote(text) + " is out of range (-922337203685477.5808 to 922337203685477.5807)";
  // The negation is done unsigned, because 2^63 has no positive int64_t form to negate.
  const int64_t count =
      negative ? static_cast<int64_t>(0 - size) : static_cast<int64_t>(size);
  value->Whole = true;
  value->Number = {count, 0, nfTenThousandths};
  return "";
}

std::string TypedValue(const TTableHandle* h, const TFieldDesc& d, std::string_view text,
                       const std::string& encoding, TFieldValue* value) {
  int64_t ms = 0;
  double when = 0;
  // These two tests come before the switch because they depend on how the column is stored, and a
  // numeric kind alone would send it to the wrong parser.
  if (TblIsNumberText(h, d)) return NumberTextValue(d, text, value);
  if (TblIsFoxCurrency(h, d)) return CurrencyValue(text, value);
  switch (d.Kind) {
    case ftString:
      return TextValue(h, d, text, encoding, value);
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
      return IntegerValue(h, d, text, value);
    case ftFloat:
    case ftCurrency:
      return FloatValue(h, d, text, value);
    case ftBoolean:
      return LogicalValue(d, text, value);
    case ftDate:
      return DateValue(h, d, text, value);
    case ftTime:
      if (!ParseTime(text, &ms)) return Quote(text) + " is not a time (HH:MM:SS[.mmm])";
      value->Bytes = Bytes(static_cast<int32_t>(ms), d.ValueSize);
      return "";
    default:  // ftDateTime
      if (!ParseDateTime(text, &when))
        return Quote(text) + " is not a date and time (YYYY-MM-DDTHH:MM:SS[.mmm])";
      value->Bytes = Bytes(when, d.ValueSize);
      return "";
  }
}

// Whether the engine stores field d's typed value in a form its reading gives back.
bool WritableKind(const TFieldDesc& d) { return d.FileWidth >= 1; }

}  // namespace

std::string ParseFieldValue(const TTableHandle* h, const TFieldDesc& d, std::string_view text,
                            const std::string& encoding, TFieldValue* value) {
  *value = {};
  // The value was just reset, so empty text leaves it blank, and the storing functions then pass a
  // null pointer to the engine.
  if (text.empty()) return "";
  // Kinds outside the typed list are written in hexadecimal and skip the width test below.
  if (!IsTypedKind(d.Kind)) return BytesValue(d, text, value);
  if (!WritableKind(d))
    return "this table's " + std::string(ColumnTypeName(d.Kind)) + " fields cannot be written";
  return TypedValue(h, d, text, encoding, value);
}

std::string ParseMemoValue(const TTableHandle* h, const TFieldDesc& d, std::string_view text,
                           const std::string& encoding, TFieldValue* value) {
  *value = {};
  if (text.empty()) return "";
  if (TblIsTextMemo(d)) {
    std::string bytes;
    // The text gets the same code page checks as a field, but no width limit and no trailing zero:
    // Bytes holds exactly the contents.
    if (std::string error = CodePageText(h, text, encoding, &bytes); !error.empty()) return error;
    value->Bytes.assign(bytes.begin(), bytes.end());
    return "";
  }
  if (!ParseHex(text, &value->Bytes))
    return "a " + std::string(ColumnTypeName(d.Kind)) + " value is written in hexadecimal";
  return "";
}

// Runs after the engine has written the field and pads it with spaces in place. Other formats and
// fields stored whole are left as they are, since spaces would damage binary contents.
void FinishStoredField(const TTableHandle* h, const TFieldDesc& d, uint8_t* image) {
  if (!IsDBaseFamily(h->Format) || !IsTypedKind(d.Kind) || StoredWhole(h, d)) return;
  uint8_t* p = image + d.Offset;
  const size_t width = d.FileWidth;
  size_t length = 0;
  while (length < width && p[length] != 0) ++length;
  // A copy is taken because the number branch wipes the field before writing the content back.
  std::string content(reinterpret_cast<const char*>(p), length);
  const bool number =
      d.Kind == ftSmallint || d.Kind == ftInteger || d.Kind == ftAutoInc || d.Kind == ftFloat;
  if (!number) {
    // Content that is not a number stays at the left, and only the bytes from the first zero on
    // become spaces.
    std::memset(p + length, ' ', width - length);
    return;
  }
  const size_t first = content.find_first_not_of(' ');
  content = first == std::string::npos ? "" : content.substr(first);
  while (!content.empty() && content.back() == ' ') content.pop_back();
  // Numbers are moved to the right edge: "12.5" in a field of width 6 ends up behind two spaces. A
  // blank number leaves the field all spaces.
  std::memset(p, ' ', width);
  std::memcpy(p + width - content.size(), content.data(), content.size());
}

TResult PutFieldValue(TTableHandle* h, const TFieldDesc& d, uint8_t* image,
                      const TFieldValue& value) {
  // The padding runs only after the engine has accepted the value, so a refused one is never
  // reshaped.
  const TResult r =
      value.Whole ? TblSetImageNumber(h, d.Number, image, value.Number)
                  : TblSetImageField(h, d.Number, image, value.IsBlank() ? nullptr : value.Bytes.data());
  if (r == tblOk) FinishStoredField(h, d, image);
  return r;
}

TResult SetCurrentFieldValue(TTableHandle* h, const TFieldDesc& d, uint8_t* image,
                             const TFieldValue& value) {
  // The padding works on image directly, so image must be the record buffer that these engine
  // calls write to.
  const TResult r =
      value.Whole ? TblSetNumber(h, d.Number, image, value.Number)
                  : TblSetField(h, d.Number, image, value.IsBlank() ? nullptr : value.Bytes.data());
  if (r == tblOk) FinishStoredField(h, d, image);
  return r;
}

// Fields in taken are skipped, so when two columns share a name, the second lookup finds the
// second field. They are compared by address, so taken must hold pointers from this same handle.
// The answer points into its field list, or is null when no field is left.
const TFieldDesc* FindField(const TTableHandle* h, std::string_view name,
                            const std::string& encoding,
                            const std::vector<const TFieldDesc*>& taken) {
  // Only A to Z are folded; other letters must match in case as well.
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  const std::string wanted = lower(std::string(name));
  for (const TFieldDesc& d : h->Fields) {
    // The length is bounded by the array, so a name that fills it without a closing zero is still
    // read correctly.
    const std::string own(d.Name, strnlen(d.Name, sizeof d.Name));
    if (lower(ToUtf8(own, encoding)) == wanted &&
        std::find(taken.begin(), taken.end(), &d) == taken.end())
      return &d;
  }
  return nullptr;
}
