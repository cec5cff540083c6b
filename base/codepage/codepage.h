// Text conversion between 8-bit code pages and UTF-8, through iconv; windows-1250,
// windows-1251 and CP866 are built in (base/codepage/builtin_pages.h) and give the same.
// Code page names are those iconv knows ("windows-1250", "CP1251", "UTF-8", ...).
// The "system ANSI code page" is a process-wide setting, "windows-1250" by default.
#pragma once

#include <array>
#include <cstdint>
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

// The offset of the first byte of text that is not part of well-formed UTF-8
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF), or
// std::string_view::npos when all of it is well-formed.
size_t FirstInvalidUtf8(std::string_view text);

// The code point at text[i] (i < text.size()) and the bytes it takes, by the rules
// FirstInvalidUtf8 checks; false for a malformed sequence (then *length is 1).
bool DecodeUtf8At(std::string_view text, size_t i, char32_t* cp, size_t* length);

// Appends the UTF-8 form of code point cp (a valid scalar value) to out.
void AppendUtf8(std::string& out, char32_t cp);

// Convenience forms that return the text; an unknown code page gives an empty text.
std::string ToUtf8(std::string_view bytes, const std::string& codePage);
std::string FromUtf8(std::string_view utf8, const std::string& codePage);

// The system ANSI code page setting. Setting an unknown name is refused (false).
const std::string& SystemAnsiCodePage();
bool SetSystemAnsiCodePage(const std::string& codePage);

// Conversions in the system ANSI code page.
std::string AnsiToUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view utf8);

// A single-byte code page read into UTF-8 by a 256-entry table: one look-up and
// one append per byte, the same text CodePageToUtf8 gives. Load builds the table
// through iconv once; it refuses (false) an unknown code page and one whose bytes
// do not each stand alone (multi-byte or stateful code pages), for which the
// caller goes through CodePageToUtf8.
class TCodePageTable {
 public:
  bool Load(const std::string& codePage);
  bool Loaded() const { return loaded_; }
  // Appends the UTF-8 of bytes to out; needs Loaded().
  void AppendUtf8(std::string_view bytes, std::string& out) const;

 private:
  struct TSequence {
    char Bytes[4];
    uint8_t Size;
  };
  std::array<TSequence, 256> table_{};
  bool loaded_ = false;
  bool asciiSame_ = false;  // bytes 00h to 7Fh read as the same bytes in UTF-8
};
