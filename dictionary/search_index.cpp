#include "dictionary/search_index.h"

#include "base/file/os_file.h"
#include "dictionary/rich_text.h"
#include "dictionary/search_tokens.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <unordered_set>

namespace {

// The index's tables: each holds the records whose text falls in one size class, in
// record order, so that a query reads the shorter texts first and stops at its limit
// (with tokens but no places, FTS5's bm25 would also rank shorter texts first; this
// order needs no score of every match and no sizes stored).
// heads0..heads2: headwords of one token (the word itself first), two, and more;
// words0..words3: headword and article of under 128, 512, 2048 bytes, and longer.
// (Each table costs a query a few microseconds: a few classes rank well enough.)
constexpr int kHeadClasses = 3;
constexpr int kWordClasses = 4;
constexpr size_t kWordClassBytes = 128;
constexpr size_t kClassGrowth = 4;
static_assert(kHeadClasses + kWordClasses == kSearchIndexTables);

int ClassOf(size_t bytes, size_t firstBytes, int classes) {
  int c = 0;
  for (size_t below = firstBytes; c + 1 < classes && bytes >= below; below *= kClassGrowth) ++c;
  return c;
}

// The tables of the index, headwords first, then smaller classes first.
std::vector<std::pair<bool, int>> Tables() {
  std::vector<std::pair<bool, int>> tables;
  for (int c = 0; c < kHeadClasses; ++c) tables.emplace_back(true, c);
  for (int c = 0; c < kWordClasses; ++c) tables.emplace_back(false, c);
  return tables;
}

std::string TableName(bool heads, int sizeClass) {
  std::string name = heads ? "heads" : "words";
  return name += std::to_string(sizeClass);
}

// sql with each '$' replaced by the table's name and each '@' by its column.
std::string ForTable(std::string_view sql, bool heads, int sizeClass) {
  std::string out;
  for (char ch : sql) {
    if (ch == '$') out += TableName(heads, sizeClass);
    else if (ch == '@') out += heads ? "headword" : "text";
    else out += ch;
  }
  return out;
}

constexpr int kAllTables = -1;

// sql for each table in turn (or for table alone), as ForTable makes it.
std::string ForEachTable(std::string_view sql, int table = kAllTables) {
  std::string out;
  const std::vector<std::pair<bool, int>> tables = Tables();
  for (int t = 0; t < int(tables.size()); ++t)
    if (table == kAllTables || t == table) out += ForTable(sql, tables[t].first, tables[t].second);
  return out;
}

// The tables (or table alone), contentless, without places or sizes, and the index's form.
std::string CreateSql(int table = kAllTables) {
  return ForEachTable("CREATE VIRTUAL TABLE $ USING fts5(@, content='', detail=none, "
                      "columnsize=0, " VEXA_SEARCH_TOKENIZER ");",
                      table) +
         "PRAGMA user_version=" + std::to_string(kSearchIndexVersion);
}

// While the records are added: no merging of a table's segments (the final 'optimize'
// merges them all at once, less work than merging as they come), segment pages as
// large as the file's; 512 KB of page cache (more holds more of the index in memory
// while a dictionary is built, seven tables a direction, for little gain in speed). The
// terms each table holds before it writes a segment stay at FTS5's default: less makes
// more segments to merge, and the build slower.
std::string BuildSettingsSql(int table) {
  return ForEachTable("INSERT INTO $($, rank) VALUES('automerge', 0); "
                      "INSERT INTO $($, rank) VALUES('pgsz', 8000);",
                      table) +
         "PRAGMA cache_size=-512";
}

std::string OptimizeSql(int table) {
  return ForEachTable("INSERT INTO $($) VALUES('optimize');", table) + "COMMIT";
}

// What FTS5 keeps of a contentless table without sizes, in ordinary tables of its own
// (its shadow tables): the index itself, its segments' first keys, and its settings.
constexpr const char* kStoredParts[] = {"_data", "_idx", "_config"};

// Replaces the stored parts of each table with those of the table of the same name in
// the database attached as part<t>: the tables become what the ones apart were.
std::string CopyTablesSql() {
  std::string sql = "BEGIN;";
  const std::vector<std::pair<bool, int>> tables = Tables();
  for (size_t t = 0; t < tables.size(); ++t)
    for (const char* stored : kStoredParts) {
      const std::string name = TableName(tables[t].first, tables[t].second) + stored;
      const std::string from = "part" + std::to_string(t) + "." + name;
      sql += "DELETE FROM main." + name + "; INSERT INTO main." + name + " SELECT * FROM " +
             from + ";";
    }
  return sql + "COMMIT";
}

// Before anything is written: pages of 8 KB; pages freed by the final merge given back
// at the commit (the file holds no free pages); no journal (a new file that takes
// its place by rename once complete needs none); one transaction.
constexpr const char* kFileSettings =
    "PRAGMA page_size=8192; PRAGMA auto_vacuum=FULL; PRAGMA journal_mode=OFF; "
    "PRAGMA synchronous=OFF";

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

bool Prepare(sqlite3* db, const char* sql, TStmt* out, std::string* error) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return Fail(db, error);
  out->reset(raw);
  return true;
}

