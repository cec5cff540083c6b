#include "dictionary/search_index.h"

#include "dictionary/rich_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>

namespace {

// The one tokenizer of the index and of the table its hits are ranked and snipped in,
// so that the ranking and the snippets see the words the index matched.
#define VEXA_SEARCH_TOKENIZER "tokenize='unicode61 remove_diacritics 2'"

constexpr const char* kCreate =
    "CREATE VIRTUAL TABLE search USING fts5(headword, text, content='', " VEXA_SEARCH_TOKENIZER ")";

// Before anything is written: pages of 8 KB; pages freed by the final merge given back
// at the commit (the file holds no free pages); no journal (a new file that takes
// its place by rename once complete needs none); one transaction.
constexpr const char* kFileSettings =
    "PRAGMA page_size=8192; PRAGMA auto_vacuum=FULL; PRAGMA journal_mode=OFF; "
    "PRAGMA synchronous=OFF; BEGIN";
// While the records are added: no merging of the index's segments (the final
// 'optimize' merges them all at once, less work than merging as they come), segment
// pages as large as the file's, 2 MB of page cache (a larger one holds up to the whole
// index in memory while a dictionary is built and makes the build no faster).
constexpr const char* kBuildSettings =
    "INSERT INTO search(search, rank) VALUES('automerge', 0); "
    "INSERT INTO search(search, rank) VALUES('pgsz', 8000); PRAGMA cache_size=-2048";

struct TStmtCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using TStmt = std::unique_ptr<sqlite3_stmt, TStmtCloser>;

bool Fail(sqlite3* db, std::string* error) {
  if (error) *error = std::string("search index: ") + (db ? sqlite3_errmsg(db) : "out of memory");
  return false;
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail(db, error);
}

// A word as an FTS5 string: in double quotes, its own quotes doubled, so that no word
// is ever read as an operator, a column filter or a prefix.
std::string QuotedWord(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string MatchOf(const std::vector<std::string>& words, bool headwordOnly) {
  std::string match = headwordOnly ? "headword : (" : "(";
  for (size_t i = 0; i < words.size(); ++i) match += (i ? " " : "") + QuotedWord(words[i]);
  return match + ")";
}

}  // namespace

struct TSearchIndexWriter::TState {
  sqlite3* Db = nullptr;
  TStmt Insert;
  std::string Path;
  bool Finished = false;
  ~TState() {
    Insert.reset();
    if (Db) sqlite3_close(Db);
    if (!Finished && !Path.empty()) std::remove(Path.c_str());
  }
};

TSearchIndexWriter::TSearchIndexWriter() = default;
TSearchIndexWriter::~TSearchIndexWriter() = default;

bool TSearchIndexWriter::Create(const std::string& path, std::string* error) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE |
                    SQLITE_OPEN_NOFOLLOW;
  return Open(path, flags, error);
}

bool TSearchIndexWriter::CreateTemporary(std::string* error) {
  // SQLite makes an unnamed file for an empty name and removes it at close.
  return Open("", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
}

bool TSearchIndexWriter::Open(const std::string& path, int flags, std::string* error) {
  FState = std::make_unique<TState>();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    Fail(db, error);
    sqlite3_close(db);
    return false;
  }
  FState->Db = db;
  FState->Path = path;
  if (!Exec(db, kFileSettings, error)) return false;
  if (!Exec(db, kCreate, error) || !Exec(db, kBuildSettings, error)) return false;
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO search(rowid, headword, text) VALUES(?, ?, ?)", -1,
                         &insert, nullptr) != SQLITE_OK) {
    return Fail(db, error);
  }
  FState->Insert.reset(insert);
  return true;
}

