/*
 * Gives the family parsers one way to turn header values into a table layout and to refuse what
 * does not fit. A stored field code becomes a column kind, and the kind then yields the value
 * size. TblSetRecordLayout must run before the field checks, because they compare against the
 * DataSize it sets. A failed layout, counter or field check goes through Refuse, which leaves the
 * reason in the handle.
 */
#include "engine/fields.h"

#include "engine/foxpro.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Indexed by column kind; 0 means the value is as wide as the stored field.
const std::array<uint8_t, 36> KindValueSize = {
    0,  0, 2,  4,  2,  2, 8, 8, 0, 4, 4, 8, 0,  0,  4, 10, 10, 10,
    10, 0, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 10, 10, 0, 10, 0,  0,
};

namespace {

TColumnType MapDBase(uint8_t type, uint8_t width, uint8_t decimals) {
  switch (type) {
    case 'C':
      return ftString;
    case 'D':
      return ftDate;
    case 'L':
      return ftBoolean;
    case 'M':
      return ftMemo;
    case 'F':
    case 'N':
      // Only these two exact widths without decimals count as integers; a width of 10 becomes
      // ftFloat.
      if (decimals == 0 && width == 6) return ftSmallint;
      if (decimals == 0 && width == 11) return ftInteger;
      return ftFloat;
    default:
      return ftUnknown;
  }
}

TColumnType MapParadox(uint8_t code) {
  switch (code) {
    case 1:
      return ftString;
    case 2:
      return ftDate;
    case 3:
      return ftSmallint;
    case 4:
      return ftInteger;
    case 5:
      return ftCurrency;
    case 6:
      return ftFloat;
    case 9:
      return ftBoolean;
    case 12:
      return ftMemo;
    case 13:
      return ftBlob;
    case 14:
      return ftFmtMemo;
    case 15:
      return ftParadoxOle;
    case 16:
      return ftGraphic;
    case 20:
      return ftTime;
    case 21:
      return ftDateTime;
    case 22:
      return ftAutoInc;
    case 23:
      return ftBCD;
    case 24:
      return ftBytes;
    default:
      return ftUnknown;
  }
}

TColumnType MapClarion(uint8_t code) {
  switch (code) {
    case 1:
      return ftInteger;
    case 2:
      return ftFloat;
    case 3:
      return ftString;
    case 4:
      return ftGraphic;
    case 5:
      return ftSmallint;
    case 6:
      return ftSmallint;
    case 7:
      return ftArray;
    case 8:
      return ftFloat;
    default:
      return ftUnknown;
  }
}

}  // namespace

TColumnType TblMapFieldType(const TTableHandle* h, uint8_t code, uint8_t width, uint8_t decimals) {
  if (!h) return ftUnknown;
  // N and F are left to the tests below, where MapDBase judges them by width and decimals.
  if (IsFoxProFamily(h->Format) && code != 'N' && code != 'F')
    return FoxMapFieldType(h->Format, code, width);
  if (IsDBaseFamily(h->Format)) return MapDBase(code, width, decimals);
  if (IsParadoxFamily(h->Format)) return MapParadox(code);
  if (IsClarionFamily(h->Format)) return MapClarion(code);
  return ftUnknown;
}

// FileWidth must be set first, since it is the fallback for kinds with a 0 entry or beyond the
// table.
void TblSetValueSize(TFieldDesc& d) {
  d.ValueSize = d.Kind < KindValueSize.size() ? KindValueSize[d.Kind] : 0;
  if (d.ValueSize == 0) d.ValueSize = d.FileWidth;
  // Comes last because it overrides both sizes: one byte in the file, two in the value.
  if (d.Kind == ftSmallint && d.SubKind == 1) {
    d.FileWidth = 1;
    d.ValueSize = 2;
  }
}

void TblCopyFieldName(std::string_view text, char (&name)[kMaxFieldName + 1]) {
  size_t n = std::min(text.size(), kMaxFieldName);
  if (n > 0) std::memcpy(name, text.data(), n);  // an empty view may have no data
  // Filling to the end of the array both ends the text and clears what an earlier name left there.
  std::fill(name + n, name + kMaxFieldName + 1, '\0');
}