// A token as an FTS5 string: in double quotes, its own quotes doubled, so that no token
// is ever read as an operator, a column filter or a prefix.
std::string QuotedToken(const std::string& token) {
  std::string out = "\"";
  for (char c : token) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// Every token of every word, all required (the index has no places to match a phrase).
std::string MatchOf(const TSearchTerms& terms) {
  std::string match;
  for (const std::vector<std::string>& word : terms.Words)
    for (const std::string& token : word) {
      if (!match.empty()) match += ' ';
      match += QuotedToken(token);
    }
  return match;
}

// How many different tokens the words of terms have.
size_t DistinctTokens(const TSearchTerms& terms) {
  std::unordered_set<std::string_view> tokens;
  for (const std::vector<std::string>& word : terms.Words)
    for (const std::string& token : word) tokens.insert(token);
  return tokens.size();
}

// Whether a headword of size class sizeClass (one token, two, more) may hold distinct
// different tokens: a headword of fewer tokens cannot, and its table is not asked.
bool HeadClassMayHold(int sizeClass, size_t distinct) {
  return sizeClass == kHeadClasses - 1 || size_t(sizeClass) + 1 >= distinct;
}

}  // namespace

struct TSearchIndexWriter::TState {
  sqlite3* Db = nullptr;
  int Table = kAllTables;      // the one table written, or kAllTables
  std::vector<TStmt> Inserts;  // one per table written, in the order of Tables()
  std::string Document;        // the text of the record being added to a words table
  std::string Path;
  bool Finished = false;
  ~TState() {
    Inserts.clear();
    if (Db) sqlite3_close(Db);
    if (!Finished && !Path.empty()) std::remove(Path.c_str());
  }
};

TSearchIndexWriter::TSearchIndexWriter() = default;
TSearchIndexWriter::~TSearchIndexWriter() = default;

namespace {

// A new file, never one a link names. Each connection is used by one thread at a time.
constexpr int kNewFile = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE |
                         SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;

}  // namespace

bool TSearchIndexWriter::Create(const std::string& path, std::string* error) {
  return Open(path, kNewFile, kAllTables, error) && Begin(error);
}

bool TSearchIndexWriter::CreateTemporary(std::string* error) {
  // SQLite makes an unnamed file for an empty name and removes it at close.
  // Its connection goes to a TSearchIndex, which may be queried from several threads.
  return Open("", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kAllTables, error) && Begin(error);
}

bool TSearchIndexWriter::CreateTable(const std::string& path, int table, std::string* error) {
  if (table < 0 || table >= kSearchIndexTables) {
    if (error) *error = "search index: no table " + std::to_string(table);
    return false;
  }
  return Open(path, kNewFile, table, error) && Begin(error);
}

bool TSearchIndexWriter::CreateForTables(const std::string& path, std::string* error) {
  // The tables stay untouched until FinishFrom fills them.
  return Open(path, kNewFile, kAllTables, error);
}

bool TSearchIndexWriter::Open(const std::string& path, int flags, int table, std::string* error) {
  FState = std::make_unique<TState>();
  // SQLite opens a file that is there already (an empty one as a new database): the file
  // is made here, so that one there already is refused and left as it is.
  if (flags & SQLITE_OPEN_EXCLUSIVE) {
    TOsFile made;
    if (!made.CreateNew(path, 0644) || !made.Close()) {
      if (error) *error = "search index: cannot create " + path + " (it is there already?)";
      return false;
    }
    FState->Path = path;  // the file is this writer's from here on
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    Fail(db, error);
    sqlite3_close(db);
    return false;
  }
  FState->Db = db;
  FState->Path = path;
  FState->Table = table;
  return Exec(db, kFileSettings, error) && Exec(db, CreateSql(table).c_str(), error);
}

