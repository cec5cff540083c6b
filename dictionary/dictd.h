// dictd dictionaries: NAME.index ("headword TAB offset TAB length", numbers in
// base64 digits) with NAME.dict or NAME.dict.dz beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/source_io.h"

// Feeds the entries of the dictd dictionary whose index is at indexPath to sink.
// False with *error set when it cannot be read or is not a dictd index.
bool ReadDictd(const std::string& indexPath, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
               std::string* error);

// One source entry (dictd body), text in UTF-8 with blanks squashed.
struct TDictEntry {
  std::string Headword;
  std::vector<std::string> Translations;
};

// A dictd body: headword line (pronunciation between slashes dropped), then
// translations one per line, numbered ("1. a abandona") or not.
TDictEntry ParseDictdBody(const std::string& body);
