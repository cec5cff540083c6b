// The builder's arena: texts appended one after the other, each as its length
// (7 bits a byte, low bits first, top bit = more) then its bytes, named by the
// offset of its length.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

inline void AppendSized(std::string& arena, std::string_view bytes) {
  uint64_t n = bytes.size();
  do {
    uint8_t b = n & 0x7F;
    n >>= 7;
    arena.push_back(static_cast<char>(n ? b | 0x80 : b));
  } while (n);
  arena.append(bytes);
}

// The text stored at offset at (empty or cut short where the arena ends).
inline std::string_view ArenaText(const std::string& arena, uint32_t at) {
  if (at < arena.size() && static_cast<uint8_t>(arena[at]) < 0x80)  // the usual one-byte length
    return std::string_view(arena).substr(at + 1, static_cast<uint8_t>(arena[at]));
  uint64_t n = 0;
  size_t i = at;
  for (int shift = 0; i < arena.size() && shift < 64; shift += 7) {
    uint8_t b = static_cast<uint8_t>(arena[i++]);
    n |= uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) break;
  }
  return std::string_view(arena).substr(std::min(i, arena.size()), n);
}
