// Folding of Windows-1250 text for the lookup without diacritics, punctuation and
// spaces: capitals become lower case; every letter with a diacritic that the code page
// holds becomes its base letter (ă â → a, î → i, ş → s, ţ → t, ł → l, đ → d, ...);
// letters without one (ß, µ) and digits stay as they are; every other byte (spaces,
// punctuation, symbols, control bytes, the zero byte) is left out. So "etw. stottern"
// folds to "etwstottern", "TÜV-Plakette" to "tuvplakette", "1,3-Diazin" to "13diazin",
// and what people type without the punctuation folds alike. Romanian ș and ț with the
// comma below reach the tables as the cedilla bytes, so both forms fold alike. The one
// fold for the folded side index (dictionary/fold_index.h) and for the typed text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The folded byte, or 0 for a byte the fold leaves out.
uint8_t FoldByte(uint8_t byte);
// The folded form of bytes (shorter than bytes when it holds a byte left out).
std::string FoldText(std::string_view bytes);
// Whether the folded form of stored, taken up to its first zero byte, begins with
// foldedKey (a text already folded).
bool FoldedBeginsWith(std::string_view stored, std::string_view foldedKey);
