#include "tools/vexa-table/record_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/calendar.h"
#include "base/codepage/codepage.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;

TCell Null() { return TCell{}; }
TCell Number(std::string text) { return TCell{TCell::ctNumber, std::move(text)}; }
TCell Text(std::string text) { return TCell{TCell::ctText, std::move(text)}; }

TCell Hex(const uint8_t* value, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    text.push_back(kDigits[value[i] >> 4]);
    text.push_back(kDigits[value[i] & 0x0F]);
  }
  return Text(std::move(text));
}

template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
TCell Integer(T v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return Number(std::string(buf, end));
}

TCell Float(double v) {
  if (!std::isfinite(v)) return Null();
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return Number(std::string(buf, end));
}

// "YYYY-MM-DD" of a day number (1 January 0001 = day 1); false outside the calendar.
bool DateText(int64_t dayNumber, std::string& out) {
  int year, month, day;
  if (!CivilFromDayNumber(dayNumber, &year, &month, &day)) return false;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  out = buf;
  return true;
}

// "HH:MM:SS.mmm" of milliseconds since midnight; false outside one day.
bool TimeText(int64_t ms, std::string& out) {
  if (ms < 0 || ms >= kMsPerDay) return false;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", int(ms / 3600000), int(ms / 60000 % 60),
                int(ms / 1000 % 60), int(ms % 1000));
  out = buf;
  return true;
}

// Date-time value: milliseconds since the start of day 0 of the day-number scale.
TCell DateTime(double ms) {
  if (!std::isfinite(ms) || ms < 0 || ms >= double(kMaxDayNumber + 1) * kMsPerDay) return Null();
  const int64_t whole = static_cast<int64_t>(std::llround(ms));
  std::string date, time;
  if (!DateText(whole / kMsPerDay, date) || !TimeText(whole % kMsPerDay, time)) return Null();
  return Text(date + "T" + time);
}

TCell Decode(const TFieldDesc& d, const uint8_t* value, const std::string& encoding) {
  const size_t n = d.ValueSize;
  std::string text;
  switch (d.Kind) {
    case ftString:
      return Text(ToUtf8(std::string_view(reinterpret_cast<const char*>(value),
                                          strnlen(reinterpret_cast<const char*>(value), n)),
                         encoding));
    case ftSmallint:
      if (n == 2) return Integer(Load<int16_t>(value));
      break;
    case ftInteger:
    case ftAutoInc:
      if (n == 4) return Integer(Load<int32_t>(value));
      break;
    case ftBoolean:
      for (size_t i = 0; i < n; ++i)
        if (value[i]) return TCell{TCell::ctBool, "true"};
      return TCell{TCell::ctBool, "false"};
    case ftFloat:
    case ftCurrency:
      if (n == 8) return Float(Load<double>(value));
      break;
    case ftDate:
      if (n == 4) return DateText(Load<int32_t>(value), text) ? Text(text) : Null();
      break;
    case ftTime:
      if (n == 4) return TimeText(Load<int32_t>(value), text) ? Text(text) : Null();
      break;
    case ftDateTime:
      if (n == 8) return DateTime(Load<double>(value));
      break;
    default:
      break;
  }
  return Hex(value, n);
}

}  // namespace

std::string TableTextEncoding(const TTableHandle* h, const std::string& paradoxEncoding) {
  if (IsDBaseFamily(h->Format) || IsClarionFamily(h->Format)) return "windows-1251";
  return paradoxEncoding;
}

std::string FieldNameUtf8(const TFieldDesc& d, const std::string& encoding) {
  return ToUtf8(std::string_view(d.Name, strnlen(d.Name, sizeof d.Name)), encoding);
}

bool ReadCell(TTableHandle* h, const TFieldDesc& d, const uint8_t* image,
              const std::string& encoding, TCell* cell) {
  std::vector<uint8_t> value(size_t{d.ValueSize} + 1, 0);
  uint8_t blank = 0;
  if (TblGetField(h, d.Number, image, value.data(), &blank) != tblOk) return false;
  *cell = blank ? Null() : Decode(d, value.data(), encoding);
  return true;
}

void AppendJsonString(std::string& out, const std::string& text) {
  out.push_back('"');
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out.append(buf);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
}

void AppendJsonCell(std::string& out, const TCell& cell) {
  switch (cell.Type) {
    case TCell::ctNull:
      out.append("null");
      break;
    case TCell::ctNumber:
    case TCell::ctBool:
      out.append(cell.Text);
      break;
    case TCell::ctText:
      AppendJsonString(out, cell.Text);
      break;
  }
}

void AppendCsvText(std::string& out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

bool AppendJsonRecord(std::string& out, TTableHandle* h, int32_t recNo, const uint8_t* image,
                      const std::string& encoding) {
  out.append("{\"recno\": ");
  out.append(std::to_string(recNo));
  out.append(", \"values\": {");
  TCell cell;
  for (const TFieldDesc& d : h->Fields) {
    if (!ReadCell(h, d, image, encoding, &cell)) return false;
    if (d.Number > 1) out.append(", ");
    AppendJsonString(out, FieldNameUtf8(d, encoding));
    out.append(": ");
    AppendJsonCell(out, cell);
  }
  out.append("}}");
  return true;
}
