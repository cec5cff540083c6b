#include "dictionary/builder.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "dictionary/clip_text.h"
#include "base/codepage/codepage.h"
#include "dataset/table_paths.h"
#include "dictionary/dict_text.h"
#include "dictionary/progress.h"
#include "engine/paradox.h"

namespace {

constexpr const char* kJoin = "; ";
constexpr uint64_t kArenaLimit = uint64_t{1} << 30;  // text kept from all sources
constexpr int64_t kPairsPerRecord = 8;  // translations a direction takes per record it can hold
constexpr size_t kMaxTranslation = size_t{1} << 20;
constexpr size_t kPrefixBytes = 4;  // of the key, held in a pair for sorting
constexpr size_t kLinearDedup = 8;  // groups up to this size are checked pairwise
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

// Four bytes of the lower-case key from depth on, high byte first, zero-filled.
uint32_t LowerPrefix(std::string_view key, size_t depth = 0) {
  uint32_t p = 0;
  for (size_t i = depth; i < depth + kPrefixBytes; ++i)
    p = (p << 8) | (i < key.size() ? LowerDictByte(static_cast<uint8_t>(key[i])) : 0);
  return p;
}

// Pieces of one translation no longer than width, cut at blanks where one is near.
std::vector<std::string_view> SplitLong(std::string_view text, size_t width) {
  std::vector<std::string_view> pieces;
  while (text.size() > width) {
    size_t cut = text.rfind(' ', width);
    if (cut == std::string::npos || cut < width / 2) cut = width;
    pieces.push_back(text.substr(0, cut));
    text.remove_prefix(cut < text.size() && text[cut] == ' ' ? cut + 1 : cut);
  }
  if (!text.empty()) pieces.push_back(text);
  return pieces;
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
  return {table, IndexFileName(table), foldTable, IndexFileName(foldTable), key, text};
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
  const int64_t perBlock =
      (kPdxDefaultBlockSize - kParadoxBlockHeader) / (layout.Key.Size + layout.Text.Size);
  return perBlock * kPdxMaxBlocks;
}

std::vector<std::string> PackTranslations(const std::vector<std::string_view>& texts, size_t width,
                                          int64_t* splitTexts) {
  std::vector<std::string> records;
  std::string current;
  const size_t joinSize = std::strlen(kJoin);
  for (std::string_view text : texts) {
    auto pieces = SplitLong(text, width);
    if (pieces.size() > 1) ++*splitTexts;
    for (std::string_view piece : pieces) {
      if (current.empty()) {
        current = piece;
      } else if (current.size() + joinSize + piece.size() <= width) {
        current.append(kJoin).append(piece);
      } else {
        records.push_back(std::move(current));
        current = piece;
      }
    }
  }
  if (!current.empty() || records.empty()) records.push_back(std::move(current));
  return records;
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
// order of the sources: their texts lie in the arena in that order.
void TDictDirection::SortByKey(std::vector<TPair>::iterator begin, std::vector<TPair>::iterator end,
                               size_t depth) {
  if (depth > 0)
    for (auto p = begin; p != end; ++p) p->Prefix = LowerPrefix(View(p->Key), depth);
  std::sort(begin, end, [](const TPair& a, const TPair& b) {
    return a.Prefix != b.Prefix ? a.Prefix < b.Prefix : a.Text < b.Text;
  });
  for (auto run = begin; run != end;) {
    auto next = std::find_if(run, end, [&](const TPair& p) { return p.Prefix != run->Prefix; });
    // A key ends inside these bytes when the last is zero: the run's keys are equal.
    if (next - run > 1 && (run->Prefix & 0xFF) != 0) SortByKey(run, next, depth + kPrefixBytes);
    run = next;
  }
}

bool TDictDirection::Plan(std::string* error) {
  TProgress sorting("sorting " + layout_.TableFile, PairCount());
  sorting.Advance(0);  // the phase is shown as it begins
  SortByKey(pairs_.begin(), pairs_.end(), 0);
  sorting.Advance(PairCount());
  size_t longest = 1;
  for (const TPair& p : pairs_) longest = std::max(longest, View(p.Key).size());
  layout_.Key.Size = static_cast<uint8_t>(std::min(longest, kMaxHeadwordBytes));
  // The writer moves a run of equal keys that does not fit the rest of a block
  // whole into the next block (unless it fills a block on its own): count alike.
  const int64_t perBlock =
      (kPdxDefaultBlockSize - kParadoxBlockHeader) / (layout_.Key.Size + layout_.Text.Size);
  int64_t blocks = 0, held = 0, run = 0;
  ForEachRecord([&](std::string_view, std::string_view, bool first, int64_t) {
    if (held == perBlock) {
      ++blocks;
      held = !first && run < held ? run : 0;
    }
    run = first ? 1 : run + 1;
    ++held;
    return true;
  });
  if (held > 0) ++blocks;
  if (blocks > kPdxMaxBlocks) {
    *error = layout_.TableFile + " would need " + std::to_string(stats_.Records) + " records in " +
             std::to_string(blocks) + " blocks; a table holds at most " +
             std::to_string(kPdxMaxBlocks) + " blocks of 4 KB (about " +
             std::to_string(MaxRecords(layout_)) + " records)";
    return false;
  }
  return true;
}

template <typename TOnRecord>
bool TDictDirection::ForEachRecord(TOnRecord onRecord) {
  stats_ = TDirectionStats{stats_.Entries};
  std::vector<std::string_view> texts;
  std::string key;
  std::unordered_set<std::string> seen;
  auto sameText = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareLowerDictText(a, b) == 0;
  };
  for (size_t i = 0, j; i < pairs_.size(); i = j) {
    const std::string_view first = View(pairs_[i].Key);
    for (j = i + 1; j < pairs_.size() && pairs_[j].Prefix == pairs_[i].Prefix &&
                    (pairs_[j].Key == pairs_[i].Key || sameText(View(pairs_[j].Key), first));
         ++j) {
    }
    key = LowerDictText(first);
    texts.clear();
    seen.clear();
    // A translation met again, in any case, is kept once in its first form.
    for (size_t k = i; k < j; ++k) {
      std::string_view t = View(pairs_[k].Text);
      if (j - i <= kLinearDedup) {
        if (std::none_of(texts.begin(), texts.end(),
                         [&](std::string_view u) { return sameText(t, u); }))
          texts.push_back(t);
      } else if (seen.insert(LowerDictText(t)).second) {
        texts.push_back(t);
      }
    }
    ++stats_.Headwords;
    if (texts.size() == 1 && texts[0].size() <= layout_.Text.Size) {
      ++stats_.Records;
      if (!onRecord(key, texts[0], true, static_cast<int64_t>(j))) return false;
      continue;
    }
    auto records = PackTranslations(texts, layout_.Text.Size, &stats_.SplitTexts);
    stats_.Overflow += static_cast<int64_t>(records.size()) - 1;
    for (size_t r = 0; r < records.size(); ++r) {
      ++stats_.Records;
      if (!onRecord(key, records[r], r == 0, static_cast<int64_t>(j))) return false;
    }
  }
  stats_.Merged = stats_.Entries - stats_.Headwords;
  return true;
}

TResult TDictDirection::Write(const std::string& dataPath, const std::string& indexPath,
                              uint32_t stamp, bool keepHeadwords) {
  TPdxTableDef def;
  def.TableName = layout_.TableFile;
  def.Fields = {layout_.Key, layout_.Text};
  def.Stamp = stamp;
  TPdxTableWriter writer;
  TResult r = writer.Create(dataPath, indexPath, def);
  if (r != tblOk) return r;
  std::vector<uint8_t> record(writer.RecordSize());
  std::vector<std::pair<uint32_t, uint32_t>> stored;  // headword of each record in headwordArena_
  headwordArena_.clear();
  TProgress progress("writing " + layout_.TableFile, PairCount());
  ForEachRecord([&](std::string_view key, std::string_view text, bool first, int64_t done) {
    if (keepHeadwords) {
      if (first) headwordArena_.append(key);
      stored.emplace_back(static_cast<uint32_t>(headwordArena_.size() - key.size()),
                          static_cast<uint32_t>(key.size()));
    }
    std::fill(record.begin(), record.end(), 0);
    std::memcpy(record.data(), key.data(), key.size());
    std::memcpy(record.data() + layout_.Key.Size, text.data(), text.size());
    r = writer.Add(record.data());
    progress.Advance(done);
    return r == tblOk;
  });
  if (r != tblOk) return r;
  headwords_.clear();
  headwords_.reserve(stored.size());
  for (auto [at, size] : stored)
    headwords_.push_back(std::string_view(headwordArena_).substr(at, size));
  return writer.Finish();
}

void TDictDirection::Release() {
  std::vector<TPair>().swap(pairs_);
  std::vector<std::string_view>().swap(headwords_);
  std::string().swap(headwordArena_);
}

TDictionaryBuilder::TDictionaryBuilder(TSkipLog* skips)
    : skips_(skips), er_(EnglishRomanianLayout(), &arena_), re_(RomanianEnglishLayout(), &arena_) {}

bool TDictionaryBuilder::Healthy(std::string* error) const {
  if (!overflowed_) return true;
  *error = "the sources hold more than 1 GiB of text, more than one build can take";
  return false;
}

void TDictDirection::Add(TPair pair) {
  if (static_cast<int64_t>(pairs_.size()) >= kPairsPerRecord * MaxRecords(layout_))
    throw TBuildRefused(layout_.TableFile + " would take more than " +
                        std::to_string(kPairsPerRecord * MaxRecords(layout_)) +
                        " translations (8 for every record it can hold); reading stopped");
  pairs_.push_back(pair);
}

void TDictionaryBuilder::Expect(int64_t bytes) {
  // Reserved room costs no memory until it is used, and saves copying on growth:
  // the arena takes about the source's bytes; a pair stands for 10 bytes or more.
  if (bytes <= 0) return;
  const uint64_t want = std::min<uint64_t>(arena_.size() + bytes + bytes / 8, kArenaLimit);
  if (want > arena_.capacity()) arena_.reserve(want);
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

uint32_t TDictionaryBuilder::Store(std::string_view utf8, TClosestFor use) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    return StoreRaw(utf8);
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
  return StoreRaw(text);
}

uint32_t TDictionaryBuilder::HeadwordForm(std::string_view utf8, uint32_t textAt) {
  const bool ascii =
      std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii) return textAt != kNoText ? textAt : StoreRaw(utf8);
  std::string form;
  Utf8ToCodePageClosest(utf8, kDictCodePage, TClosestFor::Headword, form);
  return textAt != kNoText && form == View(textAt) ? textAt : StoreRaw(form);
}

