// The two directions of a dictionary, built from a stream of source entries.
//
// All text is kept once in one arena: for every source entry its original
// headword, its short translation (only when the article's lines do not make
// it) and its whole article in UTF-8; headwords and terms in Windows-1250
// (what it lacks as its closest letters, base/codepage/closest_letters.h,
// never '?'; an ASCII headword is the entry's own). A direction is an array of
// pairs of offsets into it: an entry gives its own direction one pair and the
// other direction (the inversion) one pair per term of its translations
// (TranslationTerms), the term as headword.
//
// Writing sorts a direction's pairs by lower-case headword (stable, so the
// order of the sources is kept) and writes ONE record per headword, in
// ascending byte order: the stored (lower-case) headword; the short
// translation, the short translations of its entries ("; " between, a repeat
// in any case kept once; converted to Windows-1250 only then) cut to the
// column at a blank where possible; and the article, a blob of UTF-8 text in
// the memo file (TDictDirection::ArticleOf tells its layout). The headword
// column is as wide as the longest headword of the direction (at most
// kMaxHeadwordBytes, the widest alpha column); a longer headword is logged
// and left out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/codepage/closest_letters.h"
#include "dictionary/source_io.h"
#include "dictionary/text_table.h"
#include "engine/pdx_writer.h"

// The widest headword a direction can hold: the widest Paradox alpha column.
constexpr size_t kMaxHeadwordBytes = 255;

struct TDirectionLayout {
  std::string TableFile;      // "er.dat"
  std::string IndexFile;      // "er.dx"
  std::string FoldTableFile;  // "er-fold.dat": folded side index, table part
  std::string FoldIndexFile;  // "er-fold.dx"
  std::string MemoFile;       // "er.MB": the articles
  TPdxField Key;              // headword column (its width set by Plan)
  TPdxField Text;             // short translation column
  TPdxField Article;          // whole article: blob, UTF-8
};
// er.dat: ENGLEZA alpha, ROMANA alpha 70, ARTICOL blob
TDirectionLayout EnglishRomanianLayout();
// re.dat: ROMANA alpha, ENGLEZA alpha 75, ARTICOL blob
TDirectionLayout RomanianEnglishLayout();

// Headwords (records) a direction can hold: 32,767 data blocks (16-bit block numbers).
int64_t MaxRecords(const TDirectionLayout& layout);

struct TDirectionStats {
  int64_t Entries = 0;    // source entries (or inverted pairs) that added to a headword
  int64_t Headwords = 0;  // distinct headwords written
  int64_t Records = 0;    // records written: one a headword
  int64_t Merged = 0;     // entries that joined a headword already present
  int64_t Repeats = 0;    // whole articles met again exactly, kept once
};

// text cut to at most width bytes, at a blank where one lies in the second
// half, else at width (for utf8 text never inside a character); "; " or
// blanks left at the end of the cut are dropped. Shorter text is answered whole.
std::string_view CutAtBlank(std::string_view text, size_t width, bool utf8);

// The line of a turned-around direction's article for one source entry.
std::string InvertedLine(std::string_view headword, std::string_view shortText);

