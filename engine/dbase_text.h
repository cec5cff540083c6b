// One-pass readers of the plain forms of dBASE number, date and text columns.
// Each reads the stored bytes of one column once, the blank test with them, and
// writes nothing until it knows the answer. A column that is not of the plain
// form returns dtOther: the general reader (engine/values.cpp) decides its value.
// Inline: they run once per field of every record read.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/calendar.h"

enum TDBaseTextRead : uint8_t {
  dtBlank,  // every byte a space
  dtValue,  // the value was written
  dtOther,  // not of the plain form
};

namespace dbase_text {

constexpr size_t kMaxExactDigits = 15;  // below 2^53: every such integer is a double
constexpr std::array<double, kMaxExactDigits + 1> kPowersOfTen = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::array<uint64_t, 9> kIntegerPowersOfTen = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// ---- Eight bytes at once --------------------------------------------------------
// A word holds eight stored bytes, the first in its lowest byte.

constexpr uint64_t kEachByte = 0x0101010101010101;

inline uint64_t LoadWord(const uint8_t* s) {
  uint64_t w;
  std::memcpy(&w, s, sizeof w);
  return w;
}

// Whether every byte of w is printable ASCII, 20h..7Fh.
inline bool AllPrintable(uint64_t w) { return ((w | (w - kEachByte * 0x20)) & kEachByte * 0x80) == 0; }

// Whether every byte of w is a digit "0".."9".
inline bool AllDigits(uint64_t w) {
  return ((w & kEachByte * 0xF0) | (((w + kEachByte * 0x06) & kEachByte * 0xF0) >> 4)) ==
         kEachByte * 0x33;
}

// The value of eight digits, the first the most significant.
inline uint32_t EightDigitsValue(uint64_t w) {
  w -= kEachByte * '0';
  w = w * 10 + (w >> 8);
  w = (((w & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
       (((w >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
      32;
  return static_cast<uint32_t>(w);
}

// The value of the 1 to 8 digits s[from, to), read as one word: false when a
// byte there is no digit, or no word ending at or after to can be read. Reads
// only s[0, reach); to <= width <= reach.
inline bool ReadDigitWord(const uint8_t* s, size_t from, size_t to, size_t reach, uint64_t* v) {
  const size_t n = to - from;
  if (from >= to || n > 8 || reach < 8 || to > reach) return false;
  const size_t start = to >= 8 ? to - 8 : 0;
  // The digits moved to the word's top bytes; the bytes below them made "0".
  uint64_t w = LoadWord(s + start) << (8 * (start + 8 - to));
  const size_t lead = 8 - n;
  const uint64_t low = lead ? ~uint64_t{0} >> (64 - 8 * lead) : 0;
  w = (w & ~low) | (kEachByte * '0' & low);
  if (!AllDigits(w)) return false;
  *v = EightDigitsValue(w);
  return true;
}

// ---- Dates -------------------------------------------------------------------

// Day number of 1 January of year y >= 1 (1 January of year 1 is day 1).
constexpr int64_t FirstDayOfYear(int64_t y) {
  const int64_t before = y - 1;
  return 365 * before + before / 4 - before / 100 + before / 400 + 1;
}
static_assert(FirstDayOfYear(1970) == kDayNumberOfUnixEpoch);
static_assert(FirstDayOfYear(1900) == kDayNumberOf18991230 + 2);

constexpr std::array<uint16_t, 13> kDaysBeforeMonth = {0,   0,   31,  59,  90,  120, 151,
                                                       181, 212, 243, 273, 304, 334};
constexpr std::array<uint8_t, 13> kDaysInMonth = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// FirstDayOfYear of the years 1900..2101.
constexpr std::array<int32_t, 202> kFirstDaysFrom1900 = [] {
  std::array<int32_t, 202> days{};
  for (size_t i = 0; i < days.size(); ++i)
    days[i] = static_cast<int32_t>(FirstDayOfYear(1900 + static_cast<int64_t>(i)));
  return days;
}();

// The day number of a stored date's year, month and day under the dBASE rules:
// a month or day of 0 is 1, a year outside 1900..2100 is 1900, an impossible
// date is 0.
inline int32_t DBaseDay(uint32_t year, uint32_t month, uint32_t day) {
  if (month == 0) month = 1;
  if (day == 0) day = 1;
  if (year < 1900 || year > 2100) year = 1900;
  if (month > 12) return 0;
  // Read from the table rather than tested, so that no branch depends on the year.
  const int32_t first = kFirstDaysFrom1900[year - 1900];
  const uint32_t leap = static_cast<uint32_t>(kFirstDaysFrom1900[year - 1900 + 1] - first - 365);
  if (day > kDaysInMonth[month] + (month == 2 ? leap : 0)) return 0;
  return first + kDaysBeforeMonth[month] + static_cast<int32_t>((month > 2 ? leap : 0) + day) - 1;
}

inline size_t SkipSpaces(const uint8_t* s, size_t i, size_t width) {
  while (i < width && s[i] == ' ') ++i;
  return i;
}

// SkipSpaces from 0, a word at a time while a word can be read (s[0, reach)).
inline size_t SkipLeadingSpaces(const uint8_t* s, size_t width, size_t reach) {
  size_t i = 0;
  for (; i + 8 <= reach && i < width; i += 8) {
    if (const uint64_t other = LoadWord(s + i) ^ (kEachByte * ' '))
      return std::min(width, i + static_cast<size_t>(std::countr_zero(other)) / 8);
  }
  return SkipSpaces(s, std::min(i, width), width);
}

// The low k bytes of a word (k <= 8).
inline uint64_t LowBytes(size_t k) { return k >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * k)) - 1; }

// A right-aligned integer of at most 8 bytes, sign included, ending at the
// field's end (1 <= width <= 16): its field's last 8 bytes read as one word, the
// spaces and sign before the digits made "0". False when the field is not of
// that form (blank too), or no such word can be read.
inline bool ReadRightAligned(const uint8_t* s, size_t width, size_t reach, int32_t* value) {
  if (reach < 8 || width == 0 || width > 16) return false;
  const uint64_t spaces = kEachByte * ' ';
  uint64_t w;
  if (width >= 8) {
    // The bytes before the word: spaces.
    if (width > 8 && ((LoadWord(s) ^ spaces) & LowBytes(width - 8)) != 0) return false;
    w = LoadWord(s + width - 8);
  } else {
    w = (LoadWord(s) << (8 * (8 - width))) | (spaces & LowBytes(8 - width));
  }
  const uint64_t other = w ^ spaces;
  if (other == 0) return false;
  const size_t lead = static_cast<size_t>(std::countr_zero(other)) / 8;
  const uint8_t mark = static_cast<uint8_t>(w >> (8 * lead));
  const size_t filled = lead + (mark == '-' || mark == '+');
  if (filled >= 8) return false;
  const uint64_t low = LowBytes(filled);
  w = (w & ~low) | (kEachByte * '0' & low);
  if (!AllDigits(w)) return false;
  const int32_t v = static_cast<int32_t>(EightDigitsValue(w));
  *value = mark == '-' ? -v : v;
  return true;
}

// Reads digits from i; returns the position after them. A value past 64 bits
// wraps: callers refuse more digits than they can hold.
inline size_t ReadDigits(const uint8_t* s, size_t i, size_t width, uint64_t* v) {
  for (; i < width; ++i) {
    const unsigned digit = static_cast<unsigned>(s[i]) - '0';
    if (digit > 9) break;
    *v = *v * 10 + digit;
  }
  return i;
}

// The plain number form from the first non-space byte at i (i < width): sign,
// digits, with point a point and more digits, then only spaces to the end.
// False when the bytes are not of that form or hold more than maxDigits digits.
inline bool ReadPlainNumber(const uint8_t* s, size_t i, size_t width, bool point,
                            size_t maxDigits, bool* negative, uint64_t* digits,
                            size_t* fraction) {
  *negative = s[i] == '-';
  if (s[i] == '-' || s[i] == '+') ++i;
  const size_t first = i;
  i = ReadDigits(s, i, width, digits);
  size_t count = i - first;
  *fraction = 0;
  if (point && i < width && s[i] == '.') {
    const size_t dot = i;
    i = ReadDigits(s, i + 1, width, digits);
    *fraction = i - dot - 1;
    count += *fraction;
  }
  return count > 0 && count <= maxDigits && SkipSpaces(s, i, width) == width;
}

}  // namespace dbase_text

// The readers below read only stored[0, reach), reach >= width: the bytes behind
// the field, when they can be read, let a field narrower than a word be read as one.

// [spaces][+|-]digits[spaces], at most 9 digits.
inline TDBaseTextRead ReadDBaseInteger(const uint8_t* stored, size_t width, int32_t* value,
                                       size_t reach = 0) {
  reach = std::max(reach, width);
  if (dbase_text::ReadRightAligned(stored, width, reach, value)) return dtValue;
  const size_t i = dbase_text::SkipLeadingSpaces(stored, width, reach);
  if (i == width) return dtBlank;
  bool negative = false;
  uint64_t digits = 0;
  // Digits to the field's end, read at once.
  const bool sign = stored[i] == '-' || stored[i] == '+';
  if (dbase_text::ReadDigitWord(stored, i + sign, width, reach, &digits)) {
    const int64_t v = static_cast<int64_t>(digits);
    *value = static_cast<int32_t>(stored[i] == '-' ? -v : v);
    return dtValue;
  }
  size_t fraction = 0;
  if (!dbase_text::ReadPlainNumber(stored, i, width, false, 9, &negative, &digits, &fraction))
    return dtOther;
  const int64_t v = static_cast<int64_t>(digits);
  *value = static_cast<int32_t>(negative ? -v : v);
  return dtValue;
}

namespace dbase_text {

// The form a column of decimals (1..7) digits after the point is written in:
// right-aligned, [spaces][+|-]digits.digits with at most 8 bytes before the
// point. The integer part read as one word, the digits after the point as
// another. False when the bytes are not of that form (the general parse decides).
inline bool ReadFixedPoint(const uint8_t* s, size_t width, size_t decimals, size_t reach,
                           double* value) {
  const size_t point = width - decimals - 1;
  if (decimals < 1 || decimals > 7 || width < decimals + 2 || point > 8 || reach < 8 ||
      s[point] != '.')
    return false;
  const uint64_t spaces = kEachByte * ' ';
  // The bytes before the point right-aligned in a word, spaces before them.
  const size_t before = 8 - point;
  uint64_t w = (LoadWord(s) << (8 * before)) | (spaces & ((uint64_t{1} << (8 * before)) - 1));
  const uint64_t other = w ^ spaces;
  if (other == 0) return false;
  const size_t lead = static_cast<size_t>(std::countr_zero(other)) / 8;
  const uint8_t mark = static_cast<uint8_t>(w >> (8 * lead));
  const size_t filled = lead + (mark == '-' || mark == '+');
  uint64_t part = 0;
  if (filled >= 8 || !ReadDigitWord(s, point + 1, width, reach, &part)) return false;
  // The spaces and the sign made "0".
  const uint64_t low = (uint64_t{1} << (8 * filled)) - 1;
  w = (w & ~low) | (kEachByte * '0' & low);
  if (!AllDigits(w)) return false;
  // At most 8 + 7 digits: exact, as is the power of ten; the division rounds once.
  const uint64_t digits = EightDigitsValue(w) * kIntegerPowersOfTen[decimals] + part;
  const double v = static_cast<double>(digits) / kPowersOfTen[decimals];
  *value = mark == '-' ? -v : v;
  return true;
}

}  // namespace dbase_text

// [spaces][+|-]digits[.digits][spaces] with at least one and at most 15 digits:
// the nearest double, as a full decimal parse gives it. decimals: the digits
// after the point the column is written with, when known (0 otherwise).
inline TDBaseTextRead ReadDBaseFloat(const uint8_t* stored, size_t width, double* value,
                                     size_t reach = 0, size_t decimals = 0) {
  reach = std::max(reach, width);
  if (decimals > 0 && dbase_text::ReadFixedPoint(stored, width, decimals, reach, value))
    return dtValue;
  const size_t i = dbase_text::SkipLeadingSpaces(stored, width, reach);
  if (i == width) return dtBlank;
  bool negative = stored[i] == '-';
  uint64_t digits = 0;
  size_t fraction = 0;
  // Digits, a point and digits to the field's end, each part read at once.
  const size_t first = i + (stored[i] == '-' || stored[i] == '+');
  size_t dot = width;
  while (dot > first && stored[dot - 1] != '.') --dot;
  uint64_t whole = 0, part = 0;
  if (dot > first && dot < width && width - first - 1 <= dbase_text::kMaxExactDigits &&
      dbase_text::ReadDigitWord(stored, first, dot - 1, reach, &whole) &&
      dbase_text::ReadDigitWord(stored, dot, width, reach, &part)) {
    fraction = width - dot;
    digits = whole * dbase_text::kIntegerPowersOfTen[fraction] + part;
    const double v = static_cast<double>(digits) / dbase_text::kPowersOfTen[fraction];
    *value = negative ? -v : v;
    return dtValue;
  }
  digits = 0;
  if (!dbase_text::ReadPlainNumber(stored, i, width, true, dbase_text::kMaxExactDigits,
                                   &negative, &digits, &fraction))
    return dtOther;
  // Both operands are exact, and a division rounds once: the nearest double.
  const double v = static_cast<double>(digits) / dbase_text::kPowersOfTen[fraction];
  *value = negative ? -v : v;
  return dtValue;
}

// "yyyymmdd" in 8 digits: its day number under the dBASE date rules (a month or
// day of 0 is 1, a year outside 1900..2100 is 1900, an impossible date is 0).
inline TDBaseTextRead ReadDBaseDate(const uint8_t* stored, size_t width, int32_t* day) {
  constexpr size_t kDateWidth = 8;
  if (width != kDateWidth || !dbase_text::AllDigits(dbase_text::LoadWord(stored)))
    return dbase_text::SkipSpaces(stored, 0, width) == width ? dtBlank : dtOther;
  // Each pair of digits made one byte: yy, yy, mm, dd in bytes 0, 2, 4, 6.
  uint64_t v = dbase_text::LoadWord(stored) - dbase_text::kEachByte * '0';
  v = v * 10 + (v >> 8);
  const uint32_t year = static_cast<uint32_t>(v & 0xFF) * 100 + ((v >> 16) & 0xFF);
  *day = dbase_text::DBaseDay(year, (v >> 32) & 0xFF, (v >> 48) & 0xFF);
  return dtValue;
}

// Text up to the first zero byte, trailing bytes up to 32 cut off, translated by
// table into out; out[length] is 0 and the stored bytes behind the text follow
// untranslated, out[width] is 0 (out holds width + 1 bytes). Never dtOther.
// table must leave printable ASCII (20h..7Fh) as it is: runs of eight such
// bytes are copied as they stand. With reach > width the last bytes are read
// as a word too, and out must hold width + 1 bytes rounded up to a multiple of
// 8 (the bytes past out[width] are then unspecified).
inline TDBaseTextRead ReadDBaseText(const uint8_t* stored, size_t width,
                                    const std::array<uint8_t, 256>& table, uint8_t* out,
                                    size_t reach = 0) {
  if (dbase_text::SkipSpaces(stored, 0, width) == width) return dtBlank;
  size_t end = 0, i = 0;
  for (; i < width && i + 8 <= std::max(reach, width); i += 8) {
    uint64_t w = dbase_text::LoadWord(stored + i);
    // The bytes past the field's end read as spaces.
    if (i + 8 > width) {
      const uint64_t past = ~uint64_t{0} << (8 * (width - i));
      w = (w & ~past) | (dbase_text::kEachByte * ' ' & past);
    }
    if (!dbase_text::AllPrintable(w)) break;
    std::memcpy(out + i, &w, sizeof w);
    // Printable bytes above 32 are all but the space.
    if (const uint64_t marked = w ^ (dbase_text::kEachByte * ' '))
      end = i + static_cast<size_t>(63 - std::countl_zero(marked)) / 8 + 1;
  }
  if (i < width) {
    for (; i < width && stored[i] != 0; ++i) {
      const uint8_t c = stored[i];
      out[i] = table[c];
      if (c > 32) end = i + 1;
    }
    // Behind the text the stored bytes stand as they are (copied already when
    // every word was copied as it stands).
    std::memcpy(out + end, stored + end, width - end);
  }
  out[end] = 0;
  out[width] = 0;
  return dtValue;
}

// dBASE logical mark: T, t, Y, y true; F, f, N, n false; anything else
// ("?", the mark for "not set", a blank, an unknown byte) is no value.
enum TDBaseLogical { dlTrue, dlFalse, dlNotSet };

namespace dbase_text {
constexpr std::array<uint8_t, 256> kLogicalMarks = [] {
  std::array<uint8_t, 256> marks{};
  for (uint8_t& m : marks) m = dlNotSet;
  for (uint8_t c : {'T', 't', 'Y', 'y'}) marks[c] = dlTrue;
  for (uint8_t c : {'F', 'f', 'N', 'n'}) marks[c] = dlFalse;
  return marks;
}();
}  // namespace dbase_text

inline TDBaseLogical DBaseLogical(uint8_t mark) {
  return static_cast<TDBaseLogical>(dbase_text::kLogicalMarks[mark]);
}
