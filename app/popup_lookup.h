// The word popup's lookup, apart from any widget: which texts count as a word, and the
// entry a word finds in the two dictionary tables. It searches the window's own tables
// (a side index serves one open table only) and puts each back on the record it stood
// on, so a lookup from another program leaves the window's list where it was.
#pragma once

#include <QString>
#include <optional>

#include "dataset/alp_table.h"

class TWordFormLookup;

// What the popup shows for a word. article: the whole article where the table has an
// article column (empty for tables with headword and short translation only, and when
// the article's memo file is missing or damaged).
struct TPopupEntry {
  QString headword;
  QString translation;
  QString article;
  bool roEn = true;  // found among the Romanian headwords (re.dat), else the English (er.dat)
};

// The longest text the search box takes; a longer one is not looked up.
inline constexpr int kLookupWordMaxLength = 59;

// The word a text stands for: trimmed of spaces and the punctuation around it, in lower
// case as the search box holds it. Empty when the text is not a word: empty, longer than
// the search box takes, on several lines, a URL or a path.
QString LookupWordOf(const QString& text);

// Whether text holds a letter of the Romanian alphabet that English lacks (ă â î ș ț and
// their cedilla forms).
bool HasRomanianLetters(const QString& text);

class TPopupLookup {
 public:
  // roEn: the RO->EN table (headword "ROMANA"), enRo: the EN->RO table (headword
  // "ENGLEZA"); either may be closed. Both outlive this object.
  TPopupLookup(TALPTable& roEn, TALPTable& enRo) : FRoEn(roEn), FEnRo(enRo) {}

  // The entry of word (as LookupWordOf gives it) by the window's lookup rule, held to
  // whole words: the found headword must equal the word, or its form without diacritics.
  // The Romanian headwords come first when the word has Romanian letters or is one of
  // them exactly; else the English ones; then the rest of the rule in both, the word-form
  // step last. Nothing when no step finds the word; a table error counts as not found.
  std::optional<TPopupEntry> Find(const QString& word);

  // The word-form lookups of the two tables (either may be null: no word-form step
  // there); they outlive their use here or are replaced before they go.
  void SetWordForms(TWordFormLookup* roEn, TWordFormLookup* enRo) {
    FRoForms = roEn;
    FEnForms = enRo;
  }

 private:
  std::optional<TPopupEntry> FindIn(TALPTable& table, bool roEn, const QString& word, int step);

  TALPTable& FRoEn;
  TALPTable& FEnRo;
  TWordFormLookup* FRoForms = nullptr;
  TWordFormLookup* FEnForms = nullptr;
};
