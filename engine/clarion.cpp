/*
 * Finds where the variable-length header sections of a Clarion table end and turns its field
 * descriptors into the handle's Fields. TblClarionHeaderLength tells how many bytes to load, and
 * TblParseClarion works on those bytes in h->Head. Both walk the sections with SectionsEnd,
 * because the start of the records is computed from the counts and from lengths stored inside the
 * key and array descriptors.
 */
#include "engine/clarion.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "engine/fields.h"
#include "engine/head.h"

namespace {

constexpr uint8_t kOneByteInteger = 5;
constexpr uint8_t kPackedDecimal = 8;

struct TSectionCounts {
  uint8_t Keys = 0;
  uint16_t Fields = 0, Pictures = 0, Arrays = 0;
};

TSectionCounts ReadCounts(TBytes head) {
  TSectionCounts c;
  c.Keys = HeadU8<kClaKeysAt>(head);
  c.Fields = HeadU16LE<kClaFieldsAt>(head);
  c.Pictures = HeadU16LE<kClaPicturesAt>(head);
  c.Arrays = HeadU16LE<kClaArraysAt>(head);
  return c;
}

// Offset where the sections end and the records begin, or nullopt when a
// descriptor that must be read to step over its section lies outside head.
std::optional<uint64_t> SectionsEnd(TBytes head, const TSectionCounts& c) {
  // Three fields end at 85 + 81 = 166; a key of 2 components adds 31, an array of 4 elements 22,
  // giving 219. The sum is kept in 64 bits because 65535 arrays of 65535 elements alone pass 17
  // thousand million bytes.
  uint64_t at = kClaHeaderSize + kClaFieldSize * uint64_t{c.Fields};
  if (at > head.size()) return std::nullopt;
  for (int k = 0; k < c.Keys; ++k) {
    uint8_t components = 0;
    if (!ReadU8(head, at, &components)) return std::nullopt;
    at += 19 + 6 * uint64_t{components};
  }
  // Pictures are stepped over unread, so without arrays the answer may lie past head; the caller
  // has to compare it with the file size.
  at += kClaPictureSize * uint64_t{c.Pictures};
  for (int a = 0; a < c.Arrays; ++a) {
    uint16_t elements = 0;
    if (at > head.size() || !ReadU16LE(head, static_cast<size_t>(at) + 2, &elements))
      return std::nullopt;
    at += 6 + 4 * uint64_t{elements};
  }
  return at;
}

// Characters 5..15 of the stored name, up to its first 00, without leading and
// trailing blanks and control characters.
std::string_view ClarionName(const uint8_t* raw) {
  const uint8_t* end = std::find(raw, raw + kClaFieldNameSize, uint8_t{0});
  std::string_view text(reinterpret_cast<const char*>(raw), static_cast<size_t>(end - raw));
  if (text.size() < 5) return {};
  // Cut by position, without looking for the colon: "CUS:NAME" gives "NAME".
  text = text.substr(4, 11);
  // Compared unsigned: where char is signed, letters from 80h up would be negative and be trimmed
  // as blanks.
  auto blank = [](char ch) { return static_cast<uint8_t>(ch) <= 0x20 || ch == 0x7F; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool NameContainsDate(const char* name) {
  std::string upper(name);
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  // A match anywhere counts: "BirthDate" and "UPDATED" both do.
  return upper.find("DATE") != std::string::npos;
}

TFieldDesc ReadField(const TTableHandle* h, const uint8_t* raw, uint16_t number) {
  TFieldDesc d;
  d.Number = number;
  TblCopyFieldName(ClarionName(raw + 1), d.Name);
  const uint8_t code = raw[0];
  d.Kind = TblMapFieldType(h, code, raw[21], raw[22]);
  d.Width = d.FileWidth = static_cast<uint16_t>(raw[19] | (raw[20] << 8));
  d.Offset = static_cast<uint16_t>(raw[17] | (raw[18] << 8));
  d.Precision = raw[21];
  d.Decimals = raw[22];
  if (d.Kind == ftInteger && NameContainsDate(d.Name)) d.Kind = ftDate;
  if (code == kPackedDecimal) d.SubKind = 2;
  if (code == kOneByteInteger) d.SubKind = 1;
  // Comes last, so that it is given the final kind, ftDate included.
  TblSetValueSize(d);
  return d;
}

}  // namespace

int64_t TblClarionHeaderLength(TBytes head, int64_t fileSize) {
  auto end = SectionsEnd(head, ReadCounts(head));
  if (!end) return fileSize;
  // Not limited by fileSize; a stated end past the file is refused later, in TblParseClarion.
  return static_cast<int64_t>(std::min<uint64_t>(*end, static_cast<uint64_t>(INT32_MAX)));
}

TResult TblParseClarion(TTableHandle* h) {
  TBytes head(h->Head);
  const TSectionCounts counts = ReadCounts(head);
  const uint32_t records = HeadU32LE<kClaRecordsAt>(head);
  const uint32_t deleted = HeadU32LE<kClaDeletedAt>(head);
  const uint16_t recordSize = HeadU16LE<kClaRecordSizeAt>(head);
  if (TResult r = TblSetCounter(h, "record", records, &h->RecordCount)) return r;
  if (TResult r = TblSetCounter(h, "deleted record", deleted, &h->DeletedCount)) return r;
  if (TResult r = TblSetRecordLayout(h, recordSize, 5)) return r;

  auto end = SectionsEnd(head, counts);
  const int64_t fileSize = h->FileHandle.Size();
  if (!end) {
    h->Refusal = "Clarion: the sections of " + std::to_string(counts.Fields) + " fields, " +
                 std::to_string(counts.Keys) + " keys, " + std::to_string(counts.Pictures) +
                 " pictures and " + std::to_string(counts.Arrays) +
                 " arrays run past the " + std::to_string(head.size()) + " header bytes read";
    return tblInvalidFile;
  }
  // The sign is tested first, as a negative size cast to unsigned would pass for a huge file. An
  // end equal to the file size is accepted: a table without record bytes.
  if (fileSize < 0 || *end > static_cast<uint64_t>(fileSize)) {
    h->Refusal = "Clarion: the header sections end at byte " + std::to_string(*end) +
                 ", past the file size " + std::to_string(fileSize);
    return tblInvalidFile;
  }
  h->DataStart = static_cast<int32_t>(*end);  // at most the file size, below 2^31

  h->FieldCount = counts.Fields;
  h->Fields.clear();
  h->Fields.reserve(counts.Fields);
  for (uint16_t n = 1; n <= counts.Fields; ++n) {
    // Inside head for each n, since SectionsEnd answers nullopt when the field section runs past
    // it. Field 3 starts at 85 + 27 * 2 = 139.
    const uint8_t* raw = head.data() + kClaHeaderSize + kClaFieldSize * (n - 1);
    TFieldDesc d = ReadField(h, raw, n);
    if (TResult r = TblCheckFieldFits(h, n, d.Offset, d.FileWidth)) return r;
    h->Fields.push_back(d);
  }
  return tblOk;
}