bool TSearchIndexWriter::Begin(std::string* error) {
  sqlite3* db = FState->Db;
  if (!Exec(db, "BEGIN", error) || !Exec(db, BuildSettingsSql(FState->Table).c_str(), error))
    return false;
  const std::vector<std::pair<bool, int>> tables = Tables();
  for (int t = 0; t < int(tables.size()); ++t) {
    if (FState->Table != kAllTables && t != FState->Table) continue;
    const std::string sql =
        ForTable("INSERT INTO $(rowid, @) VALUES(?, ?)", tables[t].first, tables[t].second);
    FState->Inserts.emplace_back();
    if (!::Prepare(db, sql.c_str(), &FState->Inserts.back(), error)) return false;
  }
  return true;
}

namespace {

bool Insert(sqlite3* db, sqlite3_stmt* s, int32_t recNo, std::string_view text, std::string* error) {
  sqlite3_bind_int(s, 1, recNo);
  sqlite3_bind_text(s, 2, text.data(), int(text.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE || Fail(db, error);
}

}  // namespace

bool TSearchIndexWriter::Add(int32_t recNo, std::string_view headword, std::string_view text,
                             std::string* error) {
  if (!FState || FState->Table != kAllTables || FState->Inserts.empty()) {
    if (error) *error = "search index: not open for every table";
    return false;
  }
  std::string& document = FState->Document;
  document.assign(headword).append("\n").append(text);
  if (document.size() >= size_t(INT32_MAX)) {
    if (error) *error = "search index: record " + std::to_string(recNo) + " is too long";
    return false;
  }
  const size_t words = size_t(SearchWordsTable(document.size()));
  const size_t head = size_t(SearchHeadTable(SearchHeadClass(headword)));
  return Insert(FState->Db, FState->Inserts[words].get(), recNo, document, error) &&
         Insert(FState->Db, FState->Inserts[head].get(), recNo, headword, error);
}

bool TSearchIndexWriter::AddToTable(int32_t recNo, std::string_view text, std::string* error) {
  if (!FState || FState->Table == kAllTables || FState->Inserts.empty()) {
    if (error) *error = "search index: not open for one table";
    return false;
  }
  if (text.size() >= size_t(INT32_MAX)) {
    if (error) *error = "search index: record " + std::to_string(recNo) + " is too long";
    return false;
  }
  return Insert(FState->Db, FState->Inserts.front().get(), recNo, text, error);
}

bool TSearchIndexWriter::Merge(std::string* error) {
  FState->Inserts.clear();
  return Exec(FState->Db, OptimizeSql(FState->Table).c_str(), error);
}

bool TSearchIndexWriter::FinishFrom(const std::vector<std::string>& tablePaths,
                                    std::string* error) {
  if (!FState || !FState->Db || !FState->Inserts.empty() ||
      tablePaths.size() != size_t(kSearchIndexTables)) {
    if (error) *error = "search index: not made to be filled from its tables";
    return false;
  }
  sqlite3* db = FState->Db;
  for (size_t t = 0; t < tablePaths.size(); ++t) {
    const std::string attach = "ATTACH DATABASE ?1 AS part" + std::to_string(t);
    TStmt s;
    if (!::Prepare(db, attach.c_str(), &s, error)) return false;
    sqlite3_bind_text(s.get(), 1, tablePaths[t].data(), int(tablePaths[t].size()), SQLITE_STATIC);
    if (sqlite3_step(s.get()) != SQLITE_DONE) return Fail(db, error);
  }
  if (!Exec(db, CopyTablesSql().c_str(), error)) return false;
  for (size_t t = 0; t < tablePaths.size(); ++t)
    if (!Exec(db, ("DETACH DATABASE part" + std::to_string(t)).c_str(), error)) return false;
  if (sqlite3_close(db) != SQLITE_OK) return Fail(db, error);
  FState->Db = nullptr;
  FState->Finished = true;
  return true;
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
  return index->Prepare(error);
}

bool TSearchTerms::HasPhrase() const {
  return std::any_of(Words.begin(), Words.end(), [](const auto& w) { return w.size() > 1; });
}

TSearchTerms SearchTermsOf(const std::vector<std::string>& words) {
  TSearchTerms terms;
  for (const std::string& w : words) {
    std::vector<std::string> tokens = TSearchTokenizer::OfThisThread().Folded(w);
    if (!tokens.empty()) terms.Words.push_back(std::move(tokens));
  }
  return terms;
}

TSearchIndex::TSearchIndex() = default;
TSearchIndex::~TSearchIndex() { Close(); }

void TSearchIndex::Close() {
  for (sqlite3_stmt* q : FQueries) sqlite3_finalize(q);
  FQueries.clear();
  if (FDb) sqlite3_close(FDb);
  FDb = nullptr;
}

bool TSearchIndex::Prepare(std::string* error) {
  for (const auto& [heads, c] : Tables()) {
    // In record order, FTS5's own: the statement stops where the caller does.
    const std::string sql = ForTable("SELECT rowid FROM $ WHERE $ MATCH ?1", heads, c);
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v3(FDb, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &q, nullptr) !=
        SQLITE_OK) {
      Fail(FDb, error);
      Close();
      return false;
    }
    FQueries.push_back(q);
  }
  return true;
}

namespace {

// The form of the index at db: PRAGMA user_version (0 when it cannot be read).
int VersionOf(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  int version = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &raw, nullptr) == SQLITE_OK &&
      sqlite3_step(raw) == SQLITE_ROW) {
    version = sqlite3_column_int(raw, 0);
  }
  sqlite3_finalize(raw);
  return version;
}

