#include "tools/vexa-table/record_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/calendar.h"
#include "base/codepage/codepage.h"
#include "engine/foxpro.h"
#include "engine/memo.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;

void SetNull(TCell* cell) {
  cell->Type = TCell::ctNull;
  cell->Text.clear();
}
void SetText(TCell* cell, TCell::TType type, const char* begin, const char* end) {
  cell->Type = type;
  cell->Text.assign(begin, end);
}

// The two lowercase hex digits of every byte value, in the order they are written.
struct THexPairs {
  char Digits[256][2];
  constexpr THexPairs() : Digits() {
    constexpr char kDigits[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      Digits[b][0] = kDigits[b >> 4];
      Digits[b][1] = kDigits[b & 0x0F];
    }
  }
};
constexpr THexPairs kHexPairs;

void SetHex(TCell* cell, const uint8_t* value, size_t n) {
  cell->Type = TCell::ctHex;
  cell->Text.resize(n * 2);
  char* out = cell->Text.data();
  for (size_t i = 0; i < n; ++i) std::memcpy(out + 2 * i, kHexPairs.Digits[value[i]], 2);
}

void SetBytes(TCell* cell, const uint8_t* value, size_t n) {
  cell->Type = TCell::ctBytes;
  cell->Text.assign(reinterpret_cast<const char*>(value), n);
}

template <typename T>
T Load(const uint8_t* p) {
  T v;
  // Copied because the value may sit at any address, and reading it through a cast pointer needs
  // alignment.
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void SetInteger(TCell* cell, T v) {
  // A 32-bit number needs at most 11 characters, sign included, so the result code is not looked
  // at.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  SetText(cell, TCell::ctNumber, buf, end);
}

// Below this a whole double is written with all its digits, without exponent.
constexpr double kPlainWholeLimit = 1e21;

// Shortest round-trip; a whole number below 10^21 in plain digits (100000, not 1e+05).
void SetFloat(TCell* cell, double v) {
  if (!std::isfinite(v)) return SetNull(cell);
  char buf[64];
  const bool plain = std::fabs(v) < kPlainWholeLimit && v == std::trunc(v);
  auto [end, ec] = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, v);
  SetText(cell, TCell::ctNumber, buf, end);
}

// Writes n decimal digits of v at at (v below 10^n).
char* PutDigits(char* at, int v, int n) {
  // Filled from the right, which gives leading zeros: 7 in two digits is "07".
  for (int i = n - 1; i >= 0; --i, v /= 10) at[i] = static_cast<char>('0' + v % 10);
  return at + n;
}

// A count of ten-thousandths as the exact decimal, trailing zeros and a bare
// point left out: 123400 "12.34", -1 "-0.0001", 120000 "12".
void SetTenThousandths(TCell* cell, int64_t count) {
  const bool negative = count < 0;
  // Its size, computed unsigned: the lowest count has no positive counterpart.
  const uint64_t size = negative ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  char buf[32];
  char* end = buf;
  if (negative) *end++ = '-';
  end = std::to_chars(end, buf + sizeof buf, size / 10000).ptr;
  uint64_t fraction = size % 10000;
  if (fraction != 0) {
    int digits = 4;
    while (fraction % 10 == 0) fraction /= 10, --digits;
    *end++ = '.';
    end = PutDigits(end, static_cast<int>(fraction), digits);
  }
  SetText(cell, TCell::ctNumber, buf, end);
}

void SetNumber(TCell* cell, const TNumberValue& n) {
  if (n.Form == nfInteger) return SetInteger(cell, n.Integer);
  if (n.Form == nfTenThousandths) return SetTenThousandths(cell, n.Integer);
  SetFloat(cell, n.Real);
}

// "YYYY-MM-DD" of a day number (1 January 0001 = day 1) at at; null outside the calendar.
char* PutDate(char* at, int64_t dayNumber) {
  int year, month, day;
  if (!CivilFromDayNumber(dayNumber, &year, &month, &day)) return nullptr;
  at = PutDigits(at, year, 4);
  *at++ = '-';
  at = PutDigits(at, month, 2);
  *at++ = '-';
  return PutDigits(at, day, 2);
}

