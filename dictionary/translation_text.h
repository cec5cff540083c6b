// The rules that make a dictionary's short translations and the headwords of a
// turned-around direction out of article and translation text (UTF-8 or
// Windows-1250 alike, unless said otherwise).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Texts of a short translation are joined with this.
inline constexpr const char* kTranslationJoin = "; ";
// Between the source headword and its short translation in a turned-around line.
inline constexpr const char* kInvertedDash = " \u2014 ";
// Texts longer than this (1 MiB) are left out of translations and headwords.
inline constexpr size_t kMaxTranslation = size_t{1} << 20;

// text cut to at most width bytes, at a blank where one lies in the second
// half, else at width (for utf8 text never inside a character); "; " or
// blanks left at the end of the cut are dropped. Shorter text is returned whole.
std::string_view CutAtBlank(std::string_view text, size_t width, bool utf8);

// The line of a turned-around direction's article for one source entry.
std::string InvertedLine(std::string_view headword, std::string_view shortText);

// The short translation (UTF-8) of texts joined with "; " (the lines of an
// article, or translations): cut to width characters at a blank (CutAtBlank).
// An article in the stored form (rich_text.h) gives its plain text's short translation.
std::string ShortOfLines(const std::vector<std::string>& texts, size_t width);
std::string ShortOfArticle(std::string_view article, size_t width);
// As ShortOfArticle, into *out (its room kept from one call to the next).
void ShortOfArticleInto(std::string_view article, size_t width, std::string* out);

// The terms a translation is made of, as the inversion takes them for headwords:
// the pieces between ";" and "," outside brackets, without a leading numbering
// ("1. ", "2) "), blanks trimmed, empty pieces left out. "casă, locuință (veche)"
// gives "casă" and "locuință (veche)".
// A bracket without a match in the text does not hold a cut back: "carte (de
// debit, de credit" gives "carte (de debit" and "de credit".
std::vector<std::string_view> TranslationTerms(std::string_view text);

// The translations of one entry with every bracket that one of them opens and
// a later one closes joined into one text, ", " between and the numbering of
// the later ones left out: "2. cartelă (telefonică", "3. de metrou", "4. de
// acces)" give "2. cartelă (telefonică, de metrou, de acces)". A bracket that
// none of the 32 translations after it closes joins nothing. Returns
// translations itself when nothing is joined, else *joined.
const std::vector<std::string>& JoinedAtBrackets(const std::vector<std::string>& translations,
                                                 std::vector<std::string>* joined);

// *text with every bracket ( ), [ ], { } matched: a close without its open is
// left out; an open without its close is closed at the end ("carte (de debit"
// gives "carte (de debit)"), or left out when nothing follows it or it lies
// inside another pair. Text whose brackets all match is left as it is.
void BalanceBrackets(std::string* text);

// Leading and trailing notes in parentheses or brackets of a translation:
// "(pentru tipărire) orizontal" gives "orizontal" and the note "(pentru tipărire)".
// A text that is nothing but notes is kept whole (note empty).
struct TNoteSplit {
  std::string_view Rest;
  std::string Note;  // the notes joined by a space, or empty
};
TNoteSplit SplitNotes(std::string_view text);
