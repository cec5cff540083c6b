/*
 * Splits text into folded tokens by driving FTS5's unicode61 tokenizer directly, with no table
 * involved. The constructor opens an in-memory SQLite connection, gets the FTS5 interface from it
 * and creates one tokenizer, kept in the state beside its connection. ForEach runs that tokenizer
 * over a text, and the C callback OnToken hands each token on to the caller's function. When a
 * setup step fails the state stays null, and ForEach then returns false.
 */
#include "dictionary/search_tokens.h"

#include <sqlite3.h>

namespace {

// FTS5's tokenizer interface (version 2 of fts5_api), as SQLite documents it; Debian
// ships no header for it. Only the leading members used here are declared.
struct TFts5Tokenizer;
using TTokenCallback = int (*)(void* context, int flags, const char* token, int size, int start,
                               int end);
// SQLite fills this struct through a pointer (FindTokenizer), so the order and signatures of its
// members must match FTS5's own.
struct TFts5TokenizerCalls {
  int (*Create)(void* userData, const char** args, int argCount, TFts5Tokenizer** out);
  void (*Delete)(TFts5Tokenizer*);
  int (*Tokenize)(TFts5Tokenizer*, void* context, int flags, const char* text, int size,
                  TTokenCallback each);
};
struct TFts5Api {
  int Version;
  int (*CreateTokenizer)(TFts5Api*, const char* name, void* userData, TFts5TokenizerCalls*,
                         void (*destroy)(void*));
  int (*FindTokenizer)(TFts5Api*, const char* name, void** userData, TFts5TokenizerCalls*);
};
constexpr int kTokenizeDocument = 0x0004;

// The FTS5 interface of db; null when db has no FTS5.
TFts5Api* Fts5Of(sqlite3* db) {
  TFts5Api* api = nullptr;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &s, nullptr) == SQLITE_OK) {
    // fts5() writes the interface's address into api while the statement is stepped; the type
    // string must be exactly this one, or api stays null.
    sqlite3_bind_pointer(s, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(s);
  }
  sqlite3_finalize(s);
  return api && api->Version >= 2 ? api : nullptr;
}

struct TCallContext {
  const std::function<bool(const TSearchToken&)>* Each;
  int Size;
};

int OnToken(void* context, int, const char* token, int size, int start, int end) {
  const auto* c = static_cast<TCallContext*>(context);
  // The tokenizer's offsets lie within the text; checked all the same.
  if (start < 0 || end < start || end > c->Size || size < 0) return SQLITE_OK;
  const bool more =
      (*c->Each)(TSearchToken{std::string_view(token, size_t(size)), uint32_t(start), uint32_t(end)});
  return more ? SQLITE_OK : SQLITE_DONE;  // SQLITE_DONE stops the tokenizer, as asked
}

}  // namespace

struct TSearchTokenizer::TState {
  sqlite3* Db = nullptr;
  TFts5TokenizerCalls Calls{};
  TFts5Tokenizer* Tokenizer = nullptr;
  // The tokenizer goes before the connection whose FTS5 made it. This also cleans up after the
  // constructor's early returns, when either may still be null.
  ~TState() {
    if (Tokenizer) Calls.Delete(Tokenizer);
    sqlite3_close(Db);
  }
};

TSearchTokenizer::TSearchTokenizer() {
  auto state = std::make_unique<TState>();
  if (sqlite3_open_v2(":memory:", &state->Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
  TFts5Api* api = Fts5Of(state->Db);
  void* userData = nullptr;
  if (!api || api->FindTokenizer(api, "unicode61", &userData, &state->Calls) != SQLITE_OK) return;
  const char* args[] = {"remove_diacritics", "2"};
  if (state->Calls.Create(userData, args, 2, &state->Tokenizer) != SQLITE_OK) {
    // Keeps the destructor from calling Delete on whatever a failed Create left here.
    state->Tokenizer = nullptr;
    return;
  }
  FState = std::move(state);
}

TSearchTokenizer::~TSearchTokenizer() = default;

bool TSearchTokenizer::ForEach(std::string_view text,
                               const std::function<bool(const TSearchToken&)>& each) const {
  if (!FState) return false;
  // The tokenizer takes sizes as int, so a longer text is read only up to its first 2147483647
  // bytes.
  if (text.size() > size_t(INT32_MAX)) text = text.substr(0, size_t(INT32_MAX));
  TCallContext context{&each, int(text.size())};
  const int rc = FState->Calls.Tokenize(FState->Tokenizer, &context, kTokenizeDocument,
                                        text.data(), int(text.size()), &OnToken);
  // SQLITE_DONE comes from OnToken when the caller wanted no more tokens, so it counts as success.
  return rc == SQLITE_OK || rc == SQLITE_DONE;
}

std::vector<std::string> TSearchTokenizer::Folded(std::string_view text) const {
  std::vector<std::string> tokens;
  ForEach(text, [&](const TSearchToken& t) {
    tokens.emplace_back(t.Folded);
    return true;
  });
  return tokens;
}

const TSearchTokenizer& TSearchTokenizer::OfThisThread() {
  thread_local const TSearchTokenizer tokenizer;
  return tokenizer;
}
