// Fields at fixed offsets of a table's head (TTableHandle::Head) and of the
// header a writer builds (kHeadSize bytes as well).
//
// These reads and writes are not checked at run time, and need not be: a head
// always holds at least kHeadSize bytes (TblOpen reads that many, zero past the
// end of the file; a writer builds a header of that size), and each offset is
// checked against kHeadSize when the code is compiled. A field whose offset
// comes from the file is read with the checked helpers of engine/bytes.h.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "engine/bytes.h"
#include "engine/tbl.h"

template <size_t Off, size_t Size>
constexpr void StaticHeadCheck() {
  static_assert(Off + Size <= size_t{kHeadSize}, "field past the fixed head");
}

template <size_t Off>
uint8_t HeadU8(TBytes head) {
  StaticHeadCheck<Off, 1>();
  assert(head.size() >= size_t{kHeadSize});
  return head[Off];
}

template <size_t Off>
uint16_t HeadU16LE(TBytes head) {
  StaticHeadCheck<Off, 2>();
  assert(head.size() >= size_t{kHeadSize});
  return static_cast<uint16_t>(head[Off] | (head[Off + 1] << 8));
}

template <size_t Off>
uint32_t HeadU32LE(TBytes head) {
  StaticHeadCheck<Off, 4>();
  assert(head.size() >= size_t{kHeadSize});
  return static_cast<uint32_t>(head[Off]) | (static_cast<uint32_t>(head[Off + 1]) << 8) |
         (static_cast<uint32_t>(head[Off + 2]) << 16) |
         (static_cast<uint32_t>(head[Off + 3]) << 24);
}

template <size_t Off>
void HeadPutU8(TMutableBytes head, uint8_t v) {
  StaticHeadCheck<Off, 1>();
  assert(head.size() >= size_t{kHeadSize});
  head[Off] = v;
}

template <size_t Off>
void HeadPutU16LE(TMutableBytes head, uint16_t v) {
  StaticHeadCheck<Off, 2>();
  assert(head.size() >= size_t{kHeadSize});
  head[Off] = static_cast<uint8_t>(v);
  head[Off + 1] = static_cast<uint8_t>(v >> 8);
}

template <size_t Off>
void HeadPutU32LE(TMutableBytes head, uint32_t v) {
  StaticHeadCheck<Off, 4>();
  assert(head.size() >= size_t{kHeadSize});
  for (size_t i = 0; i < 4; ++i) head[Off + i] = static_cast<uint8_t>(v >> (8 * i));
}
