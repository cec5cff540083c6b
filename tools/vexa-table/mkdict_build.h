// One direction of the dictionary: headwords in Windows-1250 lower case, each
// with its translations; packed into records of (headword, "t1; t2; ...") in
// ascending byte order of the headword and written as a Paradox table with its
// primary index. What does not fit one record goes into further records with
// the same headword; a headword longer than its field is logged and left out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/pdx_writer.h"
#include "tools/vexa-table/mkdict_source.h"

struct TDirectionLayout {
  std::string TableFile;  // "er.dat"
  std::string IndexFile;  // "er.dx"
  TPdxField Key;          // headword column
  TPdxField Text;         // translations column
};
TDirectionLayout EnglishRomanianLayout();  // er.dat: ENGLEZA alpha 31, ROMANA alpha 70
TDirectionLayout RomanianEnglishLayout();  // re.dat: ROMANA alpha 32, ENGLEZA alpha 75

struct TDirectionStats {
  int64_t Entries = 0;     // source entries (or inverted pairs) that added to a headword
  int64_t Headwords = 0;   // distinct headwords written
  int64_t Records = 0;     // records written
  int64_t Merged = 0;      // entries that joined a headword already present
  int64_t Overflow = 0;    // records beyond the first of their headword
  int64_t SplitTexts = 0;  // single translations longer than the field, cut at blanks
};

// Records of one headword: translations joined with "; ", none longer than width.
std::vector<std::string> PackTranslations(const std::vector<std::string>& texts, size_t width,
                                          int64_t* splitTexts);

class TDirectionBuilder {
 public:
  explicit TDirectionBuilder(TDirectionLayout layout) : layout_(std::move(layout)) {}

  // headword and translations in UTF-8; problems are logged in skips.
  void Add(const std::string& headword, const std::vector<std::string>& translations,
           TSkipLog* skips);
  // Writes the table, its index and its folded side index (re-fold.dat/re-fold.dx)
  // into dir; answers the writer's result code.
  TResult Write(const std::string& dir);

  const TDirectionLayout& Layout() const { return layout_; }
  const TDirectionStats& Stats() const { return stats_; }

 private:
  TResult WriteFolded(const std::string& dir) const;

  TDirectionLayout layout_;
  struct THeadword {
    std::vector<std::string> Texts;        // translations in the order first met
    std::unordered_set<std::string> Seen;  // their lower-case forms
  };
  std::map<std::string, THeadword> words_;  // key: stored headword bytes
  TDirectionStats stats_;
};
