#include "dictionary/builder.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "base/codepage/codepage.h"
#include "dataset/table_paths.h"
#include "dictionary/clip_text.h"
#include "dictionary/dict_text.h"
#include "dictionary/progress.h"
#include "engine/paradox.h"
#include "engine/pdx_memo.h"

namespace {

constexpr const char* kJoin = "; ";
constexpr uint64_t kArenaLimit = uint64_t{1} << 30;  // text kept from all sources
constexpr int64_t kPairsPerRecord = 8;  // pairs a direction takes per record it can hold
constexpr size_t kMaxTranslation = size_t{1} << 20;
constexpr size_t kPrefixBytes = 4;  // of the key, held in a pair for sorting
constexpr size_t kLinearDedup = 8;  // groups up to this size are checked pairwise
constexpr size_t kPrefetchAhead = 8;  // pairs ahead whose entry is fetched while writing
constexpr size_t kArticleLead = 0;  // article bytes kept in the record besides the memo file
constexpr const char* kInvertedDash = " \u2014 ";  // "headword — short translation"
constexpr const char* kNothingLeft = "headword of nothing but characters left out (other scripts)";

// Arena texts: a length (7 bits a byte, low bits first, top bit = more) then the bytes.
void AppendSized(std::string& arena, std::string_view bytes) {
  uint64_t n = bytes.size();
  do {
    uint8_t b = n & 0x7F;
    n >>= 7;
    arena.push_back(static_cast<char>(n ? b | 0x80 : b));
  } while (n);
  arena.append(bytes);
}

inline std::string_view ArenaText(const std::string& arena, uint32_t at) {
  if (at < arena.size() && static_cast<uint8_t>(arena[at]) < 0x80)  // the usual one-byte length
    return std::string_view(arena).substr(at + 1, static_cast<uint8_t>(arena[at]));
  uint64_t n = 0;
  size_t i = at;
  for (int shift = 0; i < arena.size() && shift < 64; shift += 7) {
    uint8_t b = static_cast<uint8_t>(arena[i++]);
    n |= uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) break;
  }
  return std::string_view(arena).substr(std::min(i, arena.size()), n);
}

// The headword form of UTF-8 text in Windows-1250 (IPA and other scripts left out).
std::string HeadwordFormOf(std::string_view utf8) {
  const bool ascii =
      std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii) return std::string(utf8);
  std::string form;
  Utf8ToCodePageClosest(utf8, kDictCodePage, TClosestFor::Headword, form);
  return form;
}

// Four bytes of the lower-case key from depth on, high byte first, zero-filled.
uint32_t LowerPrefix(std::string_view key, size_t depth = 0) {
  uint32_t p = 0;
  for (size_t i = depth; i < depth + kPrefixBytes; ++i)
    p = (p << 8) | (i < key.size() ? LowerDictByte(static_cast<uint8_t>(key[i])) : 0);
  return p;
}

bool IsOpen(char c) { return c == '(' || c == '['; }
char CloseOf(char c) { return c == '(' ? ')' : ']'; }

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Where the bracket opened at s[0] closes, or npos.
size_t MatchingClose(std::string_view s) {
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == s[0]) ++depth;
    else if (s[i] == CloseOf(s[0]) && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// Where the bracket closed at s.back() opens, or npos.
size_t MatchingOpen(std::string_view s) {
  const char close = s.back(), open = close == ')' ? '(' : '[';
  int depth = 0;
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] == close) ++depth;
    else if (s[i] == open && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// "1. a abandona" -> "a abandona"; "2) x" -> "x".
std::string_view WithoutNumbering(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i > 0 && i + 1 < text.size() && (text[i] == '.' || text[i] == ')') && text[i + 1] == ' ')
    return text.substr(i + 2);
  return text;
}

}  // namespace

std::vector<std::string_view> TranslationTerms(std::string_view text) {
  std::vector<std::string_view> terms;
  int depth = 0;
  size_t start = 0;
  auto cut = [&](size_t end) {
    std::string_view term =
        TrimSpaces(WithoutNumbering(TrimSpaces(text.substr(start, end - start))));
    if (!term.empty()) terms.push_back(term);
    start = end + 1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    else if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    else if ((c == ';' || c == ',') && depth == 0) cut(i);
  }
  cut(text.size());
  return terms;
}

