// Dictionary sources of the builder. The format is told by the file name and
// checked against the content; a mismatch is an error, never "no entries":
//   NAME.index         dictd (.dict or .dict.dz beside it)
//   NAME.ifo           StarDict 2.4.2 / 3.0.0 (.idx[.gz], .dict[.dz], .syn)
//   NAME.dsl[.dz]      DSL (UTF-16 with byte-order mark, or UTF-8)
//   NAME.xdxf          XDXF
//   anything else      TSV (UTF-8, "headword TAB translation" a line)
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Receives the entries of a source: a headword and its translations, UTF-8,
// blanks squashed, markup removed.
class TEntrySink {
 public:
  virtual ~TEntrySink() = default;
  virtual void Entry(std::string_view headword, const std::vector<std::string>& translations) = 0;
  // About how many bytes of text the source about to be read holds (a hint for reserving).
  virtual void Expect(int64_t /*bytes*/) {}
};

// Reasons things were left out or changed, each with a count and a few examples;
// with a listing, every one of them is also written there as "reason TAB example".
class TSkipLog {
 public:
  void Add(const std::string& reason, const std::string& example);
  // listing: an open file the caller owns, or null for none.
  void SetListing(std::FILE* listing) { listing_ = listing; }
  int64_t Total() const;
  struct TReason {
    int64_t Count = 0;
    std::vector<std::string> Examples;
  };
  const std::map<std::string, TReason>& Reasons() const { return reasons_; }

 private:
  std::map<std::string, TReason> reasons_;
  std::FILE* listing_ = nullptr;
};

enum class TSourceKind { Dictd, Tsv, StarDict, Dsl, Xdxf };

// The kind a file name says.
TSourceKind SourceKindOf(const std::string& path);

// Feeds the entries of the source at path to sink. *entries counts the source
// entries given. False with *error set when the source cannot be read or
// parsed, or is not what its name says; entries it cannot use are logged.
bool ReadDictSource(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
                    std::string* error);

// One source entry (dictd body), text in UTF-8 with blanks squashed.
struct TDictEntry {
  std::string Headword;
  std::string FirstLineRest;  // what follows the headword on its line (pronunciation...)
  std::vector<std::string> Translations;
};

// A dictd body named indexWord in the .index: headword line (the headword as
// DictdHeadword finds it, then pronunciation, part of speech...), then the
// translations one per line, numbered ("1. a abandona") or not; the numbering
// is left out of the translations.
TDictEntry ParseDictdBody(std::string_view indexWord, const std::string& body);

// Per-format readers (mkdict_stardict.cpp, mkdict_dsl.cpp, mkdict_xdxf.cpp).
bool ReadStarDict(const std::string& ifoPath, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
                  std::string* error);
bool ReadDsl(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
             std::string* error);
bool ReadXdxf(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
              std::string* error);

// Whole file through zlib, which reads gzip (and so dictzip) as well as plain
// files. False when the file cannot be opened or its compressed data is damaged.
bool ReadMaybeCompressed(const std::string& path, std::string* out);

std::string BaseNameOf(const std::string& path);
