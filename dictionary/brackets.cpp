#include "dictionary/brackets.h"

#include <algorithm>

namespace {

// The brackets left open while a text is walked, innermost last: positions in
// the text, kept in place while they are few.
class TOpenStack {
 public:
  void Push(size_t at) {
    if (size_ < kInPlace) inPlace_[size_] = at;
    else more_.push_back(at);
    ++size_;
  }
  void Pop() {
    if (size_ > kInPlace) more_.pop_back();
    --size_;
  }
  size_t Back() const { return At(size_ - 1); }
  size_t At(size_t i) const { return i < kInPlace ? inPlace_[i] : more_[i - kInPlace]; }
  size_t Size() const { return size_; }

 private:
  static constexpr size_t kInPlace = 16;
  size_t inPlace_[kInPlace] = {};
  std::vector<size_t> more_;
  size_t size_ = 0;
};

// Walks the brackets of a text as they nest (brackets.h): calls onPair(open,
// close) for each match, in the order they close, and onLone(at) for each
// bracket without one. Every open is passed over once at most.
template <typename TOnPair, typename TOnLone>
void WalkBrackets(std::string_view text, TOnPair onPair, TOnLone onLone) {
  TOpenStack open;
  size_t openOfKind[3] = {0, 0, 0};
  for (size_t i = 0; i < text.size(); ++i) {
    const int kind = BracketKind(text[i]);
    if (kind < 0) continue;
    if (IsOpenBracket(text[i])) {
      open.Push(i);
      ++openOfKind[kind];
    } else if (openOfKind[kind] == 0) {
      onLone(i);
    } else {
      for (; BracketKind(text[open.Back()]) != kind; open.Pop()) {
        onLone(open.Back());
        --openOfKind[BracketKind(text[open.Back()])];
      }
      onPair(open.Back(), i);
      --openOfKind[kind];
      open.Pop();
    }
  }
  for (size_t k = 0; k < open.Size(); ++k) onLone(open.At(k));
}

}  // namespace

TLoneBrackets LoneBrackets(std::string_view text) {
  TLoneBrackets lone;
  WalkBrackets(text, [](size_t, size_t) {},
               [&](size_t at) { ++(IsOpenBracket(text[at]) ? lone.Opens : lone.Closes); });
  return lone;
}

TBracketMatch MatchBrackets(std::string_view text) {
  TBracketMatch b;
  WalkBrackets(
      text, [&](size_t open, size_t close) { b.Pairs.emplace_back(open, close); },
      [&](size_t at) { (IsOpenBracket(text[at]) ? b.LoneOpens : b.LoneCloses).push_back(at); });
  std::sort(b.LoneOpens.begin(), b.LoneOpens.end());
  return b;
}

std::vector<TBracketSpan> OutermostBrackets(std::vector<TBracketSpan> pairs) {
  std::sort(pairs.begin(), pairs.end());
  std::vector<TBracketSpan> outer;
  for (const TBracketSpan& p : pairs)
    if (outer.empty() || p.first > outer.back().second) outer.push_back(p);
  return outer;
}