// Whether db is an index of the first form: one FTS5 table "search" of headword and text.
bool IsFirstForm(sqlite3* db) {
  sqlite3_stmt* probe = nullptr;
  const bool first = sqlite3_prepare_v2(db, "SELECT rowid FROM search WHERE search MATCH 'x' LIMIT 0",
                                        -1, &probe, nullptr) == SQLITE_OK;
  sqlite3_finalize(probe);
  return first;
}

}  // namespace

bool TSearchIndex::Open(const std::string& path, std::string* error) {
  Close();
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(path.c_str(), &FDb, flags, nullptr) != SQLITE_OK) {
    Fail(FDb, error);
    Close();
    return false;
  }
  // Nothing writes an index once it is in place (a rebuild makes a new file): the read
  // lock is taken at the first query and kept, so that the pages read stay in the
  // cache and no query locks the file again.
  sqlite3_exec(FDb, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
  const int version = VersionOf(FDb);
  if (version == kSearchIndexVersion && Prepare(nullptr)) return true;
  if (error) {
    const bool older = version < kSearchIndexVersion && IsFirstForm(FDb);
    *error = "search index: " + path +
             (older ? " is of an older form and needs a rebuild" : " is not a search index");
  }
  Close();
  return false;
}

bool TSearchIndex::QueryTable(sqlite3_stmt* query, const std::string& match, bool inHeadword,
                              double score, size_t limit, const TKeep& keep,
                              std::unordered_set<int32_t>* seen, std::vector<TSearchHit>* hits,
                              std::string* error) const {
  sqlite3_reset(query);
  sqlite3_bind_text(query, 1, match.data(), int(match.size()), SQLITE_STATIC);
  int rc = SQLITE_DONE;
  while (hits->size() < limit && (rc = sqlite3_step(query)) == SQLITE_ROW) {
    TSearchHit hit{sqlite3_column_int(query, 0), inHeadword, score};
    if (!seen->insert(hit.RecNo).second) continue;
    if (!keep || keep(&hit)) hits->push_back(hit);
  }
  const bool ok = hits->size() >= limit || rc == SQLITE_DONE;
  sqlite3_reset(query);
  sqlite3_clear_bindings(query);
  return ok || Fail(FDb, error);
}

bool TSearchIndex::QueryTables(const std::string& match, bool heads, size_t limit,
                               std::unordered_set<int32_t>* seen, std::vector<TSearchHit>* hits,
                               std::string* error) const {
  const std::vector<std::pair<bool, int>> tables = Tables();
  for (size_t t = 0; t < tables.size() && hits->size() < limit; ++t) {
    if (tables[t].first != heads) continue;
    const double score = double(tables[t].second);
    if (!QueryTable(FQueries[t], match, heads, score, limit, nullptr, seen, hits, error))
      return false;
  }
  return true;
}

