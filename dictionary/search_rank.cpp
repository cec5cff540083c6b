// Ranking and snippets of search hits (search_index.h: HoldsTerms, RankAndSnip), worked
// out from the hits' article text: the index keeps no places of the words.
#include "dictionary/search_index.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/search_tokens.h"

namespace {

// Where the words of a query stand in a text, in token numbers.
struct TPlace {
  uint32_t Start, End;  // the word's tokens [Start, End), side by side
  size_t Word;          // its number in the query
};
struct TPlaces {
  std::vector<TPlace> All;                     // by Start
  size_t WordsFound = 0;                       // how many of the query's words stand there
  std::vector<uint32_t> TokenStart, TokenEnd;  // bytes of each token read
  bool Cut = false;                            // the text holds more tokens than were read
};

// A snippet is about kSnippetTokens tokens of the text.
constexpr uint32_t kSnippetTokens = 12;

// The places of the words in text. With firstOnly, the text is read only as far as
// the snippet around the first place needs (a query of one word: nothing to weigh).
TPlaces PlacesOf(const TSearchTerms& terms, std::string_view text, bool firstOnly = false) {
  TPlaces places;
  const size_t words = terms.Words.size();
  // For each word and each k, whether its first k tokens stand in a row up to the
  // token read (several k at once: "a a b" in "a a a b").
  std::vector<std::vector<char>> partial(words);
  for (size_t w = 0; w < words; ++w) partial[w].assign(terms.Words[w].size() + 1, 0);
  std::vector<bool> found(words, false);
  places.TokenStart.reserve(text.size() / 4);
  places.TokenEnd.reserve(text.size() / 4);
  uint32_t number = 0;
  TSearchTokenizer::OfThisThread().ForEach(text, [&](const TSearchToken& t) {
    if (firstOnly && !places.All.empty() && number > places.All[0].End + kSnippetTokens) {
      places.Cut = true;
      return false;
    }
    places.TokenStart.push_back(t.Start);
    places.TokenEnd.push_back(t.End);
    ++number;
    for (size_t w = 0; w < words; ++w) {
      const std::vector<std::string>& tokens = terms.Words[w];
      std::vector<char>& held = partial[w];
      held[0] = 1;
      for (size_t k = tokens.size(); k > 0; --k) held[k] = held[k - 1] && tokens[k - 1] == t.Folded;
      if (!held[tokens.size()]) continue;
      places.All.push_back({number - uint32_t(tokens.size()), number, w});
      found[w] = true;
    }
    return true;
  });
  std::stable_sort(places.All.begin(), places.All.end(),
                   [](const TPlace& a, const TPlace& b) { return a.Start < b.Start; });
  places.WordsFound = size_t(std::count(found.begin(), found.end(), true));
  return places;
}

// The fewest tokens a piece of the text holding every word takes; kFar when some word
// is not there or they stand farther apart (all far pieces rank alike).
constexpr uint32_t kFar = 32;

uint32_t SpanOf(size_t words, const TPlaces& places) {
  if (places.WordsFound < words) return kFar;
  // The smallest window of places holding every word: two fingers over the places.
  std::vector<size_t> inside(words, 0);
  size_t held = 0, first = 0;
  uint32_t best = kFar;
  const std::vector<TPlace>& all = places.All;
  for (size_t last = 0; last < all.size(); ++last) {
    if (inside[all[last].Word]++ == 0) ++held;
    for (; held == words; ++first) {
      best = std::min(best, std::max(all[last].End, all[first].End) - all[first].Start);
      if (--inside[all[first].Word] == 0) --held;
    }
  }
  return best;
}

// The first and one past the last place of the window of kSnippetTokens tokens that
// begins at a place and holds the most different words (the earliest of equals).
std::pair<size_t, size_t> BestWindow(size_t words, const std::vector<TPlace>& all) {
  size_t bestFrom = 0, bestTo = 0, bestWords = 0;
  std::vector<bool> seen(words);
  for (size_t from = 0; from < all.size() && bestWords < words; ++from) {
    seen.assign(words, false);
    size_t held = 0, to = from;
    for (; to < all.size() && all[to].End <= all[from].Start + kSnippetTokens; ++to)
      if (!seen[all[to].Word]) seen[all[to].Word] = true, ++held;
    if (held > bestWords) bestFrom = from, bestTo = to, bestWords = held;
  }
  return {bestFrom, bestTo};
}

std::string SnippetOf(size_t words, const TPlaces& places, std::string_view text,
                      const std::string& open, const std::string& close) {
  const uint32_t count = uint32_t(places.TokenStart.size());
  if (count == 0) return std::string(text);
  const auto [bestFrom, bestTo] = BestWindow(words, places.All);
  // The words found stand in the middle of the snippet, when the text allows.
  uint32_t start = 0;
  if (bestTo > bestFrom) {
    const uint32_t first = places.All[bestFrom].Start, last = places.All[bestTo - 1].End;
    const uint32_t slack = kSnippetTokens - std::min(kSnippetTokens, last - first);
    start = first > slack / 2 ? first - slack / 2 : 0;
  }
  const uint32_t stop = std::min(count, start + kSnippetTokens);
  if (stop - start < kSnippetTokens) start = stop > kSnippetTokens ? stop - kSnippetTokens : 0;
  const bool whole = stop == count && !places.Cut;
  const size_t to = whole ? text.size() : places.TokenEnd[stop - 1];
  size_t at = start == 0 ? 0 : places.TokenStart[start];
  std::string out = start == 0 ? "" : "…";
  for (const TPlace& w : places.All) {
    if (w.Start < start || w.End > stop) continue;
    const size_t begin = places.TokenStart[w.Start], end = places.TokenEnd[w.End - 1];
    if (begin < at) continue;  // overlaps the word marked before
    out.append(text.substr(at, begin - at)).append(open);
    out.append(text.substr(begin, end - begin)).append(close);
    at = end;
  }
  out.append(text.substr(at, to - at));
  if (!whole) out += "…";
  return out;
}

}  // namespace

bool HoldsTerms(const TSearchTerms& terms, std::string_view text) {
  return PlacesOf(terms, text).WordsFound == terms.Words.size();
}

bool RankAndSnip(const std::vector<TSearchHit>& hits, const std::vector<std::string>& texts,
                 const std::vector<std::string>& words, size_t limit, const std::string& open,
                 const std::string& close, std::vector<TSearchResult>* results,
                 std::string* error) {
  results->clear();
  if (hits.empty()) return true;
  if (!TSearchTokenizer::OfThisThread().Ready()) {
    if (error) *error = "search index: no tokenizer for ranking the hits";
    return false;
  }
  const TSearchTerms terms = SearchTermsOf(words);
  const size_t count = std::min(hits.size(), texts.size()), n = terms.Words.size();
  std::vector<TPlaces> places(count);
  std::vector<uint32_t> spans(count);
  for (size_t i = 0; i < count; ++i) {
    places[i] = PlacesOf(terms, texts[i], n == 1);
    spans[i] = SpanOf(n, places[i]);
  }
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (hits[a].InHeadword != hits[b].InHeadword) return hits[a].InHeadword;
    if (spans[a] != spans[b]) return spans[a] < spans[b];
    return hits[a].Score < hits[b].Score;
  });
  if (order.size() > limit) order.resize(limit);
  for (size_t i : order)
    results->push_back({hits[i].RecNo, SnippetOf(n, places[i], texts[i], open, close)});
  return true;
}