// "HH:MM:SS.mmm" of milliseconds since midnight at at; null outside one day.
char* PutTime(char* at, int64_t ms) {
  // 45296789 ms is "12:34:56.789": 12 hours, 754 minutes % 60 = 34, 45296 seconds % 60 = 56, and
  // 789 left.
  if (ms < 0 || ms >= kMsPerDay) return nullptr;
  const int v = static_cast<int>(ms);
  at = PutDigits(at, v / 3600000, 2);
  *at++ = ':';
  at = PutDigits(at, v / 60000 % 60, 2);
  *at++ = ':';
  at = PutDigits(at, v / 1000 % 60, 2);
  *at++ = '.';
  return PutDigits(at, v % 1000, 3);
}

// Date-time value: milliseconds since the start of day 0 of the day-number scale.
void SetDateTime(TCell* cell, double ms) {
  // The range is tested on the double, because llround of a value too large for the integer has no
  // dependable result.
  if (!std::isfinite(ms) || ms < 0 || ms >= double(kMaxDayNumber + 1) * kMsPerDay)
    return SetNull(cell);
  // Rounding comes before the split so that it can carry into the date: 86399999.6 becomes
  // 86400000, which is day 1 at 00:00:00.000 and not a time of 24 hours.
  const int64_t whole = static_cast<int64_t>(std::llround(ms));
  char buf[32];
  char* end = PutDate(buf, whole / kMsPerDay);
  if (end) *end++ = 'T';
  if (end) end = PutTime(end, whole % kMsPerDay);
  if (!end) return SetNull(cell);
  SetText(cell, TCell::ctText, buf, end);
}

// The text of a value: through the code page's table when there is one, else iconv.
void SetUtf8(TCell* cell, std::string_view bytes, const std::string& encoding,
             const TCodePageTable* table) {
  cell->Type = TCell::ctText;
  // A table that did not load is passed over for ToUtf8, so the constructor of TCellReader need
  // not check Load.
  if (table && table->Loaded()) {
    cell->Text.clear();
    table->AppendUtf8(bytes, cell->Text);
  } else {
    cell->Text = ToUtf8(bytes, encoding);
  }
}

// The cell of a value as TblGetField gives it, or with whole a TNumberValue.
void Decode(const TFieldDesc& d, const uint8_t* value, bool whole, const std::string& encoding,
            const TCodePageTable* table, TCell* cell) {
  const size_t n = d.ValueSize;
  char buf[32];
  if (whole) return SetNumber(cell, Load<TNumberValue>(value));
  switch (d.Kind) {
    case ftString:
      return SetUtf8(cell,
                     std::string_view(reinterpret_cast<const char*>(value),
                                      strnlen(reinterpret_cast<const char*>(value), n)),
                     encoding, table);
    case ftSmallint:
      if (n == 2) return SetInteger(cell, Load<int16_t>(value));
      break;
    case ftInteger:
    case ftAutoInc:
      if (n == 4) return SetInteger(cell, Load<int32_t>(value));
      break;
    case ftBoolean: {
      bool set = false;
      for (size_t i = 0; i < n; ++i) set = set || value[i] != 0;
      const std::string_view word = set ? "true" : "false";
      return SetText(cell, TCell::ctBool, word.data(), word.data() + word.size());
    }
    case ftFloat:
    case ftCurrency:
      if (n == 8) return SetFloat(cell, Load<double>(value));
      break;
    case ftDate:
      if (n == 4) {
        char* end = PutDate(buf, Load<int32_t>(value));
        return end ? SetText(cell, TCell::ctText, buf, end) : SetNull(cell);
      }
      break;
    case ftTime:
      if (n == 4) {
        char* end = PutTime(buf, Load<int32_t>(value));
        return end ? SetText(cell, TCell::ctText, buf, end) : SetNull(cell);
      }
      break;
    case ftDateTime:
      if (n == 8) return SetDateTime(cell, Load<double>(value));
      break;
    case ftVarBytes:  // a 16-bit length, then the bytes
      if (n >= 2) return SetHex(cell, value + 2, std::min<size_t>(Load<uint16_t>(value), n - 2));
      break;
    default:
      break;
  }
  SetHex(cell, value, n);
}

