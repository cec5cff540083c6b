// Text conversion between 8-bit code pages and UTF-8, through iconv.
// Code page names are those iconv knows ("windows-1250", "CP1251", "UTF-8", ...).
// The "system ANSI code page" is a process-wide setting, "windows-1250" by default.
#pragma once

#include <string>
#include <string_view>

constexpr const char* kWindows1250 = "windows-1250";
constexpr const char* kDefaultAnsiCodePage = kWindows1250;

// True when iconv can convert between codePage and UTF-8.
bool IsKnownCodePage(const std::string& codePage);

// Bytes in codePage to UTF-8. A byte the code page does not define becomes U+FFFD.
// False (and out empty) only when the code page is unknown.
bool CodePageToUtf8(std::string_view bytes, const std::string& codePage, std::string& out);

// UTF-8 to bytes in codePage. Romanian s and t with comma below (U+0218..U+021B)
// become the cedilla letters (U+015E, U+015F, U+0162, U+0163) first, so that
// windows-1250 gets its bytes AA BA DE FE. A character the code page lacks, or a
// malformed UTF-8 sequence, becomes '?'. False (and out empty) only when the code
// page is unknown.
bool Utf8ToCodePage(std::string_view utf8, const std::string& codePage, std::string& out);

// Convenience forms that answer the text; an unknown code page gives an empty text.
std::string ToUtf8(std::string_view bytes, const std::string& codePage);
std::string FromUtf8(std::string_view utf8, const std::string& codePage);

// The system ANSI code page setting. Setting an unknown name is refused (false).
const std::string& SystemAnsiCodePage();
bool SetSystemAnsiCodePage(const std::string& codePage);

// Conversions in the system ANSI code page.
std::string AnsiToUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view utf8);
