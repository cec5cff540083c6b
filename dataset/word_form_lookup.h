// TWordFormLookup: the third lookup step (word forms) and the spelling suggestions of one
// open dictionary table. Candidates are tried with TALPTable::PeekRecords on the table and
// on its folded side index, so the dataset never moves while they are tried. Keys and
// headwords are in the table's code page; the spelling dictionary is asked in UTF-8.
//
// The word-form step: the spellings of the whole key that the spelling dictionary knows
// (the key itself; for Romanian also the key with a, i, s, t read as ă â, î, ș, ț, so a
// word typed without diacritics is known; cedilla ş ţ read as the comma forms ș ț that
// the Romanian dictionary holds), then their stems in the dictionary's order. The answer
// is the first stem that is a headword as it stands, else the first whose folded form
// is a headword's folded form, else, for Romanian, the first verb headword "a STEM...",
// "a se ...", "a (se) ...", "a-şi ..." whose verb has the stem among its own stems.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/spell/word_forms.h"

class TALPTable;

// At most this many spellings of one key are asked of the spelling dictionary.
constexpr size_t kMostSpellings = 128;

class TWordFormLookup {
 public:
  // table: the dictionary table, used while it is open (a closed one finds nothing).
  TWordFormLookup(TALPTable& table, TFormsLanguage language, std::string codePage = "windows-1250");
  ~TWordFormLookup();
  TWordFormLookup(const TWordFormLookup&) = delete;
  TWordFormLookup& operator=(const TWordFormLookup&) = delete;

  // The spelling dictionary asked (not owned); null: no word forms, no spelling suggestions.
  void SetForms(TWordForms* forms) { FForms = forms; }
  TWordForms* Forms() const { return FForms; }
  TFormsLanguage Language() const { return FLanguage; }

  // The headword (as stored) that the word form key leads to; empty when none does.
  std::string HeadwordOf(const std::string& key);
  // Up to most headwords close to key, each once: the spelling dictionary's suggestions
  // for key that are headwords (or whose stems are), then headwords whose folded form is
  // within a small edit distance of the folded key, nearest first.
  std::vector<std::string> Suggest(const std::string& key, size_t most = 5);
  // The same with the spelling dictionary's suggestions given (asked elsewhere of
  // SpellingText(key): they take up to a second).
  std::vector<std::string> SuggestFrom(const std::string& key,
                                       const std::vector<std::string>& spellingSuggestions,
                                       size_t most = 5);
  // key as the spelling dictionary is asked about it (UTF-8, Romanian comma forms).
  std::string SpellingText(const std::string& key) const { return ToUtf8Text(key); }

  // The spellings of a UTF-8 word the dictionary is asked about (see above), known or not.
  static std::vector<std::string> SpellingsToTry(const std::string& utf8, TFormsLanguage language);

 private:
  TALPTable* Table();
  std::string FirstBeginningWith(TALPTable* table, const std::string& key);
  std::string ExactHeadword(const std::string& word);
  std::string FoldedHeadword(const std::string& word);
  std::string VerbHeadword(const std::string& stemUtf8);
  std::string HeadwordOfStems(const std::vector<std::string>& stemsUtf8);
  std::vector<std::string> KnownSpellings(const std::string& key);
  void AddNearHeadwords(const std::string& key, size_t most, std::vector<std::string>& out);
  std::string ToUtf8Text(const std::string& bytes) const;
  std::string FromUtf8Text(const std::string& utf8) const;

  TALPTable& FTable;
  std::string FCodePage;
  TFormsLanguage FLanguage;
  TWordForms* FForms = nullptr;
};

// Damerau-Levenshtein distance (adjacent transpositions count one) of two byte strings,
// or limit + 1 when it is above limit.
size_t EditDistance(const std::string& a, const std::string& b, size_t limit);
