// The two directions of a dictionary, built from a stream of source entries.
//
// Every text is converted to Windows-1250 once and kept in one arena; a
// direction is an array of (headword, translation) pairs of offsets into it.
// An entry of a source gives its direction one pair per translation and the
// other direction (the inversion) a pair with the translation as headword.
// Writing sorts a direction's pairs by lower-case headword (stable, so the
// order of the sources is kept), joins the translations of one headword with
// "; " (a translation met again, in any case, kept once in its first form)
// and packs them into records of (headword, text) in ascending byte order;
// what does not fit one record goes into further records with the same
// headword. The headword column is as wide as the longest headword of the
// direction (at most kMaxHeadwordBytes, the widest alpha column); a longer
// headword is logged and left out. Characters Windows-1250 lacks are stored
// as their closest letters (base/codepage/closest_letters.h), never '?'.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/codepage/closest_letters.h"
#include "dictionary/source_io.h"
#include "engine/pdx_writer.h"

// The widest headword a direction can hold: the widest Paradox alpha column.
constexpr size_t kMaxHeadwordBytes = 255;

struct TDirectionLayout {
  std::string TableFile;      // "er.dat"
  std::string IndexFile;      // "er.dx"
  std::string FoldTableFile;  // "er-fold.dat": folded side index, table part
  std::string FoldIndexFile;  // "er-fold.dx"
  TPdxField Key;              // headword column (its width set by Plan)
  TPdxField Text;             // translations column
};
TDirectionLayout EnglishRomanianLayout();  // er.dat: ENGLEZA alpha, ROMANA alpha 70
TDirectionLayout RomanianEnglishLayout();  // re.dat: ROMANA alpha, ENGLEZA alpha 75

// Records a direction can hold: 32,767 data blocks (16-bit block numbers).
int64_t MaxRecords(const TDirectionLayout& layout);

struct TDirectionStats {
  int64_t Entries = 0;     // source entries (or inverted pairs) that added to a headword
  int64_t Headwords = 0;   // distinct headwords written
  int64_t Records = 0;     // records written
  int64_t Merged = 0;      // entries that joined a headword already present
  int64_t Overflow = 0;    // records beyond the first of their headword
  int64_t SplitTexts = 0;  // single translations longer than the field, cut at blanks
};

// Records of one headword: translations joined with "; ", none longer than width.
std::vector<std::string> PackTranslations(const std::vector<std::string_view>& texts, size_t width,
                                          int64_t* splitTexts);

// The terms a translation is made of, as the inversion takes them for headwords:
// the pieces between ";" and "," outside brackets, without a leading numbering
// ("1. ", "2) "), blanks trimmed, empty pieces left out. "casă, locuință (veche)"
// gives "casă" and "locuință (veche)".
std::vector<std::string_view> TranslationTerms(std::string_view text);

// Leading and trailing notes in parentheses or brackets of a translation:
// "(pentru tipărire) orizontal" gives "orizontal" and the note "(pentru tipărire)".
// A text that is nothing but notes is kept whole (note empty).
struct TNoteSplit {
  std::string_view Rest;
  std::string Note;  // the notes joined by a space, or empty
};
TNoteSplit SplitNotes(std::string_view text);

// One direction: pairs of offsets into the builder's arena.
class TDictDirection {
 public:
  TDictDirection(TDirectionLayout layout, const std::string* arena)
      : layout_(std::move(layout)), arena_(arena) {}
  // Key and Text are offsets of texts in the arena; Prefix holds four bytes
  // of the lower-case key, high byte first, for quick sorting (the first
  // four until Plan, then those that told the key apart from its neighbours).
  // Twelve bytes a pair: with the arena, a build holds about twice its source.
  struct TPair {
    uint32_t Prefix, Key, Text;
  };
  // Throws TBuildRefused when the direction would pass 8 pairs per record it can hold.
  void Add(TPair pair);
  void Reserve(size_t pairs) { pairs_.reserve(pairs_.size() + pairs); }
  void CountEntry() { ++stats_.Entries; }

  // Sorts the pairs, makes the headword column as wide as the longest headword
  // and counts the data blocks the table needs; answers false (error set) when
  // that is more than the format can hold.
  bool Plan(std::string* error);
  // Writes the table and its index at the paths given (both stamped with stamp).
  TResult Write(const std::string& dataPath, const std::string& indexPath, uint32_t stamp,
                bool keepHeadwords);
  // After Write with keepHeadwords: the stored headword of every record in table order.
  const std::vector<std::string_view>& Headwords() const { return headwords_; }
  void Release();  // frees the pairs and the headwords

  const TDirectionLayout& Layout() const { return layout_; }
  const TDirectionStats& Stats() const { return stats_; }
  int64_t PairCount() const { return static_cast<int64_t>(pairs_.size()); }

 private:
  // Calls onRecord(key, text) for every record in table order; key is the
  // stored (lower-case) headword. Answers false when onRecord does.
  template <typename TOnRecord>
  bool ForEachRecord(TOnRecord onRecord);
  void SortByKey(std::vector<TPair>::iterator begin, std::vector<TPair>::iterator end,
                 size_t depth);
  std::string_view View(uint32_t at) const;

  TDirectionLayout layout_;
  const std::string* arena_;
  std::vector<TPair> pairs_;
  TDirectionStats stats_;
  std::string headwordArena_;
  std::vector<std::string_view> headwords_;
};

// Thrown by the builder while sources are read, when what they give passes a
// limit (text kept, translations of a direction) or cannot be converted:
// reading stops at once and nothing is written.
struct TBuildRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Receives the entries of all sources and fills both directions.
class TDictionaryBuilder : public TEntrySink {
 public:
  explicit TDictionaryBuilder(TSkipLog* skips);

  // Which direction the entries that follow belong to.
  void SetEnglishRomanian(bool enRo) { enRo_ = enRo; }
  void Entry(std::string_view headword, const std::vector<std::string>& translations) override;
  void Expect(int64_t bytes) override;

  TDictDirection& EnRo() { return er_; }
  TDictDirection& RoEn() { return re_; }
  // False (error set) when the text of the sources outgrew the arena's 32-bit offsets.
  bool Healthy(std::string* error) const;

 private:
  // Converts UTF-8 text into the arena (what Windows-1250 lacks as its closest
  // letters, for the use given); answers its offset.
  uint32_t Store(std::string_view utf8, TClosestFor use);
  uint32_t StoreRaw(std::string_view bytes);  // Windows-1250 bytes as they are
  // The headword form of a text stored at textAt (IPA and other scripts left out):
  // textAt itself when the two agree, else the form stored apart (always for kNoText).
  uint32_t HeadwordForm(std::string_view utf8, uint32_t textAt);
  static constexpr uint32_t kNoText = UINT32_MAX;  // no text stored yet: store the form
  std::string_view View(uint32_t at) const;

  std::string arena_;
  TSkipLog* skips_;
  bool enRo_ = true;
  bool overflowed_ = false;
  TDictDirection er_, re_;
};
