// The single-byte code pages the engine uses most, built in: windows-1250 (Romanian
// text), windows-1251 and CP866 (dBASE and Clarion text), so that converting them loads
// no iconv module. Each reads bytes 00h to 7Fh as ASCII; each byte from 80h up stands for
// the character its table gives, U+FFFD for a byte the code page does not define. The
// tables are those of the platform's iconv, byte for byte and in both directions (a
// character iconv writes as a byte of the page is the one that byte reads as).
#pragma once

#include <cstdint>
#include <string>

struct TBuiltInPage {
  const char* const* Names;  // the names it is known by, in any case; ends with null
  const char16_t* Upper;     // the characters of bytes 80h to FFh
};

// The built-in page called name (case does not matter), or null for any other.
const TBuiltInPage* FindBuiltInPage(const std::string& name);

// The character byte reads as; U+FFFD for an undefined byte.
inline char16_t BuiltInCharacter(const TBuiltInPage& page, uint8_t byte) {
  return byte < 0x80 ? char16_t{byte} : page.Upper[byte - 0x80];
}

// The byte of page that reads as cp, into *byte; false when the page has none.
bool BuiltInByte(const TBuiltInPage& page, char32_t cp, uint8_t* byte);