// The short translation (UTF-8) of texts joined with "; " (the lines of an
// article, or translations): cut to width characters at a blank (CutAtBlank).
std::string ShortOfLines(const std::vector<std::string>& texts, size_t width);
std::string ShortOfArticle(std::string_view article, size_t width);
// As ShortOfArticle, into *out (its room kept from one call to the next).
void ShortOfArticleInto(std::string_view article, size_t width, std::string* out);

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
  // Key and Text are offsets of Windows-1250 texts in the arena: the headword
  // and, for a turned-around pair, the source headword (kNoted: the note of the
  // term, shown after the source headword); a pair of the direction's own
  // sources has Text 0, its short translation made from the entry's as the
  // table is written. Entry is the offset of the source entry's UTF-8 texts
  // (headword, short translation, article, one after the other), kTurned set
  // for a pair of the inversion. Prefix holds four bytes of the lower-case
  // key, high byte first, for quick sorting (the first four until Plan, then
  // those that told the key apart from its neighbours).
  // Sixteen bytes a pair: with the arena, a build holds about twice its source.
  struct TPair {
    uint32_t Prefix, Key, Text, Entry;
  };
  static constexpr uint32_t kTurned = 0x80000000u;
  // In Text of a turned-around pair: Text is the note of the term, shown after
  // the source headword ("landscape (pentru tipărire)").
  static constexpr uint32_t kNoted = 0x80000000u;
  // Past 8 pairs per record the direction can hold, a pair of its own sources
  // throws TBuildRefused; a turned-around one is not kept, the turned-around
  // pairs are let go and Plan answers false.
  // keySize: the bytes of the pair's headword.
  void Add(TPair pair, size_t keySize);
  // The width of the short translations of the entries turned around into this
  // direction (the other direction's short translation column).
  void SetTurnedWidth(size_t width) { turnedWidth_ = width; }
  // Converts UTF-8 text to the stored form of the short translation column.
  using TConvert = std::function<std::string(std::string_view)>;
  void SetConvert(TConvert convert) { convert_ = std::move(convert); }
  void Reserve(size_t pairs) { pairs_.reserve(pairs_.size() + pairs); }
  void CountEntry() { ++stats_.Entries; }

  // Sorts the pairs, makes the headword column as wide as the longest headword
  // and counts the data blocks the table needs; answers false (error set) when
  // that is more than the format can hold.
  bool Plan(std::string* error);
  // Writes the table, its index and its memo file at the paths given (table
  // and index stamped with stamp); the pairs are let go once written.
  TResult Write(const std::string& dataPath, const std::string& indexPath,
                const std::string& memoPath, uint32_t stamp, bool keepHeadwords);
  // After Write with keepHeadwords: the stored headword of every record in table order.
  const std::vector<std::string_view>& Headwords() const { return headwords_; }
  void Release();  // frees the pairs and the headwords

  const TDirectionLayout& Layout() const { return layout_; }
  const TDirectionStats& Stats() const { return stats_; }
  int64_t PairCount() const { return static_cast<int64_t>(pairs_.size()); }
  // Whether turned-around pairs passed the limit while the sources were read.
  bool TurnedOver() const { return turnedOver_; }

 private:
  // Calls onRecord(key, text, article, done) for every record in table order;
  // key is the stored (lower-case) headword, done the pairs gone through.
  // Answers false when onRecord does.
  template <typename TOnRecord>
  bool ForEachRecord(TOnRecord onRecord);
  template <typename TOnGroup>
  bool ForEachGroup(TOnGroup onGroup) const;
  void SortByKey(std::vector<TPair>::iterator begin, std::vector<TPair>::iterator end,
                 size_t depth);
  std::string_view View(uint32_t at) const;
  // The short translation a pair gives its record, in the stored form (made in
  // *scratch when it is not in the arena as it is).
  std::string_view ShortTextOf(const TPair& pair, std::string* scratch) const;
  // The record's article of pairs [begin, end) into *article.
  void ArticleOf(size_t begin, size_t end, std::string* article);

  TDirectionLayout layout_;
  const std::string* arena_;
  std::vector<TPair> pairs_;
  TDirectionStats stats_;
  std::string headwordArena_;
  std::vector<std::string_view> headwords_;
  size_t turnedWidth_ = 0;
  TConvert convert_;
  bool turnedOver_ = false;  // turned-around pairs passed the limit and were let go
  size_t longestKey_ = 1;    // bytes of the longest headword added
  // Room kept from one record's article to the next: the turned-around lines
  // ([begin, end) in lines_), the sets that find repeats.
  std::string lines_, lineShort_;
  std::vector<std::pair<uint32_t, uint32_t>> lineSpans_;
  std::unordered_set<std::string_view> seenLines_;
  struct TViewPairHash {
    size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
      return std::hash<std::string_view>()(p.first) * 31 + std::hash<std::string_view>()(p.second);
    }
  };
  std::unordered_set<std::pair<std::string_view, std::string_view>, TViewPairHash> seenBlocks_;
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
  void Entry(std::string_view headword, const std::vector<std::string>& translations,
             std::string_view article) override;
  void Expect(int64_t bytes) override;

  // Lets go of the tables that serve only while sources are read (texts and
  // terms met before); entries that come after are still taken.
  void DoneReading();

  TDictDirection& EnRo() { return er_; }
  TDictDirection& RoEn() { return re_; }
  // False (error set) when the text of the sources outgrew the arena's 32-bit offsets.
  bool Healthy(std::string* error) const;

 private:
  // Converts UTF-8 text into the arena (what Windows-1250 lacks as its closest
  // letters, for the use given); answers its offset.
  uint32_t Store(std::string_view utf8, TClosestFor use);
  // The Windows-1250 form of UTF-8 text, as Store keeps it (and logs it);
  // throws TBuildRefused when the system cannot convert.
  std::string Converted(std::string_view utf8, TClosestFor use);
  // As Converted for a short translation; empty when the system cannot convert
  // (checked before a build begins).
  std::string ConvertedText(std::string_view utf8);
  uint32_t StoreRaw(std::string_view bytes);  // bytes as they are
  // Stores the UTF-8 texts of a source entry (its short translation only when
  // it is not what ShortOfArticle makes of the article); answers the offset of
  // the first, the headword.
  uint32_t StoreEntry(std::string_view headword, std::string_view shortText,
                      std::string_view article, const std::vector<std::string>& lines,
                      size_t width);
  // Stores bytes once for all the pairs that use them (the terms and notes of
  // the inversion): answers the offset of the same bytes stored before, while
  // the table of them is within its limit (1 text for 128 bytes of the sources).
  uint32_t Interned(std::string_view bytes);
  std::string_view View(uint32_t at) const;

  std::string arena_;
  // Texts of the arena stored once (Interned), told by their bytes.
  TTextTable interned_;
  // What a term of a translation gives the inversion, worked out once for
  // every distinct term without notes (its UTF-8 bytes in termArena_): the interned headword
  // form and note, the key's prefix, or why it gives no headword.
  struct TTermForm {
    enum TKind : uint8_t { Usable, NothingLeft, TooLong };
    uint32_t Utf8 = 0, Key = 0, Note = 0, Prefix = 0, Size = 0;
    TKind Kind = Usable;
    bool Noted = false;
  };
  TTermForm TermForm(std::string_view term);
  std::string termArena_;
  std::vector<TTermForm> termForms_;
  TTextTable termTable_;
  size_t internLimit_ = 1 << 16;
  TSkipLog* skips_;
  bool enRo_ = true;
  bool overflowed_ = false;
  TDictDirection er_, re_;
};
