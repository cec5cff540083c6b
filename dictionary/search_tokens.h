// The words of a text as the search index sees them: SQLite FTS5's own unicode61
// tokenizer with remove_diacritics 2, taken through FTS5's tokenizer interface, so that
// ranking and snippets, computed from the article text, see exactly the tokens the
// index matched (lower case, no diacritics: "Fișier" gives "fisier").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The tokenizer argument the index's tables are created with.
#define VEXA_SEARCH_TOKENIZER "tokenize='unicode61 remove_diacritics 2'"

// One token of a text: its folded form and where it stands in the text (bytes).
struct TSearchToken {
  std::string_view Folded;  // valid only during the call that hands it out
  uint32_t Start = 0;
  uint32_t End = 0;
};

class TSearchTokenizer {
 public:
  // Gets the tokenizer from an SQLite connection of its own. Ready() tells whether that
  // worked (it fails only without memory or without FTS5).
  TSearchTokenizer();
  ~TSearchTokenizer();
  TSearchTokenizer(const TSearchTokenizer&) = delete;
  TSearchTokenizer& operator=(const TSearchTokenizer&) = delete;

  bool Ready() const { return FState != nullptr; }
  // Calls each for the tokens of text in order, until each returns false; false when
  // the tokenizer failed.
  bool ForEach(std::string_view text, const std::function<bool(const TSearchToken&)>& each) const;
  // The folded tokens of text, in order.
  std::vector<std::string> Folded(std::string_view text) const;

  // The tokenizer of the calling thread, made at its first use.
  static const TSearchTokenizer& OfThisThread();

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};
