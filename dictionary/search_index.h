// The full-text search index of a dictionary direction: a SQLite database beside the
// table holding FTS5 tables, contentless (the articles stay in the table's memo file
// alone), whose rowid is the record number of the headword in the table:
//
// TABLES           COLUMN    HOLD
// heads0..heads2   headword  the headword alone, by its tokens: one, two, more
// words0..words3   text      the headword, a line break and the article's plain text,
//                            by their size: under 128, 512, 2048 bytes, longer
//
// Each record is in one heads and one words table. The tables keep only which records
// hold each token (detail=none: no places, no columns; columnsize=0: no sizes), the
// smallest form FTS5 has. A query reads the tables in that order, each in record
// order, and stops at its limit: headword matches first, shorter texts first (what
// bm25 would rank first without places), without scoring every match. Whether words
// stand side by side or close together, and the snippets, are worked out from the
// article text of the hits (RankAndSnip), which the caller reads anyway.
// PRAGMA user_version holds kSearchIndexVersion: an index of another form is refused,
// and the caller searches by reading the articles until it is rebuilt.
//
// Tokens are Unicode words folded to lower case without diacritics (search_tokens.h),
// so "fisier" matches "fişier" and "fișier".
//
// SQLite's FTS5 does the work (it is well kept, and the project already uses SQLite for
// the export): an inverted index with prefix-compressed posting lists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The form of the index this build writes and reads.
inline constexpr int kSearchIndexVersion = 2;

// The number of tables of an index (heads0..heads2, words0..words3).
inline constexpr int kSearchIndexTables = 7;
// The table (0 .. kSearchIndexTables - 1, in the order a query reads them) a record's
// headword goes to, by its SearchHeadClass, and the one its text goes to, by the size of
// its headword, a line break and its text.
int SearchHeadTable(int headClass);
int SearchWordsTable(size_t textSize);

// Writes a new index; nothing is visible at path until Finish (or FinishFrom) succeeds.
// The tables can also be written apart, each on a thread of its own: each into a
// private file of its own (CreateTable, AddToTable, Finish), then all of them copied
// into the index (CreateForTables, FinishFrom).
class TSearchIndexWriter {
 public:
  TSearchIndexWriter();
  ~TSearchIndexWriter();
  TSearchIndexWriter(const TSearchIndexWriter&) = delete;
  TSearchIndexWriter& operator=(const TSearchIndexWriter&) = delete;

  // Creates the index at path, which must not exist yet. False with *error on failure.
  bool Create(const std::string& path, std::string* error);
  // Creates a private temporary index: on disk, never named, deleted when it closes.
  bool CreateTemporary(std::string* error);
  // Adds a record's headword and article text (UTF-8).
  bool Add(int32_t recNo, std::string_view headword, std::string_view text, std::string* error);
  // Creates a private file at path (which must not exist yet) holding table alone
  // (0 .. kSearchIndexTables - 1). Finish merges it and closes it, keeping the file;
  // whoever made it removes it.
  bool CreateTable(const std::string& path, int table, std::string* error);
  // Adds a record's text to the one table of a writer made by CreateTable: the headword
  // for a heads table, the tokens (IndexedTokens) for a words table.
  bool AddToTable(int32_t recNo, std::string_view text, std::string* error);
  // Creates the index at path (which must not exist yet), to be filled by FinishFrom.
  bool CreateForTables(const std::string& path, std::string* error);
  // Fills an index made by CreateForTables with the finished tables at tablePaths[t]
  // (made by CreateTable(tablePaths[t], t)), one for each table, and closes it.
  bool FinishFrom(const std::vector<std::string>& tablePaths, std::string* error);
  // Merges the index (or the one table) into its final compact form and closes it.
  bool Finish(std::string* error);
  // Merges a temporary index into its final form and hands it to index for queries.
  bool FinishInto(class TSearchIndex* index, std::string* error);

 private:
  struct TState;
  bool Open(const std::string& path, int flags, int table, std::string* error);
  bool Begin(std::string* error);
  bool Merge(std::string* error);
  std::unique_ptr<TState> FState;
};

