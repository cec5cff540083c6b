// Bounds-checked readers and writers of fixed-width integers in byte spans.
// Each returns false (and leaves the output alone) when the field does not lie
// wholly inside the span; the answer must be looked at. Values are put together
// byte by byte, so they read the same on any host.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

using TBytes = std::span<const uint8_t>;
using TMutableBytes = std::span<uint8_t>;

// The subtraction runs only once off <= size holds, so nothing can wrap; a test of off + n against
// size could overflow for a huge off and pass. With size 10, off 8 takes n 2 but not n 3, and off
// 10 takes only n 0.
[[nodiscard]] inline bool InBounds(size_t size, size_t off, size_t n) {
  return off <= size && n <= size - off;
}

[[nodiscard]] inline bool ReadU8(TBytes b, size_t off, uint8_t* v) {
  if (!InBounds(b.size(), off, 1)) return false;
  *v = b[off];
  return true;
}
// The bytes 34 12 give 1234h. Both operands are promoted to int before the shift, so the high byte
// keeps its bits.
[[nodiscard]] inline bool ReadU16LE(TBytes b, size_t off, uint16_t* v) {
  if (!InBounds(b.size(), off, 2)) return false;
  *v = static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
  return true;
}
// Reads into a local first, so *v stays as it was on failure. The bytes FF FF are read as 65535
// and become -1.
[[nodiscard]] inline bool ReadI16LE(TBytes b, size_t off, int16_t* v) {
  uint16_t u;
  if (!ReadU16LE(b, off, &u)) return false;
  *v = static_cast<int16_t>(u);
  return true;
}
[[nodiscard]] inline bool ReadU16BE(TBytes b, size_t off, uint16_t* v) {
  if (!InBounds(b.size(), off, 2)) return false;
  *v = static_cast<uint16_t>((b[off] << 8) | b[off + 1]);
  return true;
}
[[nodiscard]] inline bool ReadU32BE(TBytes b, size_t off, uint32_t* v) {
  // Each byte below is widened to uint32_t before its shift: left as a promoted signed int, a byte
  // of 80h or more would not fit after a shift by 24.
  if (!InBounds(b.size(), off, 4)) return false;
  *v = (static_cast<uint32_t>(b[off]) << 24) | (static_cast<uint32_t>(b[off + 1]) << 16) |
       (static_cast<uint32_t>(b[off + 2]) << 8) | static_cast<uint32_t>(b[off + 3]);
  return true;
}
[[nodiscard]] inline bool ReadU32LE(TBytes b, size_t off, uint32_t* v) {
  if (!InBounds(b.size(), off, 4)) return false;
  *v = static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8) |
       (static_cast<uint32_t>(b[off + 2]) << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
  return true;
}
[[nodiscard]] inline bool ReadI32LE(TBytes b, size_t off, int32_t* v) {
  uint32_t u;
  if (!ReadU32LE(b, off, &u)) return false;
  *v = static_cast<int32_t>(u);
  return true;
}
[[nodiscard]] inline bool ReadF64LE(TBytes b, size_t off, double* v) {
  uint32_t low = 0, high = 0;
  // The second half is tried only after the first was in bounds, so off + 4 cannot wrap, and *v is
  // written only when both halves were read.
  if (!ReadU32LE(b, off, &low) || !ReadU32LE(b, off + 4, &high)) return false;
  *v = std::bit_cast<double>((static_cast<uint64_t>(high) << 32) | low);
  return true;
}

[[nodiscard]] inline bool WriteU16LE(TMutableBytes b, size_t off, uint16_t v) {
  // Both bytes are checked before the first store, so a refused write never leaves half a field
  // behind.
  if (!InBounds(b.size(), off, 2)) return false;
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
  return true;
}
[[nodiscard]] inline bool WriteU32LE(TMutableBytes b, size_t off, uint32_t v) {
  if (!InBounds(b.size(), off, 4)) return false;
  // Byte i takes bits 8 * i and up: 11223344h is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
  return true;
}
[[nodiscard]] inline bool WriteU32BE(TMutableBytes b, size_t off, uint32_t v) {
  if (!InBounds(b.size(), off, 4)) return false;
  // The shifts run 24, 16, 8, 0, so 11223344h is stored as 11 22 33 44.
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  return true;
}
[[nodiscard]] inline bool WriteU16BE(TMutableBytes b, size_t off, uint16_t v) {
  if (!InBounds(b.size(), off, 2)) return false;
  b[off] = static_cast<uint8_t>(v >> 8);
  b[off + 1] = static_cast<uint8_t>(v);
  return true;
}