namespace {

// The files of a direction, all named after its table by the dataset's rules.
TDirectionLayout Layout(const std::string& table, TPdxField key, TPdxField text) {
  const std::string foldTable = FoldedTableName(table);
  const TPdxField article{"ARTICOL", pxtBlob, static_cast<uint8_t>(kPdxMemoRefSize + kArticleLead)};
  const std::string memo = table.substr(0, table.rfind('.')) + ".MB";
  return {table,  IndexFileName(table), foldTable, IndexFileName(foldTable), memo, key, text,
          article};
}

}  // namespace

TDirectionLayout EnglishRomanianLayout() {
  return Layout(kEnglishRomanianTable, {"ENGLEZA", pxtAlpha, 31} /* until Plan */,
                {"ROMANA", pxtAlpha, 70});
}

TDirectionLayout RomanianEnglishLayout() {
  return Layout(kRomanianEnglishTable, {"ROMANA", pxtAlpha, 32} /* until Plan */,
                {"ENGLEZA", pxtAlpha, 75});
}

int64_t MaxRecords(const TDirectionLayout& layout) {
  const int64_t perBlock = (kPdxDefaultBlockSize - kParadoxBlockHeader) /
                           (layout.Key.Size + layout.Text.Size + layout.Article.Size);
  return perBlock * kPdxMaxBlocks;
}

std::string_view CutAtBlank(std::string_view text, size_t width, bool utf8) {
  if (text.size() <= width) return text;
  size_t cut = text.rfind(' ', width);
  if (cut == std::string_view::npos || cut < width / 2) {
    cut = width;
    while (utf8 && cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  text = text.substr(0, cut);
  while (!text.empty() && (text.back() == ' ' || text.back() == ';')) text.remove_suffix(1);
  return text;
}

std::string InvertedLine(std::string_view headword, std::string_view shortText) {
  return std::string(headword).append(kInvertedDash).append(shortText);
}

namespace {

// The first width characters of UTF-8 text, in bytes.
size_t Utf8Width(std::string_view text, size_t width) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80 && chars++ == width) return i;
  return text.size();
}

// Adds a text to the join of *joined (texts joined with "; ", *chars the
// characters in it); answers false once the join is past width characters:
// what follows cannot change where it is cut.
bool JoinShort(std::string_view t, size_t width, std::string* joined, size_t* chars) {
  if (t.empty() || t.size() > kMaxTranslation) return true;
  if (!joined->empty()) {
    joined->append(kJoin);
    *chars += 2;
  }
  joined->append(t);
  for (char c : t) *chars += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return *chars <= width && joined->size() <= 4 * width;
}

// The join cut to width characters at a blank (its beginning: it stays in place).
void CutShort(size_t width, std::string* joined) {
  joined->resize(CutAtBlank(*joined, Utf8Width(*joined, width), /*utf8=*/true).size());
}

}  // namespace

std::string ShortOfLines(const std::vector<std::string>& texts, size_t width) {
  std::string joined;
  size_t chars = 0;
  for (std::string_view t : texts)
    if (!JoinShort(t, width, &joined, &chars)) break;
  CutShort(width, &joined);
  return joined;
}

void ShortOfArticleInto(std::string_view article, size_t width, std::string* out) {
  out->clear();
  size_t lines = 0, chars = 0;
  for (size_t at = 0; at <= article.size() && lines * 2 <= width; ++lines) {
    const size_t end = std::min(article.find('\n', at), article.size());
    if (!JoinShort(article.substr(at, end - at), width, out, &chars)) break;
    at = end + 1;
  }
  CutShort(width, out);
}

std::string ShortOfArticle(std::string_view article, size_t width) {
  std::string out;
  ShortOfArticleInto(article, width, &out);
  return out;
}

TNoteSplit SplitNotes(std::string_view text) {
  std::string_view rest = TrimSpaces(text);
  std::string lead, trail;
  while (rest.size() > 1 && IsOpen(rest.front())) {
    size_t close = MatchingClose(rest);
    if (close == std::string_view::npos || close + 1 >= rest.size()) break;
    lead += (lead.empty() ? "" : " ") + std::string(rest.substr(0, close + 1));
    rest = TrimSpaces(rest.substr(close + 1));
  }
  while (rest.size() > 1 && (rest.back() == ')' || rest.back() == ']')) {
    size_t open = MatchingOpen(rest);
    if (open == std::string_view::npos || open == 0) break;
    trail = std::string(rest.substr(open)) + (trail.empty() ? "" : " ") + trail;
    rest = TrimSpaces(rest.substr(0, open));
  }
  if (rest.empty()) return {TrimSpaces(text), ""};
  std::string note = lead + (lead.empty() || trail.empty() ? "" : " ") + trail;
  return {rest, note};
}

