// UTF-8 to an 8-bit code page without question marks: a character the code page
// lacks is written as its closest letters (ê -> e, œ -> oe, ß -> ss, ə -> e,
// ж -> zh), or left out when it has none. What a headword may keep is narrower
// than what a text may: phonetic symbols (IPA), letters of other scripts (Greek,
// Cyrillic...) and their modifiers are left out of a headword, so that it holds
// only what a user can type as the word; a text gets them as Latin letters.
// Combining marks are always left out (their base letter stays). A character
// the code page has is always kept as it is.
#pragma once

#include <string>
#include <string_view>

#include "base/codepage/codepage.h"  // AppendUtf8

enum class TClosestFor {
  Headword,  // IPA and other scripts left out
  Text,      // IPA, Greek and Cyrillic as Latin letters
};

// The closest letters of one character the code page may lack, as UTF-8 text in
// ASCII; empty when it is left out for that use. A character with no rule of its
// own (an ASCII one included) returns itself as UTF-8.
std::string ClosestLetters(char32_t cp, TClosestFor use);

// utf8 converted to codePage (Romanian s and t with comma below become the cedilla
// letters, as Utf8ToCodePage does). *replaced, when given, counts the characters
// that were written as their closest letters or left out; a malformed UTF-8 byte
// counts and is left out. False (and out empty) only when the code page is unknown.
bool Utf8ToCodePageClosest(std::string_view utf8, const std::string& codePage, TClosestFor use,
                           std::string& out, int* replaced = nullptr);