bool TSearchIndexWriter::Add(int32_t recNo, std::string_view headword, std::string_view text,
                             std::string* error) {
  sqlite3_stmt* s = FState->Insert.get();
  sqlite3_bind_int(s, 1, recNo);
  sqlite3_bind_text(s, 2, headword.data(), int(headword.size()), SQLITE_STATIC);
  sqlite3_bind_text(s, 3, text.data(), int(text.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE || Fail(FState->Db, error);
}

bool TSearchIndexWriter::Merge(std::string* error) {
  FState->Insert.reset();
  return Exec(FState->Db, "INSERT INTO search(search) VALUES('optimize'); COMMIT", error);
}

bool TSearchIndexWriter::Finish(std::string* error) {
  if (!Merge(error)) return false;
  sqlite3* db = FState->Db;
  if (sqlite3_close(db) != SQLITE_OK) return Fail(db, error);
  FState->Db = nullptr;
  FState->Finished = true;
  return true;
}

bool TSearchIndexWriter::FinishInto(TSearchIndex* index, std::string* error) {
  if (!Merge(error)) return false;
  index->Close();
  index->FDb = FState->Db;
  FState->Db = nullptr;
  FState->Finished = true;
  return true;
}

TSearchIndex::TSearchIndex() = default;
TSearchIndex::~TSearchIndex() { Close(); }

void TSearchIndex::Close() {
  if (FDb) sqlite3_close(FDb);
  FDb = nullptr;
}

bool TSearchIndex::Open(const std::string& path, std::string* error) {
  Close();
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(path.c_str(), &FDb, flags, nullptr) != SQLITE_OK) {
    Fail(FDb, error);
    sqlite3_close(FDb);
    FDb = nullptr;
    return false;
  }
  sqlite3_stmt* probe = nullptr;
  const bool ours = sqlite3_prepare_v2(FDb, "SELECT rowid FROM search WHERE search MATCH 'x' LIMIT 0",
                                       -1, &probe, nullptr) == SQLITE_OK;
  sqlite3_finalize(probe);
  if (!ours) {
    if (error) *error = "search index: " + path + " is not a search index";
    sqlite3_close(FDb);
    FDb = nullptr;
  }
  return ours;
}

bool TSearchIndex::Query(const std::vector<std::string>& words, size_t limit,
                         std::vector<TSearchHit>* hits, std::string* error) const {
  hits->clear();
  if (words.empty() || limit == 0) return true;
  if (!FDb) {
    if (error) *error = "search index: not open";
    return false;
  }
  std::set<int32_t> seen;
  for (const bool headwordOnly : {true, false}) {
    sqlite3_stmt* raw = nullptr;
    const char* sql = "SELECT rowid, bm25(search, 10.0, 1.0) FROM search WHERE search MATCH ? "
                      "ORDER BY bm25(search, 10.0, 1.0) LIMIT ?";
    if (sqlite3_prepare_v2(FDb, sql, -1, &raw, nullptr) != SQLITE_OK) return Fail(FDb, error);
    TStmt s(raw);
    const std::string match = MatchOf(words, headwordOnly);
    sqlite3_bind_text(raw, 1, match.data(), int(match.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(raw, 2, sqlite3_int64(limit + hits->size()));
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW && hits->size() < limit) {
      const int32_t recNo = sqlite3_column_int(raw, 0);
      if (seen.insert(recNo).second) {
        hits->push_back({recNo, headwordOnly, sqlite3_column_double(raw, 1)});
      }
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail(FDb, error);
  }
  return true;
}

namespace {

// How close the words stand in each text, as the smallest of the gaps tried that a NEAR
// group of all the words fits in (kGaps.size() when none does).
constexpr int kGaps[] = {0, 1, 3, 7, 15, 31};

bool SpanClasses(sqlite3* db, const std::vector<std::string>& words, size_t count,
                 std::vector<int>* spans, std::string* error) {
  spans->assign(count, int(std::size(kGaps)));
  if (words.size() < 2) return true;
  for (size_t g = std::size(kGaps); g-- > 0;) {
    std::string match = "NEAR(";
    for (const std::string& w : words) match += QuotedWord(w) + " ";
    match += ", " + std::to_string(kGaps[g]) + ")";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rowid FROM snip WHERE snip MATCH ?", -1, &raw, nullptr) !=
        SQLITE_OK) {
      return Fail(db, error);
    }
    TStmt s(raw);
    sqlite3_bind_text(raw, 1, match.data(), int(match.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(raw) == SQLITE_ROW) (*spans)[size_t(sqlite3_column_int64(raw, 0))] = int(g);
  }
  return true;
}

// The in-memory database of this thread where the hits' texts are ranked and snipped:
// made at the first use, emptied by each use, closed when the thread ends.
sqlite3* SnipDb(std::string* error) {
  thread_local const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db = [] {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        !Exec(raw, "CREATE VIRTUAL TABLE snip USING fts5(text, " VEXA_SEARCH_TOKENIZER ")",
              nullptr)) {
      sqlite3_close(raw);
      raw = nullptr;
    }
    return std::unique_ptr<sqlite3, int (*)(sqlite3*)>(raw, sqlite3_close);
  }();
  if (!db && error) *error = "search index: no room for ranking the hits";
  return db.get();
}

}  // namespace

bool RankAndSnip(const std::vector<TSearchHit>& hits, const std::vector<std::string>& texts,
                 const std::vector<std::string>& words, size_t limit, const std::string& open,
                 const std::string& close, std::vector<TSearchResult>* results,
                 std::string* error) {
  results->clear();
  if (hits.empty()) return true;
  sqlite3* raw = SnipDb(error);
  if (!raw || !Exec(raw, "DELETE FROM snip", error)) return false;
  {
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(raw, "INSERT INTO snip(rowid, text) VALUES(?, ?)", -1, &insert,
                           nullptr) != SQLITE_OK) {
      return Fail(raw, error);
    }
    TStmt s(insert);
    for (size_t i = 0; i < hits.size() && i < texts.size(); ++i) {
      sqlite3_bind_int64(insert, 1, sqlite3_int64(i));
      sqlite3_bind_text(insert, 2, texts[i].data(), int(texts[i].size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) return Fail(raw, error);
      sqlite3_reset(insert);
    }
  }
  std::vector<int> spans;
  if (!SpanClasses(raw, words, hits.size(), &spans, error)) return false;
  std::vector<size_t> order(std::min(hits.size(), texts.size()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (hits[a].InHeadword != hits[b].InHeadword) return hits[a].InHeadword;
    if (spans[a] != spans[b]) return spans[a] < spans[b];
    return hits[a].Score < hits[b].Score;
  });
  if (order.size() > limit) order.resize(limit);
  // Snippets of the words in any column order: an OR of the words finds every one.
  std::string match;
  for (const std::string& w : words) match += (match.empty() ? "" : " OR ") + QuotedWord(w);
  sqlite3_stmt* snip = nullptr;
  if (sqlite3_prepare_v2(raw, "SELECT snippet(snip, 0, ?, ?, '…', 12) FROM snip "
                              "WHERE snip MATCH ? AND rowid = ?", -1, &snip, nullptr) != SQLITE_OK) {
    return Fail(raw, error);
  }
  TStmt s(snip);
  for (size_t i : order) {
    sqlite3_bind_text(snip, 1, open.data(), int(open.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(snip, 2, close.data(), int(close.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(snip, 3, match.data(), int(match.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(snip, 4, sqlite3_int64(i));
    TSearchResult result{hits[i].RecNo, {}};
    if (sqlite3_step(snip) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(snip, 0);
      if (text) result.Snippet = reinterpret_cast<const char*>(text);
    }
    sqlite3_reset(snip);
    results->push_back(std::move(result));
  }
  return true;
}

std::string SearchTextOf(std::string_view storedArticle) { return RichToPlain(storedArticle); }

std::vector<std::string> SearchWords(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of(" \t\r\n", at);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop > at) words.emplace_back(text.substr(at, stop - at));
    at = stop + 1;
  }
  return words;
}
