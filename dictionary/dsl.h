// DSL dictionaries (NAME.dsl, NAME.dsl.dz): the reader and its parts, open to
// tests and fuzzing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/source_io.h"

// Feeds the cards of the DSL file at path to sink. False with *error set when it
// cannot be read or is not a DSL dictionary.
bool ReadDsl(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
             std::string* error);

// The text of a DSL file as UTF-8: UTF-16 LE or BE after its byte-order mark,
// UTF-8 with or without one. A broken UTF-16 unit becomes U+FFFD.
std::string DslToUtf8(std::string_view bytes);

struct TDslCard {
  std::vector<std::string> Headwords;  // keys: unsorted parts and escapes resolved
  std::vector<std::string> Parts;      // translation parts, one per card line
  std::string Article;  // the card's lines in the stored form (rich_text.h); empty: Parts say all
};

// Cards of a DSL text (UTF-8): headers (#NAME ...) skipped, {{comments}}
// dropped, tags removed, media [s]...[/s] dropped, escapes resolved, ~ replaced
// by the card's first headword. onCard is called for every card.
template <typename TOnCard>
void ParseDsl(std::string_view text, TOnCard onCard);

// One card from its headword lines and body lines.
TDslCard MakeDslCard(const std::vector<std::string_view>& heads,
                     const std::vector<std::string_view>& body);
// A DSL text without its {{comments}}; a "{{" never closed is kept as text.
std::string DropDslComments(std::string_view text);
// Where the first "{{" that is never closed by "}}" begins, or npos.
size_t UnclosedDslComment(std::string_view text);

template <typename TOnCard>
void ParseDsl(std::string_view text, TOnCard onCard) {
  const std::string clean = DropDslComments(text);
  std::vector<std::string_view> heads, body;
  auto flush = [&] {
    if (!heads.empty()) onCard(MakeDslCard(heads, body));
    heads.clear();
    body.clear();
  };
  bool inHeader = true;
  for (size_t start = 0; start < clean.size();) {
    size_t end = clean.find('\n', start);
    if (end == std::string::npos) end = clean.size();
    std::string_view line = std::string_view(clean).substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (inHeader && !line.empty() && line[0] == '#') continue;
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    inHeader = false;
    if (line[0] == ' ' || line[0] == '\t') {
      body.push_back(line);
    } else {
      if (!body.empty()) flush();
      heads.push_back(line);
    }
  }
  flush();
}
