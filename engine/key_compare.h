// The one byte comparison of keys: the side index walk and the prefix search
// both order keys by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Compares length bytes of key and stored as unsigned bytes, the first byte that
// differs deciding: -1, 0 or 1 (0 also when length is 0).
inline int CompareKeyBytes(const uint8_t* key, const uint8_t* stored, size_t length) {
  if (length == 0) return 0;
  const int c = std::memcmp(key, stored, length);
  return (c > 0) - (c < 0);
}
