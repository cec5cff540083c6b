// Text rules of the dictionary builder: trimming, Windows-1250 conversion
// (through platform/codepage) and lower case in Windows-1250.
#pragma once

#include <string>
#include <string_view>

constexpr const char* kDictCodePage = "windows-1250";

// Leading and trailing blanks (space and control characters) removed; inner
// runs of blanks become one space.
std::string SquashBlanks(std::string_view text);

// UTF-8 to Windows-1250 (comma-below s and t become the cedilla letters).
// On return *lacking names the first character Windows-1250 lacks ("U+0259 'ə'"),
// or is empty when every character converted; such a character is stored as '?'.
std::string ToDictText(std::string_view utf8, std::string* lacking);

// Windows-1250 text in lower case (ASCII and the accented letters of the code page).
std::string LowerDictText(std::string_view text);