std::string_view TDictDirection::View(uint32_t at) const { return ArenaText(*arena_, at); }

// Sorts pairs whose keys agree in their first depth bytes (lower case): by the
// next four bytes held in Prefix (integers only), then each run that agrees
// there too and goes on beyond it again, four bytes further on. Ties keep the
// order of the sources: their entries lie in the arena in that order.
void TDictDirection::SortByKey(std::vector<TPair>::iterator begin, std::vector<TPair>::iterator end,
                               size_t depth) {
  if (depth > 0)
    for (auto p = begin; p != end; ++p) p->Prefix = LowerPrefix(View(p->Key), depth);
  std::sort(begin, end, [](const TPair& a, const TPair& b) {
    if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
    const uint32_t ea = a.Entry & ~kTurned, eb = b.Entry & ~kTurned;
    if (ea != eb) return ea < eb;
    return a.Entry != b.Entry ? a.Entry < b.Entry
           : a.Key != b.Key   ? a.Key < b.Key
                              : a.Text < b.Text;
  });
  for (auto run = begin; run != end;) {
    auto next = std::find_if(run, end, [&](const TPair& p) { return p.Prefix != run->Prefix; });
    // A key ends inside these bytes when the last is zero: the run's keys are equal.
    if (next - run > 1 && (run->Prefix & 0xFF) != 0) SortByKey(run, next, depth + kPrefixBytes);
    run = next;
  }
}

// Calls onGroup(begin, end) for every run of pairs with one lower-case headword,
// in table order; stops when onGroup answers false.
template <typename TOnGroup>
bool TDictDirection::ForEachGroup(TOnGroup onGroup) const {
  auto sameText = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareLowerDictText(a, b) == 0;
  };
  for (size_t i = 0, j; i < pairs_.size(); i = j) {
    const std::string_view first = View(pairs_[i].Key);
    for (j = i + 1; j < pairs_.size() && pairs_[j].Prefix == pairs_[i].Prefix &&
                    (pairs_[j].Key == pairs_[i].Key || sameText(View(pairs_[j].Key), first));
         ++j) {
    }
    if (!onGroup(i, j)) return false;
  }
  return true;
}

bool TDictDirection::Plan(std::string* error) {
  if (turnedOver_) {  // the limit as Add applied it
    *error = layout_.TableFile + " would take more than " +
             std::to_string(kPairsPerRecord * MaxRecords(layout_)) +
             " translations (8 for every record it can hold), its terms turned around";
    return false;
  }
  TProgress sorting("sorting " + layout_.TableFile, PairCount());
  sorting.Advance(0);  // the phase is shown as it begins
  SortByKey(pairs_.begin(), pairs_.end(), 0);
  sorting.Advance(PairCount());
  layout_.Key.Size = static_cast<uint8_t>(std::min(longestKey_, kMaxHeadwordBytes));
  const int64_t limit = MaxRecords(layout_);
  int64_t headwords = 0;
  ForEachGroup([&](size_t, size_t) { return ++headwords, true; });
  if (headwords > limit) {
    *error = layout_.TableFile + " would need " + std::to_string(headwords) +
             " records, one a headword; a table holds at most " + std::to_string(kPdxMaxBlocks) +
             " blocks of 4 KB, " + std::to_string(limit) + " records with headwords of " +
             std::to_string(layout_.Key.Size) + " bytes";
    return false;
  }
  return true;
}

namespace {

// The UTF-8 texts of a source entry in the arena, one after the other.
struct TEntryTexts {
  std::string_view Headword, Short, Article;
};

TEntryTexts EntryTextsAt(const std::string& arena, uint32_t at) {
  TEntryTexts e;
  auto next = [&](std::string_view* text) {
    *text = ArenaText(arena, at);
    at = static_cast<uint32_t>(text->data() + text->size() - arena.data());
  };
  next(&e.Headword);
  next(&e.Short);
  next(&e.Article);
  return e;
}

}  // namespace