void TDictionaryBuilder::Entry(std::string_view headword,
                               const std::vector<std::string>& translations) {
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
  const uint32_t h = Store(headword, TClosestFor::Headword);
  const std::string_view hText = View(h);
  if (hText.empty()) {  // nothing a user could type: no headword, nor a translation of one
    skips_->Add(kNothingLeft, std::string(headword));
    return;
  }
  const bool fits = hText.size() <= kMaxHeadwordBytes;
  const uint32_t hPrefix = LowerPrefix(hText);
  if (fits) direct.CountEntry();
  else tooLong(direct, headword);
  for (const std::string& t : translations) {
    if (t.empty()) continue;
    if (t.size() > kMaxTranslation) {
      skips_->Add("translation longer than 1 MiB, left out", ClipText(t));
      continue;
    }
    const uint32_t at = Store(t, TClosestFor::Text);
    if (fits) direct.Add({hPrefix, h, at});
    // The inversion: each term of the translation, without its notes, becomes a headword.
    for (std::string_view term : TranslationTerms(t)) {
      const uint32_t keyText = HeadwordForm(term, term.size() == t.size() ? at : kNoText);
      TNoteSplit split = SplitNotes(View(keyText));
      if (split.Rest.empty()) {
        skips_->Add(kNothingLeft, std::string(term));
        continue;
      }
      if (split.Rest.size() > kMaxHeadwordBytes) {
        tooLong(inverse, term);
        continue;
      }
      uint32_t key = keyText, text = h;
      const uint32_t prefix = LowerPrefix(split.Rest);
      if (split.Rest.size() != View(keyText).size()) {
        std::string rest(split.Rest), composed = std::string(View(h)) + " " + split.Note;
        key = StoreRaw(rest);
        text = StoreRaw(composed);
      }
      inverse.CountEntry();
      inverse.Add({prefix, key, text});
    }
  }
}
