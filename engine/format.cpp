#include "engine/format.h"

#include <initializer_list>

namespace {

// One byte test: the byte at offset must be one of values.
constexpr TBytePattern Pat(uint16_t offset, std::initializer_list<uint8_t> values) {
  TBytePattern p{offset, {0, 0, 0, 0}};
  // Value 0x83 is 131, so it sets bit 3 of word 2; PatternHolds must split the byte the same way.
  for (uint8_t v : values) p.Allowed[v / 64] |= uint64_t{1} << (v % 64);
  return p;
}

constexpr TFormatSignature DBase(const char* name, std::initializer_list<uint8_t> versions) {
  return {name,
          6,
          {Pat(0, versions), Pat(14, {0x00, 0x01}), Pat(15, {0x00, 0x01}), Pat(12, {0x00}),
           Pat(13, {0x00}), Pat(28, {0x00, 0x01})}};
}

// Byte 5 is the block size in KiB: 1, 2, 3, 4, 8, 16 or 32.
constexpr TFormatSignature Paradox(const char* name, std::initializer_list<uint8_t> versions) {
  return {name,
          3,
          {Pat(4, {0x00, 0x02}), Pat(5, {0x01, 0x02, 0x03, 0x04, 0x08, 0x10, 0x20}),
           Pat(57, versions)}};
}

// FoxPro: the dBASE tests, table flags 00..07 at byte 28 (index, memo, database),
// and 00 at byte 57, a reserved byte of the first field descriptor: a Paradox
// file, whose record size may begin with a FoxPro version byte, has its version there.
constexpr TFormatSignature FoxPro(const char* name, std::initializer_list<uint8_t> versions) {
  return {name,
          7,
          {Pat(0, versions), Pat(14, {0x00, 0x01}), Pat(15, {0x00, 0x01}), Pat(12, {0x00}),
           Pat(13, {0x00}), Pat(28, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}),
           Pat(57, {0x00})}};
}

constexpr TFormatSignature Unmatched(const char* name) { return {name, 0, {}}; }

bool PatternHolds(TBytes head, const TBytePattern& p) {
  uint8_t v = 0;
  if (!ReadU8(head, p.Offset, &v)) v = 0;  // beyond the head the byte reads as 00
  return (p.Allowed[v / 64] >> (v % 64)) & 1u;
}

bool SignatureMatches(TBytes head, const TFormatSignature& s) {
  // Without this an entry with no tests would match every head, and UNKNOWN, which stands first,
  // would win each time.
  if (s.PatternCount == 0) return false;
  for (int i = 0; i < s.PatternCount && i < static_cast<int>(s.Patterns.size()); ++i)
    if (!PatternHolds(head, s.Patterns[i])) return false;
  return true;
}

}  // namespace

const std::array<TFormatSignature, kFormatCount> FormatSignatures = {
    Unmatched("UNKNOWN"),
    DBase("dBASE3", {0x03, 0x83}),
    DBase("dBASE4", {0x04, 0x7B, 0x8B, 0x8E}),
    DBase("dBASE5", {0x05}),
    DBase("dBASE7", {0x9B}),
    FoxPro("FOXPRO1", {0xFB}),
    FoxPro("FOXPRO2", {0xF5}),
    FoxPro("FOXPRO3", {0x30}),
    FoxPro("FOXPRO4", {0x31, 0x32}),
    Paradox("PARADOX3", {0x03, 0x04}),
    Paradox("PARADOX4", {0x09}),
    Paradox("PARADOX5", {0x0B}),
    Paradox("PARADOX7", {0x0C}),
    Unmatched("CLARION1"),
    TFormatSignature{"CLARION2", 2, {Pat(0, {0x43}), Pat(1, {0x33})}},
    Unmatched("EXCEL"),
    TFormatSignature{"EJM", 4, {Pat(0, {0x09}), Pat(1, {0x04}), Pat(2, {0x4A}), Pat(3, {0x13})}},
};

TFormatKind TblDetectFormat(TBytes head) {
  for (size_t i = 0; i < FormatSignatures.size(); ++i)
    if (SignatureMatches(head, FormatSignatures[i])) return static_cast<TFormatKind>(i);
  return fmtUnknown;
}