// Blocks of the source articles (an exact repeat of spelling and article kept
// once), an empty line between them, each headed by its original headword when
// they hold more than one spelling; then, as one more block, the lines of the
// turned-around pairs ("headword — short translation", a repeat kept once).
void TDictDirection::ArticleOf(size_t begin, size_t end, std::string* article) {
  article->clear();
  std::vector<TEntryTexts> blocks;
  lines_.clear();
  lineSpans_.clear();
  seenBlocks_.clear();
  for (size_t k = begin; k < end; ++k) {
    // The entries lie scattered in the arena: the one some pairs on is asked for early.
    if (k + kPrefetchAhead < pairs_.size())
      __builtin_prefetch(arena_->data() + (pairs_[k + kPrefetchAhead].Entry & ~kTurned));
    const TEntryTexts e = EntryTextsAt(*arena_, pairs_[k].Entry & ~kTurned);
    if (pairs_[k].Entry & kTurned) {
      std::string_view shortText = e.Short;
      if (shortText.empty()) {
        ShortOfArticleInto(e.Article, turnedWidth_, &lineShort_);
        shortText = lineShort_;
      }
      const size_t at = lines_.size();
      lines_.append(e.Headword).append(kInvertedDash).append(shortText);
      lineSpans_.emplace_back(static_cast<uint32_t>(at), static_cast<uint32_t>(lines_.size() - at));
      continue;
    }
    const bool fresh =
        end - begin <= kLinearDedup
            ? std::none_of(blocks.begin(), blocks.end(),
                           [&](const TEntryTexts& b) {
                             return b.Headword == e.Headword && b.Article == e.Article;
                           })
            : seenBlocks_.insert({e.Headword, e.Article}).second;
    if (fresh) blocks.push_back(e);
    else ++stats_.Repeats;
  }
  const bool headed = std::any_of(blocks.begin(), blocks.end(), [&](const TEntryTexts& b) {
    return b.Headword != blocks.front().Headword;
  });
  for (const TEntryTexts& b : blocks) {
    if (!article->empty()) article->append("\n\n");
    if (headed) article->append(b.Headword).push_back('\n');
    article->append(b.Article);
  }
  // The lines are all made: views of them stay valid while repeats are found.
  seenLines_.clear();
  bool first = true;
  for (size_t n = 0; n < lineSpans_.size(); ++n) {
    const std::string_view line =
        std::string_view(lines_).substr(lineSpans_[n].first, lineSpans_[n].second);
    const bool fresh =
        lineSpans_.size() <= kLinearDedup
            ? std::none_of(lineSpans_.begin(), lineSpans_.begin() + static_cast<ptrdiff_t>(n),
                           [&](const std::pair<uint32_t, uint32_t>& s) {
                             return std::string_view(lines_).substr(s.first, s.second) == line;
                           })
            : seenLines_.insert(line).second;
    if (!fresh) {
      ++stats_.Repeats;
      continue;
    }
    article->append(!first ? "\n" : article->empty() ? "" : "\n\n").append(line);
    first = false;
  }
}

std::string_view TDictDirection::ShortTextOf(const TPair& pair, std::string* scratch) const {
  if (pair.Entry & kTurned) {
    if (!(pair.Text & kNoted)) return View(pair.Text);
    const TEntryTexts e = EntryTextsAt(*arena_, pair.Entry & ~kTurned);
    *scratch = HeadwordFormOf(e.Headword);
    scratch->append(" ").append(View(pair.Text & ~kNoted));
    return *scratch;
  }
  const TEntryTexts e = EntryTextsAt(*arena_, pair.Entry);
  std::string_view utf8 = e.Short;
  if (utf8.empty()) {
    ShortOfArticleInto(e.Article, layout_.Text.Size, scratch);
    utf8 = *scratch;
  }
  if (convert_) {
    *scratch = convert_(utf8);
    utf8 = *scratch;
  }
  return CutAtBlank(utf8, layout_.Text.Size, false);
}

