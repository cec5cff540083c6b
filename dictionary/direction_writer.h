// One direction of a dictionary: its files and columns, and the pairs of
// offsets into the builder's arena (builder.h) that make its records.
//
// Writing sorts a direction's pairs by lower-case headword (stable, so the
// order of the sources is kept) and writes ONE record per headword, in
// ascending byte order: the stored (lower-case) headword; the short
// translation, the short translations of its entries ("; " between, a repeat
// in any case kept once; converted to Windows-1250 only then) cut to the
// column at a blank where possible; and the article, a blob of UTF-8 text in
// the memo file (TDictDirection::ArticleOf describes its layout), packed with
// a dictionary trained from a sample of the direction's own articles when that
// is smaller (dataset/packed_article.h). A headword
// longer than kMaxHeadwordBytes (the widest alpha column) is logged and left out.
//
// Record layout (er.dat; re.dat the same with ROMANA and ENGLEZA swapped):
//   OFFSET  SIZE  MEANING
//   0       W     ENGLEZA, alpha: the lower-case headword, zero bytes after it. W is
//                 the width, at least 24 bytes (or the longest headword), that gives
//                 the fewest bytes of table and headers (dictionary/key_width.h); a
//                 longer headword is stored cut to W bytes (every byte a letter of
//                 the code page, so every cut falls between letters) and its record's
//                 article begins with the whole one (dataset/alp_article.h), which
//                 the lookup and every reader showing the headword take instead
//   W       56    ROMANA, alpha: the short translation, cut at a blank to 56 bytes
//                 (what the grid shows at the window's designed size)
//   W+56    10    ARTICOL, blob: the memo reference of the article in er.MB
// A table whose column holds every headword whole has no headers and reads as
// tables written before cut headwords.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/pdx_writer.h"

class TArticlePacker;
class TSearchIndexJob;

// The widest headword a direction can hold: the widest Paradox alpha column.
constexpr size_t kMaxHeadwordBytes = 255;

struct TDirectionLayout {
  std::string TableFile;      // "er.dat"
  std::string IndexFile;      // "er.dx"
  std::string FoldTableFile;  // "er-fold.dat": folded side index, table part
  std::string FoldIndexFile;  // "er-fold.dx"
  std::string MemoFile;       // "er.MB": the articles
  std::string SearchFile;     // "er.fts": the search index of the articles
  TPdxField Key;              // headword column (its width set by Plan)
  TPdxField Text;             // short translation column
  TPdxField Article;          // whole article: blob, UTF-8
};
// er.dat: ENGLEZA alpha, ROMANA alpha 56, ARTICOL blob
TDirectionLayout EnglishRomanianLayout();
// re.dat: ROMANA alpha, ENGLEZA alpha 56, ARTICOL blob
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

