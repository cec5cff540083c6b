/*
 * Turns a dBASE or FoxPro header into the handle's record layout and field list, and translates
 * OEM text to ANSI through a table of 256 bytes. TblParseDBase takes the header numbers first,
 * then walks the descriptors, getting each from ReadDescriptor and adding up the widths to place
 * the columns. For Visual FoxPro, FoxAssignFlagBits finishes the work from the types and flags
 * gathered on the way. A refusal can leave the handle partly filled.
 */
#include "engine/dbase.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fields.h"
#include "engine/foxpro.h"
#include "engine/head.h"

namespace {

constexpr uint8_t kTerminator = 0x0D;
constexpr size_t kNameBytes = 11;

// First counts from the start of the file, the last three from the start of a descriptor. Length
// is the size of one descriptor, while Width is where the column's width is stored.
struct TDescriptorLayout {
  size_t First, Length, Type, Width, Decimals;
};
constexpr TDescriptorLayout kShortLayout{32, 32, 11, 16, 17};  // dBASE3, dBASE4
constexpr TDescriptorLayout kLongLayout{68, 48, 32, 33, 34};   // dBASE5, dBASE7

const TDescriptorLayout& LayoutOf(TFormatKind f) {
  return f == fmtDBase5 || f == fmtDBase7 ? kLongLayout : kShortLayout;
}

// Builds the descriptor stored at head[at..at+layout.Length).
// Its type character goes to *type, its FoxPro flags to *flags.
TFieldDesc ReadDescriptor(const TTableHandle* h, TBytes head, size_t at,
                          const TDescriptorLayout& layout, uint8_t* type, uint8_t* flags) {
  TFieldDesc d;
  const uint8_t* raw = head.data() + at;
  // A name that fills all 11 bytes has no zero; the search then stops at the eleventh byte and
  // keeps them all.
  const uint8_t* nameEnd = std::find(raw, raw + kNameBytes, uint8_t{0});
  TblCopyFieldName(
      std::string_view(reinterpret_cast<const char*>(raw), static_cast<size_t>(nameEnd - raw)),
      d.Name);
  *type = raw[layout.Type];
  *flags = IsVisualFoxPro(h->Format) ? raw[kFoxFlagsAt] : 0;
  const uint8_t width = raw[layout.Width], decimals = raw[layout.Decimals];
  d.Kind = TblMapFieldType(h, *type, width, decimals);
  d.Width = width;
  d.Decimals = decimals;
  d.FileWidth = width;
  // Kind and the widths must be set by now, as d is all this call is given.
  TblSetValueSize(d);
  if (IsFoxProFamily(h->Format)) FoxSetColumnForm(*type, d);
  return d;
}

}  // namespace

uint32_t TblDBaseHeaderLength(TBytes head) { return HeadU16LE<kDbfHeaderLengthAt>(head); }

TResult TblParseDBase(TTableHandle* h) {
  TBytes head(h->Head);
  const uint32_t records = HeadU32LE<kDbfRecordsAt>(head);
  const uint16_t headerLength = HeadU16LE<kDbfHeaderLengthAt>(head);
  const uint16_t recordSize = HeadU16LE<kDbfRecordSizeAt>(head);
  if (TResult r = TblSetCounter(h, "record", records, &h->RecordCount)) return r;
  h->DataStart = headerLength;
  h->DeletedCount = 0;
  if (TResult r = TblSetRecordLayout(h, recordSize, 1)) return r;

  // The descriptor list, terminator included, lies inside the stated header.
  const size_t limit = std::min<size_t>(head.size(), headerLength);
  const TDescriptorLayout& layout = LayoutOf(h->Format);
  uint32_t offset = 0;
  size_t at = layout.First;
  h->Fields.clear();
  h->NullFlagsOffset = h->NullFlagsWidth = 0;
  std::vector<uint8_t> types, flags;  // of each field, for the FoxPro flag bits
  while (true) {
    const size_t number = h->Fields.size() + 1;
    // Tested before head[at] is read, so a list without its end mark stops here. Two short
    // descriptors fill bytes 32 to 95, so their end mark at 96 needs a limit of at least 97.
    if (at >= limit) {
      h->Refusal = "dBASE: no end mark of the field descriptors before the stated header length " +
                   std::to_string(headerLength);
      return tblInvalidFile;
    }
    // The end mark is looked for before the length check because it takes one byte, and a full
    // descriptor need not fit there.
    if (head[at] == kTerminator) break;
    if (!InBounds(limit, at, layout.Length)) {
      h->Refusal = "dBASE: field descriptor " + std::to_string(number) + " ends at byte " +
                   std::to_string(at + layout.Length) + ", past the stated header length " +
                   std::to_string(headerLength);
      return tblInvalidFile;
    }
    uint8_t type = 0, flag = 0;
    TFieldDesc d = ReadDescriptor(h, head, at, layout, &type, &flag);
    // Runs before offset is narrowed to 16 bits below, and covers the null flags column as well.
    if (TResult r = TblCheckFieldFits(h, static_cast<uint32_t>(number), offset, d.FileWidth))
      return r;
    at += layout.Length;
    if (IsVisualFoxPro(h->Format) && type == kFoxNullFlagsType) {
      // The system column of flag bits is no field of the table.
      h->NullFlagsOffset = static_cast<uint16_t>(offset);
      h->NullFlagsWidth = d.FileWidth;
      // The column still takes room in the record; without this step each later field would be
      // placed too early.
      offset += d.FileWidth;
      continue;
    }
    // Entry i of both lists belongs to h->Fields[i]. FoxAssignFlagBits gets bare pointers without
    // a length, so the three must grow together.
    types.push_back(type);
    flags.push_back(flag);
    d.Number = static_cast<uint16_t>(h->Fields.size() + 1);
    d.Offset = static_cast<uint16_t>(offset);
    offset += d.FileWidth;
    h->Fields.push_back(d);
  }
  h->FieldCount = static_cast<uint16_t>(h->Fields.size());
  if (!IsVisualFoxPro(h->Format)) return tblOk;
  return FoxAssignFlagBits(h, types.data(), flags.data());
}

