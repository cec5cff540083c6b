// Dictionary sources of the builder: dictd dictionaries (.index with .dict or
// .dict.dz beside it) and TSV files (UTF-8, "headword TAB translation").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One source entry, text in UTF-8 with blanks squashed.
struct TDictEntry {
  std::string Headword;
  std::vector<std::string> Translations;
};

// Reasons things were left out, each with a count and a few examples.
class TSkipLog {
 public:
  void Add(const std::string& reason, const std::string& example);
  int64_t Total() const;
  struct TReason {
    int64_t Count = 0;
    std::vector<std::string> Examples;
  };
  const std::map<std::string, TReason>& Reasons() const { return reasons_; }

 private:
  std::map<std::string, TReason> reasons_;
};

// Appends the entries of the source at path (a path ending in ".index" is a
// dictd dictionary, anything else TSV). False with *error set when the source
// cannot be read; entries it cannot use are logged and left out.
bool ReadDictSource(const std::string& path, std::vector<TDictEntry>* entries, TSkipLog* skips,
                    std::string* error);

// A dictd body: headword line (pronunciation between slashes dropped), then
// translations one per line, numbered ("1. a abandona") or not.
TDictEntry ParseDictdBody(const std::string& body);
