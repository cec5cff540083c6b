// StarDict dictionaries (NAME.ifo with .idx[.gz], .dict[.dz], .syn beside it):
// the reader and its parts, open to tests and fuzzing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/source_io.h"

// Feeds the entries of the StarDict dictionary described by ifoPath to sink.
// False with *error set when it cannot be read or is damaged.
bool ReadStarDict(const std::string& ifoPath, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
                  std::string* error);

struct TStarDictInfo {
  std::string Version, SameTypeSequence, BookName;
  uint64_t WordCount = 0, IdxFileSize = 0, SynWordCount = 0;
  int OffsetBits = 32;
};
// 16 bytes an entry: a dictionary of millions of words keeps them all while it is read.
struct TStarDictWord {
  uint64_t Offset = 0;
  uint32_t Size = 0;    // the format's sizes are 32-bit
  uint32_t WordAt = 0;  // where the headword starts in the .idx bytes (a zero byte ends it)
  // The headword, within idx (the bytes the entry was parsed from).
  std::string_view WordIn(std::string_view idx) const;
};
struct TStarDictSynonym {
  std::string_view Word;  // into the .syn bytes
  uint32_t Index = 0;     // entry of the .idx
};

bool ParseStarDictIfo(std::string_view text, TStarDictInfo* info, std::string* error);
// Every entry of the .idx; false (error set) when it is damaged, holds another number
// of entries than wordcount, or passes 4 GiB.
bool ParseStarDictIdx(std::string_view idx, const TStarDictInfo& info,
                      std::vector<TStarDictWord>* words, std::string* error);
// Appends the synonyms; false (error set) when damaged or one points past wordCount.
bool ParseStarDictSyn(std::string_view syn, uint64_t wordCount, std::vector<TStarDictSynonym>* out,
                      std::string* error);
// Appends the translation parts of one article (sameTypes: the .ifo's
// sametypesequence, or empty when each part has its type byte). Parts of
// types that are not text are listed in skippedTypes. False when a part's
// size runs past the article. With article, also the whole article in the
// stored form (rich_text.h), or empty when nothing in it is formatted.
bool StarDictArticleParts(std::string_view data, const std::string& sameTypes,
                          std::vector<std::string>* parts, std::vector<char>* skippedTypes,
                          std::string* article = nullptr);