bool TSearchIndex::Query(const std::vector<std::string>& words, size_t limit,
                         std::vector<TSearchHit>* hits, std::string* error,
                         const TKeep& keep) const {
  hits->clear();
  const TSearchTerms terms = SearchTermsOf(words);
  if (terms.Words.empty() || limit == 0) return true;
  if (!FDb) {
    if (error) *error = "search index: not open";
    return false;
  }
  const std::string match = MatchOf(terms);
  const size_t distinct = DistinctTokens(terms);
  std::unordered_set<int32_t> seen;
  const std::vector<std::pair<bool, int>> tables = Tables();
  // The first limit + 1 hits of the words tables. When there are no more than limit,
  // they are every match: keep tells which of them hold the words in the headword, and
  // the headword tables need not be asked (a query of rare words reads fewer tables).
  // Else they follow the headword matches, before the words tables are asked again.
  std::vector<TSearchHit> first;
  if (keep && limit < SIZE_MAX) {
    std::unordered_set<int32_t> firstSeen;
    if (!QueryTables(match, false, limit + 1, &firstSeen, &first, error)) return false;
    if (first.size() <= limit) {
      for (TSearchHit& hit : first)
        if (keep(&hit)) hits->push_back(hit);
      std::stable_partition(hits->begin(), hits->end(), [](const TSearchHit& h) { return h.InHeadword; });
      return true;
    }
  }
  for (size_t t = 0; t < tables.size() && hits->size() < limit; ++t) {
    const auto [heads, sizeClass] = tables[t];
    if (!heads && !first.empty()) {
      for (size_t i = 0; i < first.size() && hits->size() < limit; ++i)
        if (seen.insert(first[i].RecNo).second && keep(&first[i])) hits->push_back(first[i]);
      first.clear();
      // The words tables again, for what keep left out: the hits seen are passed over.
      t = kHeadClasses - 1;
      continue;
    }
    if (heads && !HeadClassMayHold(sizeClass, distinct)) continue;
    if (!QueryTable(FQueries[t], match, heads, double(sizeClass), limit, keep, &seen, hits, error))
      return false;
  }
  return true;
}

int SearchHeadTable(int headClass) { return std::clamp(headClass, 0, kHeadClasses - 1); }

int SearchWordsTable(size_t textSize) {
  return kHeadClasses + ClassOf(textSize, kWordClassBytes, kWordClasses);
}

int SearchHeadClass(std::string_view headword) {
  int tokens = 0;
  TSearchTokenizer::OfThisThread().ForEach(headword, [&](const TSearchToken&) {
    return ++tokens < kHeadClasses;
  });
  return std::max(tokens - 1, 0);
}

namespace {

// A token and its first 8 bytes as a number, the first byte highest (zeros past its
// end): tokens (which hold no zero byte) compare as their numbers do, unless both
// begin with the same 8 bytes.
struct TSortedToken {
  uint64_t Head;
  std::string_view Text;
  bool operator<(const TSortedToken& other) const {
    return Head != other.Head ? Head < other.Head : Text < other.Text;
  }
};

uint64_t HeadOf(std::string_view token) {
  uint64_t head = 0;
  for (size_t i = 0; i < 8; ++i)
    head = head << 8 | (i < token.size() ? static_cast<unsigned char>(token[i]) : 0u);
  return head;
}

}  // namespace

std::string IndexedTokens(std::string_view headword, std::string_view text) {
  // The tokens one after the other in one buffer, and where each ends there: no
  // allocation for each token.
  thread_local std::string buffer;
  thread_local std::vector<size_t> ends;
  thread_local std::vector<TSortedToken> tokens;
  buffer.clear();
  ends.clear();
  const auto keep = [](const TSearchToken& t) {
    buffer.append(t.Folded);
    ends.push_back(buffer.size());
    return true;
  };
  TSearchTokenizer::OfThisThread().ForEach(headword, keep);
  TSearchTokenizer::OfThisThread().ForEach(text, keep);
  tokens.clear();
  for (size_t i = 0, start = 0; i < ends.size(); start = ends[i++]) {
    const std::string_view token(buffer.data() + start, ends[i] - start);
    tokens.push_back({HeadOf(token), token});
  }
  std::sort(tokens.begin(), tokens.end());
  std::string out;
  out.reserve(buffer.size() + tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0 && tokens[i].Text == tokens[i - 1].Text) continue;
    if (!out.empty()) out += ' ';
    out += tokens[i].Text;
  }
  return out;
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