struct TSearchHit {
  int32_t RecNo = 0;
  bool InHeadword = false;  // every word is in the headword
  double Score = 0;         // lower is better: for a headword match SearchHeadClass
                            // of the headword, else the size class of its text
};

// The words of a query as the index holds them: each word its folded tokens ("e-mail"
// gives "e", "mail"). A word of no token (only punctuation) is left out.
struct TSearchTerms {
  std::vector<std::vector<std::string>> Words;
  // Whether some word has several tokens, which must stand side by side.
  bool HasPhrase() const;
};
TSearchTerms SearchTermsOf(const std::vector<std::string>& words);

// Whether every word of terms stands in text, a word of several tokens with its tokens
// side by side.
bool HoldsTerms(const TSearchTerms& terms, std::string_view text);

class TSearchIndex {
 public:
  TSearchIndex();
  ~TSearchIndex();
  TSearchIndex(const TSearchIndex&) = delete;
  TSearchIndex& operator=(const TSearchIndex&) = delete;

  // Opens an index read-only. False with *error when it is missing, not an index of
  // ours, or of an older form (*error then says it needs a rebuild).
  bool Open(const std::string& path, std::string* error);

  // The records holding every word (as a whole word, case and diacritics ignored):
  // those whose headword holds them all first, then the rest, each part shorter texts
  // first (Score), then in record order; at most limit hits. Words are taken as text,
  // never as query syntax. The index knows tokens, not their places: each candidate is
  // handed to keep (when given), which reads the record, sets InHeadword (whether the
  // headword holds every word) and returns false to leave it out (a word of several
  // tokens not side by side, a record the table does not hold); the candidates go on
  // until limit are kept.
  using TKeep = std::function<bool(TSearchHit*)>;
  bool Query(const std::vector<std::string>& words, size_t limit, std::vector<TSearchHit>* hits,
             std::string* error, const TKeep& keep = nullptr) const;

 private:
  friend class TSearchIndexWriter;
  bool Prepare(std::string* error);
  // The hits of the headword tables (heads) or of the words tables, in their order,
  // until limit.
  bool QueryTables(const std::string& match, bool heads, size_t limit,
                   std::unordered_set<int32_t>* seen, std::vector<TSearchHit>* hits,
                   std::string* error) const;
  bool QueryTable(sqlite3_stmt* query, const std::string& match, bool inHeadword, double score,
                  size_t limit, const TKeep& keep, std::unordered_set<int32_t>* seen,
                  std::vector<TSearchHit>* hits, std::string* error) const;
  void Close();
  sqlite3* FDb = nullptr;
  std::vector<sqlite3_stmt*> FQueries;  // prepared once: a query of each table
};

// A hit ready to show: its record and a short piece of its article around the words.
struct TSearchResult {
  int32_t RecNo = 0;
  std::string Snippet;
};

// Puts the hits of a Query in their final order and cuts their snippets: headword
// matches first, then the records whose words stand closest together (fewer words
// between them), then by Score, then as given; at most limit results. texts[i] is the article text of
// hits[i]. A snippet is a piece of about a dozen words of the text where most of the
// words stand (the text's start when none does), "…" where it is cut; open and close
// (UTF-8) are put around each word in it.
bool RankAndSnip(const std::vector<TSearchHit>& hits, const std::vector<std::string>& texts,
                 const std::vector<std::string>& words, size_t limit, const std::string& open,
                 const std::string& close, std::vector<TSearchResult>* results, std::string* error);

// The text an article is indexed and searched by: the plain text of its stored form
// (UTF-8).
std::string SearchTextOf(std::string_view storedArticle);

// The place of a headword match among the others: the headword's tokens beyond the
// first (0 for the word itself), at most 2.
int SearchHeadClass(std::string_view headword);

// The different tokens of a record's headword and text, folded, between blanks: what
// the index keeps of them (it keeps no places), shorter to add than the text.
// Tokenizing them again gives them back, so that they match as the text would.
std::string IndexedTokens(std::string_view headword, std::string_view text);

// The words of a typed text, for Query: split at blanks; empty pieces dropped.
std::vector<std::string> SearchWords(std::string_view text);
