// The day-number scale of date values: 1 January of year 1 is day 1, 30 December 1899
// is day 693594. Conversions cover the calendar years 1 to 9999.
#pragma once

#include <cstdint>

constexpr int64_t kDayNumberOf18991230 = 693594;
constexpr int64_t kDayNumberOfUnixEpoch = 719163;  // 1 January 1970
constexpr int64_t kMaxDayNumber = 3652059;         // 31 December 9999

inline bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Whether y-m-d is a date of the years 1 to 9999.
inline bool IsValidDate(int64_t y, int64_t m, int64_t d) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  return d <= kDays[m - 1] + (m == 2 && IsLeapYear(y) ? 1 : 0);
}

// Day number of a valid date.
inline int32_t DayNumberFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<int32_t>(era * 146097 + doe - 719468 + kDayNumberOfUnixEpoch);
}

// y, m, d of any day number of the proleptic Gregorian calendar (day 0 is
// 31 December of year 0); the year lies outside 1..9999 for days outside
// 1..kMaxDayNumber.
inline void CivilOfDay(int64_t day, int* y, int* m, int* d) {
  const int64_t z = day - kDayNumberOfUnixEpoch + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = month;
  *y = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// y, m, d of a day number; false (outputs untouched) outside 1..kMaxDayNumber.
inline bool CivilFromDayNumber(int64_t day, int* y, int* m, int* d) {
  if (day < 1 || day > kMaxDayNumber) return false;
  CivilOfDay(day, y, m, d);
  return true;
}