template <typename TOnRecord>
bool TDictDirection::ForEachRecord(TOnRecord onRecord) {
  stats_ = TDirectionStats{stats_.Entries};
  std::vector<std::string> texts;
  std::string key, shortText, article, piece;
  auto sameText = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareLowerDictText(a, b) == 0;
  };
  const size_t width = layout_.Text.Size;
  const bool done = ForEachGroup([&](size_t i, size_t j) {
    key = LowerDictText(View(pairs_[i].Key));
    texts.clear();
    shortText.clear();
    // A translation met again, in any case, is kept once in its first form.
    for (size_t k = i; k < j && shortText.size() <= width; ++k) {
      std::string_view rest = ShortTextOf(pairs_[k], &piece);
      while (!rest.empty() && shortText.size() <= width) {
        const size_t cut = std::min(rest.find(kJoin), rest.size());
        const std::string_view t = rest.substr(0, cut);
        rest.remove_prefix(std::min(rest.size(), cut + 2));
        // Linear: the texts of one short translation are few.
        const bool fresh = std::none_of(texts.begin(), texts.end(),
                                        [&](std::string_view u) { return sameText(t, u); });
        if (!fresh || t.empty()) continue;
        texts.emplace_back(t);
        shortText.append(shortText.empty() ? "" : kJoin).append(t);
      }
    }
    ArticleOf(i, j, &article);
    ++stats_.Headwords;
    ++stats_.Records;
    return onRecord(key, CutAtBlank(shortText, width, /*utf8=*/false), article,
                    static_cast<int64_t>(j));
  });
  stats_.Merged = stats_.Entries - stats_.Headwords;
  return done;
}

TResult TDictDirection::Write(const std::string& dataPath, const std::string& indexPath,
                              const std::string& memoPath, uint32_t stamp, bool keepHeadwords) {
  TPdxTableDef def;
  def.MemoPath = memoPath;
  def.TableName = layout_.TableFile;
  def.Fields = {layout_.Key, layout_.Text, layout_.Article};
  def.Stamp = stamp;
  TPdxTableWriter writer;
  TResult r = writer.Create(dataPath, indexPath, def);
  if (r != tblOk) return r;
  std::vector<uint8_t> record(writer.RecordSize());
  std::vector<std::pair<uint32_t, uint32_t>> stored;  // headword of each record in headwordArena_
  headwordArena_.clear();
  TProgress progress("writing " + layout_.TableFile, PairCount());
  ForEachRecord([&](std::string_view key, std::string_view text, std::string_view article,
                    int64_t done) {
    if (keepHeadwords) {
      stored.emplace_back(static_cast<uint32_t>(headwordArena_.size()),
                          static_cast<uint32_t>(key.size()));
      headwordArena_.append(key);
    }
    std::fill(record.begin(), record.end(), 0);
    std::memcpy(record.data(), key.data(), key.size());
    std::memcpy(record.data() + layout_.Key.Size, text.data(), text.size());
    r = writer.PutMemo(record.data(), 2,
                       TBytes(reinterpret_cast<const uint8_t*>(article.data()), article.size()));
    if (r == tblOk) r = writer.Add(record.data());
    progress.Advance(done);
    return r == tblOk;
  });
  if (r != tblOk) return r;
  r = writer.Finish();
  std::vector<TPair>().swap(pairs_);  // written: their room is free for what follows
  headwords_.clear();
  headwords_.reserve(stored.size());
  for (auto [at, size] : stored)
    headwords_.push_back(std::string_view(headwordArena_).substr(at, size));
  return r;
}

void TDictDirection::Release() {
  std::vector<TPair>().swap(pairs_);
  std::vector<std::string_view>().swap(headwords_);
  std::string().swap(headwordArena_);
}

TDictionaryBuilder::TDictionaryBuilder(TSkipLog* skips)
    : skips_(skips), er_(EnglishRomanianLayout(), &arena_), re_(RomanianEnglishLayout(), &arena_) {
  er_.SetTurnedWidth(re_.Layout().Text.Size);
  re_.SetTurnedWidth(er_.Layout().Text.Size);
  for (TDictDirection* d : {&er_, &re_})
    d->SetConvert([this](std::string_view utf8) { return ConvertedText(utf8); });
}

bool TDictionaryBuilder::Healthy(std::string* error) const {
  if (!overflowed_) return true;
  *error = "the sources hold more than 1 GiB of text, more than one build can take";
  return false;
}

