// Folding of Windows-1250 text for the lookup without diacritics: every byte
// maps to one byte, so a folded text is as long as the text it came from.
// Capitals become lower case; every letter with a diacritic that the code page
// holds becomes its base letter (ă â → a, î → i, ş → s, ţ → t, ł → l, đ → d, ...).
// ß and every byte that is not a letter stay as they are. Romanian ș and ț with
// the comma below reach the tables as the cedilla bytes, so both forms fold alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

uint8_t FoldByte(uint8_t byte);
std::string FoldText(std::string_view bytes);
// Whether the folded form of stored, taken up to its first zero byte, begins with
// foldedKey (a text already folded).
bool FoldedBeginsWith(std::string_view stored, std::string_view foldedKey);
