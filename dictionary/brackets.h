// The brackets ( ), [ ] and { } of a text, matched as they nest: a close
// matches the nearest open of its kind still open, and the opens between them
// are left without a match; a close with no open of its kind before it has
// none either. Every routine here is linear in the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace bracket_detail {
// 1, 2, 3 for the three kinds of bracket, 0 for any other byte.
inline constexpr std::array<uint8_t, 256> kKinds = [] {
  std::array<uint8_t, 256> kinds{};
  kinds['('] = kinds[')'] = 1;
  kinds['['] = kinds[']'] = 2;
  kinds['{'] = kinds['}'] = 3;
  return kinds;
}();
}  // namespace bracket_detail

// 0, 1, 2 for the three kinds of bracket, -1 for any other byte.
inline int BracketKind(char c) { return bracket_detail::kKinds[static_cast<uint8_t>(c)] - 1; }
inline bool IsOpenBracket(char c) { return c == '(' || c == '[' || c == '{'; }
// The close of an open bracket.
inline char CloseOfBracket(char open) { return ")]}"[BracketKind(open)]; }

// How many brackets of a text have no match.
struct TLoneBrackets {
  size_t Opens = 0, Closes = 0;
  bool Any() const { return Opens + Closes > 0; }
};
TLoneBrackets LoneBrackets(std::string_view text);

using TBracketSpan = std::pair<size_t, size_t>;  // where a bracket opens and where it closes

struct TBracketMatch {
  std::vector<TBracketSpan> Pairs;            // nested or apart, in the order they close
  std::vector<size_t> LoneOpens, LoneCloses;  // brackets without a match, in text order
};
TBracketMatch MatchBrackets(std::string_view text);

// The pairs inside no other pair, in text order.
std::vector<TBracketSpan> OutermostBrackets(std::vector<TBracketSpan> pairs);