// ---- OEM (code page 866) to ANSI (code page 1251) ---------------------------

namespace {

// Bytes below 80h map to themselves but for three. The lines after that assign every byte from 80h
// up; one left out would stay 0 and end a zero-terminated text early.
constexpr std::array<uint8_t, 256> BuildOemToAnsi() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 0x80; ++b) t[b] = static_cast<uint8_t>(b);
  t[0x0F] = 0xA4;
  t[0x14] = 0xB6;
  t[0x15] = 0xA7;
  for (int b = 0x80; b <= 0xAF; ++b) t[b] = static_cast<uint8_t>(b + 0x40);  // А..Я, а..п
  // The small letters are split in code page 866 by the box drawing at B0h to DFh, hence a second
  // shift: E0h becomes F0h.
  for (int b = 0xE0; b <= 0xEF; ++b) t[b] = static_cast<uint8_t>(b + 0x10);  // р..я
  // Box drawing and the remaining signs of code page 866.
  for (int b : {0xB0, 0xB1, 0xB2, 0xBC, 0xBD, 0xBE, 0xC4, 0xD5, 0xD9, 0xDA, 0xDB, 0xDC, 0xDF})
    t[b] = 0x2D;
  for (int b : {0xB3, 0xB5, 0xB6, 0xB9, 0xBA, 0xC6, 0xC7, 0xCA, 0xCC, 0xCF, 0xD0, 0xDD, 0xDE, 0xFE})
    t[b] = 0xA6;
  for (int b : {0xB4, 0xC1, 0xC3, 0xC5, 0xCE, 0xD7, 0xD8}) t[b] = 0x2B;
  for (int b : {0xB7, 0xB8, 0xBB, 0xBF}) t[b] = 0xAC;
  // Corners and tees become the letters they resemble: 4Ch is "L", 54h on the next line is "T".
  for (int b : {0xC0, 0xC8, 0xD3, 0xD4}) t[b] = 0x4C;
  for (int b : {0xC2, 0xCB, 0xD1, 0xD2}) t[b] = 0x54;
  // E3h is the Cyrillic "г", shaped like a top left corner.
  for (int b : {0xC9, 0xD6}) t[b] = 0xE3;
  t[0xCD] = 0x3D;
  t[0xF0] = 0xA8;  // Ё
  t[0xF1] = 0xB8;  // ё
  t[0xF2] = 0xAA;  // Є
  t[0xF3] = 0xBA;  // є
  t[0xF4] = 0xAF;  // Ї
  t[0xF5] = 0xBF;  // ї
  t[0xF6] = 0xA1;  // Ў
  t[0xF7] = 0xA2;  // ў
  t[0xF8] = 0xB0;  // degree sign
  t[0xF9] = 0x95;  // bullet
  t[0xFA] = 0xB7;  // middle dot
  t[0xFB] = 0x76;  // square root, shown as "v"
  t[0xFC] = 0xB9;  // numero sign
  t[0xFD] = 0xA4;  // currency sign
  t[0xFF] = 0xA0;  // no-break space
  return t;
}

}  // namespace

const std::array<uint8_t, 256> OemToAnsiTable = BuildOemToAnsi();

// Works in place, one byte for one, so the length stays. It must run once per text: 80h becomes
// C0h, and a second run would turn that into 4Ch.
void TblOemToAnsi(char* text, size_t length) {
  if (!text) return;
  // The cast to uint8_t in the loop matters where char is signed: byte 80h would otherwise index
  // the table at -128.
  for (size_t i = 0; i < length; ++i)
    text[i] = static_cast<char>(OemToAnsiTable[static_cast<uint8_t>(text[i])]);
}