bool ReadCellInto(TTableHandle* h, const TFieldDesc& d, const uint8_t* image,
                  const std::string& encoding, const TCodePageTable* table,
                  std::vector<uint8_t>& value, TCell* cell) {
  uint8_t blank = 0;
  if (TblHasWholeNumber(h, d)) {
    TNumberValue number;
    if (TblGetNumber(h, d.Number, image, &number, &blank) != tblOk) return false;
    if (blank) SetNull(cell);
    else SetNumber(cell, number);
    return true;
  }
  value.assign(size_t{d.ValueSize} + 1, 0);
  if (TblGetField(h, d.Number, image, value.data(), &blank) != tblOk) return false;
  if (blank) SetNull(cell);
  else Decode(d, value.data(), false, encoding, table, cell);
  return true;
}

}  // namespace

std::string TableTextEncoding(const TTableHandle* h, const std::string& given) {
  if (IsFoxProFamily(h->Format)) return given.empty() ? TblFoxProCodePage(h) : given;
  if (IsDBaseFamily(h->Format) || IsClarionFamily(h->Format)) return "windows-1251";
  return given.empty() ? kWindows1250 : given;
}

std::string FieldNameUtf8(const TFieldDesc& d, const std::string& encoding) {
  return ToUtf8(std::string_view(d.Name, strnlen(d.Name, sizeof d.Name)), encoding);
}

namespace {

// The memo content of field d; a memo that cannot be read is a blank cell and a problem.
bool ReadMemoCell(TTableHandle* h, const TFieldDesc& d, const uint8_t* image,
                  const std::string& encoding, TCell* cell, TMemoReading* memo) {
  std::vector<uint8_t> content;
  uint8_t blank = 0;
  std::string detail;
  const TResult r = TblGetMemo(h, d.Number, image, &content, &blank, &detail);
  if (r == tblInvalidFieldDesc) return false;
  SetNull(cell);
  if (r != tblOk) {
    memo->Lacking = true;
    // A memo file that is not there is reported once, when the table is opened.
    if (r == tblFileNotFound) return true;
    memo->Problems.push_back("record " + std::to_string(memo->RecNo) + ", field " +
                             FieldNameUtf8(d, encoding) + ": " +
                             (detail.empty() ? TblResultMessage(r) : detail));
  } else if (!blank) {
    if (TblIsTextMemo(d))
      SetUtf8(cell,
              std::string_view(reinterpret_cast<const char*>(content.data()), content.size()),
              encoding, nullptr);
    else if (memo->ContentsAsBytes)
      SetBytes(cell, content.data(), content.size());
    else
      SetHex(cell, content.data(), content.size());
  }
  return true;
}

}  // namespace

bool ReadCell(TTableHandle* h, const TFieldDesc& d, const uint8_t* image,
              const std::string& encoding, TCell* cell, TMemoReading* memo) {
  if (memo && memo->Contents && TblIsMemoField(h, d))
    return ReadMemoCell(h, d, image, encoding, cell, memo);
  std::vector<uint8_t> value;
  return ReadCellInto(h, d, image, encoding, nullptr, value, cell);
}

TCellReader::TCellReader(TTableHandle* h, std::string encoding, TMemoReading* memo)
    : h_(h), encoding_(std::move(encoding)), memo_(memo) {
  table_.Load(encoding_);
}

bool TCellReader::Read(const TFieldDesc& d, const uint8_t* image, TCell* cell) {
  if (memo_ && memo_->Contents && TblIsMemoField(h_, d))
    return ReadMemoCell(h_, d, image, encoding_, cell, memo_);
  return ReadCellInto(h_, d, image, encoding_, &table_, value_, cell);
}

