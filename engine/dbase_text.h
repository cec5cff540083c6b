// One-pass readers of the plain forms of dBASE number, date and text columns.
// Each reads the stored bytes of one column once, the blank test with them, and
// writes nothing until it knows the answer. A column that is not of the plain
// form answers dtOther: the general reader (engine/values.cpp) decides its value.
// Inline: they run once per field of every record read.
#pragma once

#include <array>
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

inline size_t SkipSpaces(const uint8_t* s, size_t i, size_t width) {
  while (i < width && s[i] == ' ') ++i;
  return i;
}

// Reads digits from i; answers the position after them. A value past 64 bits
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

// [spaces][+|-]digits[spaces], at most 9 digits.
inline TDBaseTextRead ReadDBaseInteger(const uint8_t* stored, size_t width, int32_t* value) {
  const size_t i = dbase_text::SkipSpaces(stored, 0, width);
  if (i == width) return dtBlank;
  bool negative = false;
  uint64_t digits = 0;
  size_t fraction = 0;
  if (!dbase_text::ReadPlainNumber(stored, i, width, false, 9, &negative, &digits, &fraction))
    return dtOther;
  const int64_t v = static_cast<int64_t>(digits);
  *value = static_cast<int32_t>(negative ? -v : v);
  return dtValue;
}

// [spaces][+|-]digits[.digits][spaces] with at least one and at most 15 digits:
// the nearest double, as a full decimal parse gives it.
inline TDBaseTextRead ReadDBaseFloat(const uint8_t* stored, size_t width, double* value) {
  const size_t i = dbase_text::SkipSpaces(stored, 0, width);
  if (i == width) return dtBlank;
  bool negative = false;
  uint64_t digits = 0;
  size_t fraction = 0;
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
  if (width != kDateWidth) {
    return dbase_text::SkipSpaces(stored, 0, width) == width ? dtBlank : dtOther;
  }
  uint64_t digits = 0;
  if (dbase_text::ReadDigits(stored, 0, kDateWidth, &digits) != kDateWidth)
    return dbase_text::SkipSpaces(stored, 0, width) == width ? dtBlank : dtOther;
  int64_t year = static_cast<int64_t>(digits / 10000);
  int64_t month = static_cast<int64_t>(digits / 100 % 100);
  int64_t dayOfMonth = static_cast<int64_t>(digits % 100);
  if (month == 0) month = 1;
  if (dayOfMonth == 0) dayOfMonth = 1;
  if (year < 1900 || year > 2100) year = 1900;
  *day = IsValidDate(year, month, dayOfMonth) ? DayNumberFromCivil(year, month, dayOfMonth) : 0;
  return dtValue;
}

// Text up to the first zero byte, trailing bytes up to 32 cut off, translated by
// table into out; out[length] is 0 and the stored bytes behind the text follow
// untranslated, out[width] is 0 (out holds width + 1 bytes). Never dtOther.
inline TDBaseTextRead ReadDBaseText(const uint8_t* stored, size_t width,
                                    const std::array<uint8_t, 256>& table, uint8_t* out) {
  if (dbase_text::SkipSpaces(stored, 0, width) == width) return dtBlank;
  size_t end = 0;
  for (size_t i = 0; i < width && stored[i] != 0; ++i) {
    const uint8_t c = stored[i];
    out[i] = table[c];
    if (c > 32) end = i + 1;
  }
  // Behind the text the stored bytes stand as they are.
  std::memcpy(out + end, stored + end, width - end);
  out[end] = 0;
  out[width] = 0;
  return dtValue;
}
