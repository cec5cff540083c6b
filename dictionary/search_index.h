// The full-text search index of a dictionary direction: a SQLite database beside the
// table holding one FTS5 table, contentless (the articles stay in the table's memo file
// alone), whose rowid is the record number of the headword in the table.
//
// Columns: headword, text (the article's plain text). Tokens are Unicode words folded
// to lower case without diacritics (FTS5's unicode61 tokenizer, remove_diacritics 2),
// so "fisier" matches "fişier" and "fișier".
//
// SQLite's FTS5 does the work (it is well kept, and the project already uses SQLite for
// the export): an inverted index with prefix-compressed posting lists, no larger than
// the articles' words need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// Writes a new index; nothing is visible at path until Finish succeeds.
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
  // Merges the index into its final compact form and closes it.
  bool Finish(std::string* error);
  // Merges a temporary index into its final form and hands it to index for queries.
  bool FinishInto(class TSearchIndex* index, std::string* error);

 private:
  struct TState;
  bool Open(const std::string& path, int flags, std::string* error);
  bool Merge(std::string* error);
  std::unique_ptr<TState> FState;
};

struct TSearchHit {
  int32_t RecNo = 0;
  bool InHeadword = false;  // every word is in the headword
  double Score = 0;         // FTS5's bm25, lower is better
};

class TSearchIndex {
 public:
  TSearchIndex();
  ~TSearchIndex();
  TSearchIndex(const TSearchIndex&) = delete;
  TSearchIndex& operator=(const TSearchIndex&) = delete;

  // Opens an index read-only. False with *error when it is missing or not an index of ours.
  bool Open(const std::string& path, std::string* error);

  // The records holding every word (as a whole word, case and diacritics ignored):
  // those whose headword holds them all first, then the rest, each part by bm25; at
  // most limit hits. Words are taken as text, never as query syntax.
  bool Query(const std::vector<std::string>& words, size_t limit, std::vector<TSearchHit>* hits,
             std::string* error) const;

 private:
  friend class TSearchIndexWriter;
  void Close();
  sqlite3* FDb = nullptr;
};

// A hit ready to show: its record and a short piece of its article around the words.
struct TSearchResult {
  int32_t RecNo = 0;
  std::string Snippet;
};

// Puts the hits of a Query in their final order and cuts their snippets: headword
// matches first, then the records whose words stand closest together (fewer words
// between them), then by bm25; at most limit results. texts[i] is the article text of
// hits[i]. open and close (UTF-8) are put around each word in the snippet.
bool RankAndSnip(const std::vector<TSearchHit>& hits, const std::vector<std::string>& texts,
                 const std::vector<std::string>& words, size_t limit, const std::string& open,
                 const std::string& close, std::vector<TSearchResult>* results, std::string* error);

// The text an article is indexed and searched by: the plain text of its stored form
// (UTF-8).
std::string SearchTextOf(std::string_view storedArticle);

// The words of a typed text, for Query: split at blanks; empty pieces dropped.
std::vector<std::string> SearchWords(std::string_view text);