void TCellReader::Read(const TFieldDesc& d, const TBlockValues& values, size_t row,
                       TCell* cell) {
  if (memo_ && memo_->Contents && TblIsMemoField(h_, d)) {
    // The field lies inside the record image, as TblNextBlockValues made sure.
    ReadMemoCell(h_, d, values.Images[row], encoding_, cell, memo_);
  } else if (values.Blank(row, d.Number)) {
    SetNull(cell);
  } else {
    const bool whole = values.WholeNumbers && TblHasWholeNumber(h_, d);
    Decode(d, values.Value(row, d.Number), whole, encoding_, &table_, cell);
  }
}

// Eight bytes at a time: a word test sets the top bit of each byte (or of one
// above it) that is below n or equal to b, so a zero word holds none of them.
constexpr uint64_t kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull;
constexpr uint64_t BytesBelow(uint64_t x, uint64_t n) { return (x - kOnes * n) & ~x & kTops; }
constexpr uint64_t BytesEqual(uint64_t x, uint8_t b) { return BytesBelow(x ^ (kOnes * b), 1); }

// Whether a byte of text passes byteTest, wordTest deciding eight at once.
template <typename TWordTest, typename TByteTest>
bool HoldsByte(const std::string& text, TWordTest wordTest, TByteTest byteTest) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t x = 0;
    std::memcpy(&x, text.data() + i, 8);
    if (wordTest(x)) return true;
  }
  for (; i < text.size(); ++i)
    if (byteTest(static_cast<unsigned char>(text[i]))) return true;
  return false;
}

// Whether text holds a byte JSON escapes: " \\ or a control byte.
bool NeedsJsonEscape(const std::string& text) {
  return HoldsByte(
      text,
      [](uint64_t x) { return BytesBelow(x, 0x20) | BytesEqual(x, '"') | BytesEqual(x, '\\'); },
      [](unsigned char c) { return c == '"' || c == '\\' || c < 0x20; });
}

// Appends the runs of bytes that need no escape whole, each escape between them.
void AppendJsonString(std::string& out, const std::string& text) {
  out.push_back('"');
  if (!NeedsJsonEscape(text)) {
    out.append(text);
    out.push_back('"');
    return;
  }
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != '"' && c != '\\' && c >= 0x20) continue;
    out.append(text, run, i - run);
    run = i + 1;
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out.append(buf);
    }
  }
  out.append(text, run, text.size() - run);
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
    case TCell::ctHex:
      out.push_back('"');
      out.append(cell.Text);
      out.push_back('"');
      break;
    case TCell::ctBytes: {  // not asked for by JSON's callers; written as hex all the same
      TCell hex;
      SetHex(&hex, reinterpret_cast<const uint8_t*>(cell.Text.data()), cell.Text.size());
      AppendJsonCell(out, hex);
      break;
    }
  }
}

// Whether text holds a byte that makes a CSV cell quoted: , " CR or LF. One
// pass over the text (find_first_of would search the set once per byte).
bool NeedsCsvQuotes(const std::string& text) {
  return HoldsByte(
      text,
      [](uint64_t x) {
        return BytesEqual(x, ',') | BytesEqual(x, '"') | BytesEqual(x, '\r') |
               BytesEqual(x, '\n');
      },
      [](unsigned char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

void AppendCsvText(std::string& out, const std::string& text) {
  if (!NeedsCsvQuotes(text)) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (char c : text) {
    // An inner quote is doubled: a"b becomes "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

bool AppendJsonRecord(std::string& out, TTableHandle* h, int32_t recNo, const uint8_t* image,
                      const std::string& encoding, TMemoReading* memo,
                      const std::string* firstText) {
  out.append("{\"recno\": ");
  out.append(std::to_string(recNo));
  out.append(", \"values\": {");
  TCell cell;
  for (const TFieldDesc& d : h->Fields) {
    if (!ReadCell(h, d, image, encoding, &cell, memo)) return false;
    if (d.Number == 1 && firstText) cell = {TCell::ctText, *firstText};
    if (d.Number > 1) out.append(", ");
    AppendJsonString(out, FieldNameUtf8(d, encoding));
    out.append(": ");
    AppendJsonCell(out, cell);
  }
  out.append("}}");
  return true;
}