void TDictDirection::Add(TPair pair, size_t keySize) {
  const int64_t limit = kPairsPerRecord * MaxRecords(layout_);
  if (static_cast<int64_t>(pairs_.size()) < limit) {
    if (!turnedOver_ || !(pair.Entry & kTurned)) {
      pairs_.push_back(pair);
      longestKey_ = std::max(longestKey_, keySize);
    }
    return;
  }
  if (!(pair.Entry & kTurned))
    throw TBuildRefused(layout_.TableFile + " would take more than " + std::to_string(limit) +
                        " translations (8 for every record it can hold); reading stopped");
  if (turnedOver_) return;
  turnedOver_ = true;
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                              [](const TPair& p) { return (p.Entry & kTurned) != 0; }),
               pairs_.end());
  pairs_.shrink_to_fit();
}

void TDictionaryBuilder::Expect(int64_t bytes) {
  // Reserved room costs no memory until it is used, and saves copying on growth:
  // the arena takes up to about three times the source's bytes (the articles,
  // the headwords and terms of both directions); a pair stands for 10 bytes or more.
  if (bytes <= 0) return;
  const uint64_t want = std::min<uint64_t>(arena_.size() + 3 * uint64_t(bytes), kArenaLimit);
  if (want > arena_.capacity()) arena_.reserve(want);
  internLimit_ += static_cast<size_t>(bytes / 128);
  er_.Reserve(static_cast<size_t>(bytes / 10));
  re_.Reserve(static_cast<size_t>(bytes / 10));
}

std::string_view TDictionaryBuilder::View(uint32_t at) const { return ArenaText(arena_, at); }

uint32_t TDictionaryBuilder::StoreRaw(std::string_view bytes) {
  if (arena_.size() + bytes.size() + 8 > kArenaLimit) {
    overflowed_ = true;
    std::string error;
    Healthy(&error);
    throw TBuildRefused(error + "; reading stopped");
  }
  const uint32_t at = static_cast<uint32_t>(arena_.size());
  AppendSized(arena_, bytes);
  return at;
}

std::string TDictionaryBuilder::Converted(std::string_view utf8, TClosestFor use) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    return std::string(utf8);
  std::string text;
  int replaced = 0;
  if (!Utf8ToCodePageClosest(utf8, kDictCodePage, use, text, &replaced))
    throw TBuildRefused(std::string("this system cannot convert UTF-8 text to ") + kDictCodePage +
                        " (iconv lacks the conversion)");
  if (replaced > 0) {
    std::string plain, lacking;
    (void)ToDictText(utf8, &plain, &lacking);  // only the list of lacking characters is wanted
    skips_->Add(use == TClosestFor::Headword
                    ? "headword with characters Windows-1250 lacks, stored as their closest "
                      "letters (IPA and other scripts left out)"
                    : "text with characters Windows-1250 lacks, stored as their closest letters",
                lacking + " in \"" + ClipText(utf8) + "\" stored as \"" +
                    ToUtf8(text, kDictCodePage) + "\"");
  }
  return text;
}

std::string TDictionaryBuilder::ConvertedText(std::string_view utf8) {
  try {
    return Converted(utf8, TClosestFor::Text);
  } catch (const TBuildRefused&) {
    return {};
  }
}

uint32_t TDictionaryBuilder::Store(std::string_view utf8, TClosestFor use) {
  return StoreRaw(Converted(utf8, use));
}

uint32_t TDictionaryBuilder::StoreEntry(std::string_view headword, std::string_view shortText,
                                        std::string_view article,
                                        const std::vector<std::string>& lines, size_t width) {
  const uint32_t at = StoreRaw(headword);
  if (article.empty()) {  // the translations, one a line: the short translation is theirs
    StoreRaw({});
    std::string joined;
    for (const std::string& line : lines)
      if (!line.empty()) joined.append(joined.empty() ? "" : "\n").append(line);
    StoreRaw(joined);
    return at;
  }
  StoreRaw(ShortOfArticle(article, width) == shortText ? std::string_view() : shortText);
  StoreRaw(article);
  return at;
}

uint32_t TDictionaryBuilder::Interned(std::string_view bytes) {
  const uint32_t hash = TTextTable::HashOf(bytes);
  auto textOf = [this](uint32_t at) { return View(at); };
  if (const uint32_t* found = interned_.Find(bytes, hash, textOf)) return *found;
  const uint32_t at = StoreRaw(bytes);
  if (interned_.Size() < internLimit_) interned_.Insert(hash, at);
  return at;
}

void TDictionaryBuilder::DoneReading() {
  interned_ = TTextTable();
  termTable_ = TTextTable();
  std::vector<TTermForm>().swap(termForms_);
  std::string().swap(termArena_);
}

