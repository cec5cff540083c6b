// dictd dictionaries: NAME.index ("headword TAB offset TAB length", numbers in
// base64 digits) with NAME.dict or NAME.dict.dz beside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/source_io.h"

// Feeds the entries of the dictd dictionary whose index is at indexPath to sink.
// False with *error set when it cannot be read or is not a dictd index.
bool ReadDictd(const std::string& indexPath, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
               std::string* error);

// A dictd number: base64 digits, most significant first, at most 8. False on a
// foreign digit or an empty text.
bool DecodeDictdNumber(const std::string& text, uint64_t* value);

// One source entry (dictd body), text in UTF-8 with blanks squashed.
struct TDictEntry {
  std::string Headword;
  std::string FirstLineRest;  // what follows the headword on its line (pronunciation...)
  std::vector<std::string> Translations;
  std::string Article;  // every line but a first one of nothing but the headword, "\n" between
};

// A dictd body named indexWord in the .index: headword line (the headword as
// DictdHeadword finds it, then pronunciation, part of speech...), then the
// translations one per line, numbered ("1. a abandona") or not; the numbering
// stays, in the translations and in the article.
TDictEntry ParseDictdBody(std::string_view indexWord, const std::string& body);
