// Text rules of the dictionary builder: trimming, Windows-1250 conversion
// (through base/codepage) and lower case in Windows-1250.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/codepage/codepage.h"

constexpr const char* kDictCodePage = kWindows1250;

// Leading and trailing blanks (space and control characters) removed; inner
// runs of blanks become one space.
std::string SquashBlanks(std::string_view text);

// UTF-8 to Windows-1250 (comma-below s and t become the cedilla letters).
// On return *lacking names the first character Windows-1250 lacks ("U+0259 'ə'"),
// or is empty when every character converted; such a character is stored as '?'.
std::string ToDictText(std::string_view utf8, std::string* lacking);

// One Windows-1250 byte in lower case.
uint8_t LowerDictByte(uint8_t c);

// Compares two Windows-1250 texts byte by byte in lower case (<0, 0, >0).
int CompareLowerDictText(std::string_view a, std::string_view b);

// Windows-1250 text in lower case (ASCII and the accented letters of the code page).
std::string LowerDictText(std::string_view text);