TDictionaryBuilder::TTermForm TDictionaryBuilder::TermForm(std::string_view term) {
  const uint32_t hash = TTextTable::HashOf(term);
  auto textOf = [this](uint32_t i) { return ArenaText(termArena_, termForms_[i].Utf8); };
  if (const uint32_t* found = termTable_.Find(term, hash, textOf)) return termForms_[*found];
  TTermForm f;
  const std::string form = HeadwordFormOf(term);
  TNoteSplit split = SplitNotes(form);
  if (split.Rest.empty()) {
    f.Kind = TTermForm::NothingLeft;
  } else if (split.Rest.size() > kMaxHeadwordBytes) {
    f.Kind = TTermForm::TooLong;
  } else {
    f.Key = Interned(split.Rest);
    f.Prefix = LowerPrefix(split.Rest);
    f.Size = static_cast<uint32_t>(split.Rest.size());
    f.Noted = !split.Note.empty();
    if (f.Noted) f.Note = Interned(split.Note);
  }
  // A term with notes is seldom met again whole (its notes vary): it is not kept.
  const bool noted = term.find_first_of("([") != std::string_view::npos;
  if (!noted && termTable_.Size() < internLimit_ &&
      termArena_.size() + term.size() + 8 <= kArenaLimit) {
    f.Utf8 = static_cast<uint32_t>(termArena_.size());
    AppendSized(termArena_, term);
    termTable_.Insert(hash, static_cast<uint32_t>(termForms_.size()));
    termForms_.push_back(f);
  }
  return f;
}

void TDictionaryBuilder::Entry(std::string_view headword,
                               const std::vector<std::string>& translations,
                               std::string_view article) {
  TDictDirection& direct = enRo_ ? er_ : re_;
  TDictDirection& inverse = enRo_ ? re_ : er_;
  if (headword.empty()) {
    skips_->Add("entry without a headword", translations.empty() ? "" : translations.front());
    return;
  }
  if (headword.size() > kMaxTranslation) {
    skips_->Add("headword longer than 1 MiB, left out", ClipText(headword));
    return;
  }
  if (translations.empty()) {
    skips_->Add("entry without a translation (" + direct.Layout().TableFile + ")",
                ClipText(headword));
    return;
  }
  auto tooLong = [&](const TDictDirection& d, std::string_view example) {
    skips_->Add("headword longer than " + std::to_string(kMaxHeadwordBytes) + " bytes (" +
                    d.Layout().TableFile + ")",
                std::string(example));
  };
  const std::string hText = Converted(headword, TClosestFor::Headword);
  if (hText.empty()) {  // nothing a user could type: no headword, nor a translation of one
    skips_->Add(kNothingLeft, std::string(headword));
    return;
  }
  const bool fits = hText.size() <= kMaxHeadwordBytes;
  const uint32_t hPrefix = LowerPrefix(hText);
  if (fits) direct.CountEntry();
  else tooLong(direct, headword);
  // The short translation: the translations joined, cut to the column.
  const size_t width = direct.Layout().Text.Size;
  const std::string shortUtf8 = ShortOfLines(translations, width);
  const uint32_t e = StoreEntry(headword, shortUtf8, article, translations, width);
  // The stored headword: the entry's own when the two agree (ASCII).
  const uint32_t h = hText == headword ? e : StoreRaw(hText);
  if (fits) direct.Add({hPrefix, h, 0, e}, hText.size());
  for (const std::string& t : translations) {
    if (t.empty()) continue;
    if (t.size() > kMaxTranslation) {
      skips_->Add("translation longer than 1 MiB, left out", ClipText(t));
      continue;
    }
    // The inversion: each term of the translation, without its notes, becomes a headword.
    for (std::string_view term : TranslationTerms(t)) {
      const TTermForm f = TermForm(term);
      if (f.Kind == TTermForm::NothingLeft) {
        skips_->Add(kNothingLeft, std::string(term));
        continue;
      }
      if (f.Kind == TTermForm::TooLong) {
        tooLong(inverse, term);
        continue;
      }
      const uint32_t text = f.Noted ? f.Note | TDictDirection::kNoted : h;
      inverse.CountEntry();
      inverse.Add({f.Prefix, f.Key, text, e | TDictDirection::kTurned}, f.Size);
    }
  }
}