// Thrown by the builder while sources are read, when what they give passes a
// limit (text kept, translations of a direction) or cannot be converted:
// reading stops at once and nothing is written.
struct TBuildRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The headword form of UTF-8 text in Windows-1250 (what it lacks as its
// closest letters, IPA and other scripts left out); ASCII text as it is.
std::string HeadwordFormOf(std::string_view utf8);

// Four bytes of the lower-case key from depth on, high byte first, zero-filled:
// a pair's Prefix.
uint32_t LowerPrefix(std::string_view key, size_t depth = 0);

// A dictionary the entries came from: its entries are stored in the arena from
// Start on, until the next one's Start.
struct TEntrySource {
  uint32_t Start = 0;
  std::string Name;
  bool Bilingual = true;  // false: explanatory, its entries never turned around
};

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
  // pairs are freed and Plan returns false.
  // keySize: the bytes of the pair's headword (Plan measures the headwords itself).
  void Add(TPair pair, size_t keySize);
  // The width of the short translations of the entries turned around into this
  // direction (the other direction's short translation column).
  void SetTurnedWidth(size_t width) { turnedWidth_ = width; }
  // What converting text logs: reason and example, in order.
  using TLogLines = std::vector<std::pair<std::string, std::string>>;
  // Converts UTF-8 text to the stored form of the short translation column;
  // what it logs goes to its TLogLines, which the direction hands to log in
  // table order as the records are written.
  using TConvert = std::function<std::string(std::string_view, TLogLines*)>;
  using TLog = std::function<void(const TLogLines&)>;
  void SetConvert(TConvert convert, TLog log) {
    convert_ = std::move(convert);
    log_ = std::move(log);
  }
  void Reserve(size_t pairs) { pairs_.reserve(pairs_.size() + pairs); }
  void CountEntry() { ++stats_.Entries; }
  // The dictionaries of the entries, in the order they were read (the caller keeps
  // them while the direction lives). When they are given, a record's article holds
  // one block per dictionary in that order, each under a line with its name, and its
  // short translation is taken from the first bilingual dictionary that has the headword.
  void SetSources(const std::vector<TEntrySource>* sources) { sources_ = sources; }

  // Sorts the pairs, makes the headword column as wide as the longest headword
  // and counts the data blocks the table needs; returns false (error set) when
  // that is more than the format can hold.
  bool Plan(std::string* error);
  // Writes the table, its index and its memo file at the paths given (table
  // and index stamped with stamp); the pairs are let go once written. Each
  // record's headword (as stored) and article's search text also go to search
  // when it is given.
  TResult Write(const std::string& dataPath, const std::string& indexPath,
                const std::string& memoPath, uint32_t stamp, TSearchIndexJob* search = nullptr);
  void Release();  // frees the pairs

  const TDirectionLayout& Layout() const { return layout_; }
  const TDirectionStats& Stats() const { return stats_; }
  int64_t PairCount() const { return static_cast<int64_t>(pairs_.size()); }
  // Whether turned-around pairs passed the limit while the sources were read.
  bool TurnedOver() const { return turnedOver_; }

 private:
  // Room kept from one record's article to the next, one for each thread making
  // records: the turned-around lines ([begin, end) in Lines), the sets that find
  // repeats, and the repeats found.
  struct TArticleRoom {
    std::string Lines, LineShort, Block;
    std::vector<std::pair<uint32_t, uint32_t>> LineSpans;
    std::unordered_set<std::string_view> SeenLines;
    struct TViewPairHash {
      size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
        return std::hash<std::string_view>()(p.first) * 31 +
               std::hash<std::string_view>()(p.second);
      }
    };
    std::unordered_set<std::pair<std::string_view, std::string_view>, TViewPairHash> SeenBlocks;
    int64_t Repeats = 0;
  };
  struct TRecordPart;
  // Calls onRecord(key, text, memo, searchText, done) for every record in
  // table order; key is the stored (lower-case) headword, memo the article's
  // stored form (headed when the key column cuts the headword, packed by a twin
  // of packer), searchText the article's (SearchTextOf) when withSearchText, done
  // the pairs gone through. The records are made on several threads, in parts of
  // consecutive headwords, and handed to onRecord in order on the calling thread.
  // Returns false when onRecord does.
  template <typename TOnRecord>
  bool ForEachRecord(bool withSearchText, const TArticlePacker& packer, TOnRecord onRecord);
  // The records of the headwords of pairs [begin, end), which start and end groups.
  TRecordPart MakeRecords(size_t begin, size_t end, bool withSearchText, TArticlePacker* packer);
  // Calls onGroup(begin, end) for every run of pairs of [from, to) with one
  // lower-case headword; from and to start groups (to may be the end).
  template <typename TOnGroup>
  bool ForEachGroup(TOnGroup onGroup, size_t from = 0, size_t to = SIZE_MAX) const;
  void SortByKey(std::vector<TPair>::iterator begin, std::vector<TPair>::iterator end,
                 size_t depth);
  void SortInParts(std::vector<TPair>::iterator begin, std::vector<TPair>::iterator end,
                   int splits);
  std::string_view View(uint32_t at) const;
  // The short translation a pair gives its record, in the stored form (made in
  // *scratch when it is not in the arena as it is).
  std::string_view ShortTextOf(const TPair& pair, std::string* scratch, TLogLines* log) const;
  // The article of the record of pairs [begin, end) (one lower-case headword, ordered
  // by their dictionary when the dictionaries are given) into *article.
  void RecordArticleOf(size_t begin, size_t end, std::string* article, TArticleRoom& room) const;
  // Trains packer from the articles of records spread over the direction (a few MB).
  void TrainPacker(TArticlePacker* packer);
  // The record's article of pairs [begin, end) into *article.
  void ArticleOf(size_t begin, size_t end, std::string* article, TArticleRoom& room) const;
  // As ArticleOf, one block per dictionary under its name (pairs ordered by SortBySource).
  void NamedArticleOf(size_t begin, size_t end, std::string* article, TArticleRoom& room) const;
  // The dictionary of a pair: its place in *sources_.
  size_t SourceOf(const TPair& pair) const;
  // Orders pairs [begin, end) by their dictionary, keeping the order within one.
  void SortBySource(size_t begin, size_t end);
  // The pairs [begin, end) give the short translation: those of the first
  // bilingual dictionary among them (else of the first dictionary).
  void ShortRangeOf(size_t* begin, size_t* end) const;

  TDirectionLayout layout_;
  const std::string* arena_;
  const std::vector<TEntrySource>* sources_ = nullptr;
  std::vector<TPair> pairs_;
  TDirectionStats stats_;
  size_t turnedWidth_ = 0;
  TConvert convert_;
  TLog log_;
  bool turnedOver_ = false;  // turned-around pairs passed the limit and were let go
  int64_t headwords_ = 0;    // records Plan counted
};