// The view points into bytes and lives no longer than they do. "AB" at offset 10 returns 13, where
// the next name of a back-to-back list starts.
std::optional<size_t> TblReadZeroTerminated(TBytes bytes, size_t offset, size_t limit,
                                            std::string_view* text) {
  limit = std::min(limit, bytes.size());
  if (offset >= limit) return std::nullopt;
  const uint8_t* begin = bytes.data() + offset;
  const uint8_t* end = bytes.data() + limit;
  const uint8_t* zero = std::find(begin, end, uint8_t{0});
  if (zero == end) return std::nullopt;
  *text = std::string_view(reinterpret_cast<const char*>(begin), static_cast<size_t>(zero - begin));
  return static_cast<size_t>(zero - bytes.data()) + 1;
}

namespace {

TResult Refuse(TTableHandle* h, const std::string& why) {
  h->Refusal = std::string(TblFamilyName(h->Format)) + ": " + why;
  return tblInvalidFile;
}

}  // namespace

const char* TblFamilyName(TFormatKind format) {
  if (IsDBaseFamily(format)) return "dBASE";
  if (IsParadoxFamily(format)) return "Paradox";
  if (IsClarionFamily(format)) return "Clarion";
  return IsEjmFamily(format) ? "EJM" : "table";
}

TResult TblSetRecordLayout(TTableHandle* h, uint16_t recordSize, uint8_t prefixSize) {
  const bool sequential = IsSequentialFamily(h->Format);
  // Every check runs before the first assignment, so a refused size leaves the layout as it was.
  // Refusing 0 here also protects the division below.
  if (recordSize == 0) return Refuse(h, "the record size is 0");
  if (recordSize < prefixSize)
    return Refuse(h, "the record size " + std::to_string(recordSize) + " is below the " +
                         std::to_string(prefixSize) + "-byte record prefix");
  if (sequential && recordSize > kMaxSequentialRecord)
    return Refuse(h, "the record size " + std::to_string(recordSize) +
                         " is above the largest record, " + std::to_string(kMaxSequentialRecord) +
                         " bytes");
  h->RecordSize = recordSize;
  h->PrefixSize = prefixSize;
  h->DataSize = static_cast<uint16_t>(recordSize - prefixSize);
  if (sequential) {
    // Records of 100 bytes give 327 * 100 = 32700, so no record is split between blocks.
    h->BlockSize = static_cast<int32_t>((kMaxSequentialRecord / recordSize) * recordSize);
    h->BufferSize = h->BlockSize;
  }
  return tblOk;
}

TResult TblSetCounter(TTableHandle* h, const char* what, uint32_t stored, int32_t* counter) {
  constexpr uint32_t kMax = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
  // 2147483648 is the first value refused; counter is then left alone.
  if (stored > kMax)
    return Refuse(h, std::string("the ") + what + " count " + std::to_string(stored) +
                         " is above " + std::to_string(kMax));
  *counter = static_cast<int32_t>(stored);
  return tblOk;
}

bool TblFieldFitsImage(const TTableHandle* h, uint32_t offset, uint32_t fileWidth) {
  // Subtracts instead of adding, as offset + fileWidth could wrap; the first test keeps the
  // difference from going below 0. With a DataSize of 20, offset 15 leaves room for 5 bytes.
  return offset <= h->DataSize && fileWidth <= h->DataSize - offset;
}

TResult TblCheckFieldFits(TTableHandle* h, uint32_t number, uint32_t offset, uint32_t fileWidth) {
  if (TblFieldFitsImage(h, offset, fileWidth)) return tblOk;
  return Refuse(h, "field " + std::to_string(number) + " (offset " + std::to_string(offset) +
                       ", " + std::to_string(fileWidth) + " bytes) ends past the record data of " +
                       std::to_string(h->DataSize) + " bytes");
}
