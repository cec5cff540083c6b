#include "dictionary/direction_writer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "base/codepage/closest_letters.h"
#include "base/codepage/codepage.h"
#include "dataset/alp_article.h"
#include "dataset/packed_article.h"
#include "dataset/table_paths.h"
#include "dictionary/dict_text.h"
#include "dictionary/key_width.h"
#include "dictionary/ordered_parts.h"
#include "dictionary/progress.h"
#include "dictionary/rich_text.h"
#include "dictionary/search_index.h"
#include "dictionary/search_index_job.h"
#include "dictionary/shared_blobs.h"
#include "dictionary/text_arena.h"
#include "dictionary/translation_text.h"
#include "engine/companion_names.h"
#include "engine/paradox.h"
#include "engine/pdx_memo.h"

namespace {

constexpr int64_t kPairsPerRecord = 8;  // pairs a direction takes per record it can hold
constexpr size_t kPrefixBytes = 4;      // of the key, held in a pair for sorting
constexpr size_t kLinearDedup = 8;      // groups up to this size are checked pairwise
constexpr size_t kPrefetchAhead = 8;    // pairs ahead whose entry is fetched while writing
// The records made on one thread at a time: few enough that the parts made and not yet
// written hold little memory, many enough that handing them over costs little.
constexpr size_t kPartPairs = 4096;
constexpr size_t kPartGroups = 1024;
constexpr size_t kMakers = 6;           // threads making records for one direction
constexpr int kSortSplits = 2;          // a direction's pairs are sorted in up to 4 parts at once
constexpr size_t kSortPartMin = 65536;  // pairs: fewer are sorted in one part
constexpr size_t kSortSample = 255;     // prefixes a split point is chosen from
constexpr size_t kArticleLead = 0;      // article bytes kept in the record besides the memo file
// The short translation column: the letters the grid's translation column shows at the
// window's designed size (665 pixels wide, the column half the grid: about 51 letters
// of the default font, 54 in nine rows of ten) and a few more; the article pane shows
// the whole translation.
constexpr uint8_t kShortTextBytes = 56;
constexpr size_t kSampleBytes = 4 << 20;   // of articles, to train the packing dictionary on
constexpr int64_t kSampleArticles = 8192;  // articles of records spread over the direction

// The files of a direction, all named after its table by the dataset's rules.
TDirectionLayout Layout(const std::string& table, TPdxField key, TPdxField text) {
  const std::string foldTable = FoldedTableName(table);
  const TPdxField article{"ARTICOL", pxtBlob, static_cast<uint8_t>(kPdxMemoRefSize + kArticleLead)};
  const TCompanionNames names = TblCompanionNames(table);
  return {table, IndexFileName(table), foldTable, IndexFileName(foldTable), names.ParadoxMemo,
          names.SearchIndex, key, text, article};
}

}  // namespace

std::string HeadwordFormOf(std::string_view utf8) {
  const bool ascii =
      std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii) return std::string(utf8);
  std::string form;
  Utf8ToCodePageClosest(utf8, kDictCodePage, TClosestFor::Headword, form);
  return form;
}

uint32_t LowerPrefix(std::string_view key, size_t depth) {
  uint32_t p = 0;
  for (size_t i = depth; i < depth + kPrefixBytes; ++i)
    p = (p << 8) | (i < key.size() ? LowerDictByte(static_cast<uint8_t>(key[i])) : 0);
  return p;
}

TDirectionLayout EnglishRomanianLayout() {
  return Layout(kEnglishRomanianTable, {"ENGLEZA", pxtAlpha, 31} /* until Plan */,
                {"ROMANA", pxtAlpha, kShortTextBytes});
}

TDirectionLayout RomanianEnglishLayout() {
  return Layout(kRomanianEnglishTable, {"ROMANA", pxtAlpha, 32} /* until Plan */,
                {"ENGLEZA", pxtAlpha, kShortTextBytes});
}

int64_t MaxRecords(const TDirectionLayout& layout) {
  return PdxTableCapacity(layout.Key.Size + layout.Text.Size + layout.Article.Size);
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

// Splits the pairs in two at a sampled median of their Prefix (every pair of
// the first part sorts before every pair of the second) and each part again
// splits times over, then sorts the parts on threads of their own (SortByKey).
void TDictDirection::SortInParts(std::vector<TPair>::iterator begin,
                                 std::vector<TPair>::iterator end, int splits) {
  if (splits == 0 || end - begin < static_cast<ptrdiff_t>(kSortPartMin)) {
    SortByKey(begin, end, 0);
    return;
  }
  std::vector<uint32_t> sample;
  const size_t size = static_cast<size_t>(end - begin);
  for (size_t n = 0; n < kSortSample; ++n) sample.push_back(begin[n * (size / kSortSample)].Prefix);
  std::nth_element(sample.begin(), sample.begin() + kSortSample / 2, sample.end());
  const uint32_t pivot = sample[kSortSample / 2];
  auto middle = std::partition(begin, end, [pivot](const TPair& p) { return p.Prefix < pivot; });
  if (middle == begin)  // the pivot is the smallest: the pairs above it go second
    middle = std::partition(begin, end, [pivot](const TPair& p) { return p.Prefix == pivot; });
  auto second = std::async(std::launch::async, [&] { SortInParts(middle, end, splits - 1); });
  SortInParts(begin, middle, splits - 1);
  second.get();
}

template <typename TOnGroup>
bool TDictDirection::ForEachGroup(TOnGroup onGroup, size_t from, size_t to) const {
  auto sameText = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareLowerDictText(a, b) == 0;
  };
  to = std::min(to, pairs_.size());
  for (size_t i = from, j; i < to; i = j) {
    const std::string_view first = View(pairs_[i].Key);
    for (j = i + 1; j < to && pairs_[j].Prefix == pairs_[i].Prefix &&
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
  SortInParts(pairs_.begin(), pairs_.end(), kSortSplits);
  sorting.Advance(PairCount());
  int64_t headwords = 0;
  TKeyLengths lengths;
  ForEachGroup([&](size_t i, size_t) {
    lengths.Add(View(pairs_[i].Key).size());
    return ++headwords, true;
  });
  const size_t rest = size_t{layout_.Text.Size} + layout_.Article.Size;
  layout_.Key.Size = static_cast<uint8_t>(
      std::min(lengths.Width(rest, kFullHeadwordHeaderBytes), kMaxHeadwordBytes));
  // Where the fewest bytes pass the limit, the narrowest column may still hold them.
  if (headwords > MaxRecords(layout_)) layout_.Key.Size = static_cast<uint8_t>(lengths.Narrowest());
  const int64_t limit = MaxRecords(layout_);
  headwords_ = headwords;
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
void TDictDirection::ArticleOf(size_t begin, size_t end, std::string* article,
                               TArticleRoom& room) const {
  article->clear();
  std::vector<TEntryTexts> blocks;
  std::string& lines = room.Lines;
  std::vector<std::pair<uint32_t, uint32_t>>& lineSpans = room.LineSpans;
  lines.clear();
  lineSpans.clear();
  room.SeenBlocks.clear();
  for (size_t k = begin; k < end; ++k) {
    // The entries lie scattered in the arena: the one some pairs on is asked for early.
    if (k + kPrefetchAhead < pairs_.size())
      __builtin_prefetch(arena_->data() + (pairs_[k + kPrefetchAhead].Entry & ~kTurned));
    const TEntryTexts e = EntryTextsAt(*arena_, pairs_[k].Entry & ~kTurned);
    if (pairs_[k].Entry & kTurned) {
      std::string_view shortText = e.Short;
      if (shortText.empty()) {
        ShortOfArticleInto(e.Article, turnedWidth_, &room.LineShort);
        shortText = room.LineShort;
      }
      const size_t at = lines.size();
      lines.append(e.Headword).append(kInvertedDash).append(shortText);
      lineSpans.emplace_back(static_cast<uint32_t>(at), static_cast<uint32_t>(lines.size() - at));
      continue;
    }
    const bool fresh =
        end - begin <= kLinearDedup
            ? std::none_of(blocks.begin(), blocks.end(),
                           [&](const TEntryTexts& b) {
                             return b.Headword == e.Headword && b.Article == e.Article;
                           })
            : room.SeenBlocks.insert({e.Headword, e.Article}).second;
    if (fresh) blocks.push_back(e);
    else ++room.Repeats;
  }
  const bool headed = std::any_of(blocks.begin(), blocks.end(), [&](const TEntryTexts& b) {
    return b.Headword != blocks.front().Headword;
  });
  // One formatted block makes the whole article the stored form: the other texts escaped.
  const bool rich = std::any_of(blocks.begin(), blocks.end(),
                                [](const TEntryTexts& b) { return IsRichArticle(b.Article); });
  const size_t base = rich ? kRichMark.size() : 0;
  if (rich) article->append(kRichMark);
  auto put = [&](std::string_view text) {
    if (rich) AppendEscapedRich(text, article);
    else article->append(text);
  };
  for (const TEntryTexts& b : blocks) {
    if (article->size() > base) article->append("\n\n");
    if (headed) {
      put(b.Headword);
      article->push_back('\n');
    }
    if (IsRichArticle(b.Article)) article->append(b.Article.substr(kRichMark.size()));
    else put(b.Article);
  }
  // The lines are all made: views of them stay valid while repeats are found.
  room.SeenLines.clear();
  bool first = true;
  for (size_t n = 0; n < lineSpans.size(); ++n) {
    const std::string_view line =
        std::string_view(lines).substr(lineSpans[n].first, lineSpans[n].second);
    const bool fresh =
        lineSpans.size() <= kLinearDedup
            ? std::none_of(lineSpans.begin(), lineSpans.begin() + static_cast<ptrdiff_t>(n),
                           [&](const std::pair<uint32_t, uint32_t>& s) {
                             return std::string_view(lines).substr(s.first, s.second) == line;
                           })
            : room.SeenLines.insert(line).second;
    if (!fresh) {
      ++room.Repeats;
      continue;
    }
    article->append(!first ? "\n" : article->size() == base ? "" : "\n\n");
    put(line);
    first = false;
  }
  if (!rich) KeepPlainAsPlain(article);
}

size_t TDictDirection::SourceOf(const TPair& pair) const {
  const uint32_t entry = pair.Entry & ~kTurned;
  const auto after = std::upper_bound(sources_->begin(), sources_->end(), entry,
                                      [](uint32_t at, const TEntrySource& s) { return at < s.Start; });
  return after == sources_->begin() ? 0 : static_cast<size_t>(after - sources_->begin() - 1);
}

void TDictDirection::SortBySource(size_t begin, size_t end) {
  std::stable_sort(pairs_.begin() + static_cast<ptrdiff_t>(begin),
                   pairs_.begin() + static_cast<ptrdiff_t>(end),
                   [this](const TPair& a, const TPair& b) { return SourceOf(a) < SourceOf(b); });
}

void TDictDirection::ShortRangeOf(size_t* begin, size_t* end) const {
  size_t from = *begin, chosen = *begin, chosenEnd = *begin;
  while (from < *end) {
    const size_t source = SourceOf(pairs_[from]);
    size_t to = from + 1;
    while (to < *end && SourceOf(pairs_[to]) == source) ++to;
    if (chosenEnd == *begin) chosen = from, chosenEnd = to;  // the first dictionary
    if ((*sources_)[source].Bilingual) {
      chosen = from, chosenEnd = to;
      break;
    }
    from = to;
  }
  *begin = chosen;
  *end = chosenEnd;
}

void TDictDirection::NamedArticleOf(size_t begin, size_t end, std::string* article,
                                    TArticleRoom& room) const {
  std::vector<std::pair<size_t, std::string>> blocks;  // source, its block
  for (size_t from = begin; from < end;) {
    const size_t source = SourceOf(pairs_[from]);
    size_t to = from + 1;
    while (to < end && SourceOf(pairs_[to]) == source) ++to;
    ArticleOf(from, to, &room.Block, room);
    blocks.emplace_back(source, room.Block);
    from = to;
  }
  // One formatted block makes the whole article the stored form: the names in bold.
  const bool rich = std::any_of(blocks.begin(), blocks.end(),
                                [](const auto& b) { return IsRichArticle(b.second); });
  std::string whole(rich ? kRichMark : std::string_view());
  for (const auto& [source, block] : blocks) {
    if (whole.size() > (rich ? kRichMark.size() : 0)) whole.append("\n\n");
    const std::string& name = (*sources_)[source].Name;
    whole.append(rich ? StoredLine(name, TRichStyle::Bold) : name).push_back('\n');
    if (!rich) whole.append(block);
    else if (IsRichArticle(block)) whole.append(std::string_view(block).substr(kRichMark.size()));
    else AppendEscapedRich(block, &whole);
  }
  if (!rich) KeepPlainAsPlain(&whole);
  article->swap(whole);
}

std::string_view TDictDirection::ShortTextOf(const TPair& pair, std::string* scratch,
                                             TLogLines* log) const {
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
    *scratch = convert_(utf8, log);
    utf8 = *scratch;
  }
  return CutAtBlank(utf8, layout_.Text.Size, false);
}

void TDictDirection::RecordArticleOf(size_t begin, size_t end, std::string* article,
                                     TArticleRoom& room) const {
  if (sources_ && !sources_->empty()) NamedArticleOf(begin, end, article, room);
  else ArticleOf(begin, end, article, room);
}

// Every stride-th record's article until the sample holds kSampleBytes. Sorting a
// group by its dictionaries here is the sorting ForEachRecord does (stable, so the same).
void TDictDirection::TrainPacker(TArticlePacker* packer) {
  const int64_t stride = std::max<int64_t>(1, headwords_ / kSampleArticles);
  std::string sample, article;
  std::vector<size_t> sizes;
  TArticleRoom room;
  int64_t n = 0;
  ForEachGroup([&](size_t i, size_t j) {
    if (n++ % stride != 0) return true;
    if (sources_ && !sources_->empty() && j - i > 1) SortBySource(i, j);
    RecordArticleOf(i, j, &article, room);
    sample.append(article);
    sizes.push_back(article.size());
    return sample.size() < kSampleBytes;
  });
  packer->Train(sample, sizes, headwords_);
}

// The records of consecutive headwords, one after the other in Bytes: each
// record's key, short translation, memo (the article's stored form) and search text.
struct TDictDirection::TRecordPart {
  struct TSizes {
    uint32_t Key, Text, Memo, Search;
    int64_t Done;  // pairs gone through once the record is written
  };
  std::string Bytes;
  std::vector<TSizes> Records;
  int64_t Repeats = 0;
  TLogLines Log;  // what converting the short translations logged
};

TDictDirection::TRecordPart TDictDirection::MakeRecords(size_t begin, size_t end,
                                                        bool withSearchText,
                                                        TArticlePacker* packer) {
  TRecordPart part;
  TArticleRoom room;
  std::vector<std::string> texts;
  std::string shortText, article, piece, searchText, stored;
  const size_t keyWidth = layout_.Key.Size;
  auto sameText = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareLowerDictText(a, b) == 0;
  };
  const size_t width = layout_.Text.Size;
  ForEachGroup(
      [&](size_t i, size_t j) {
        const std::string key = LowerDictText(View(pairs_[i].Key));
        texts.clear();
        shortText.clear();
        size_t shortBegin = i, shortEnd = j;
        if (sources_ && !sources_->empty()) {
          if (j - i > 1) SortBySource(i, j);
          ShortRangeOf(&shortBegin, &shortEnd);
        }
        // A translation met again, in any case, is kept once in its first form.
        for (size_t k = shortBegin; k < shortEnd && shortText.size() <= width; ++k) {
          std::string_view rest = ShortTextOf(pairs_[k], &piece, &part.Log);
          while (!rest.empty() && shortText.size() <= width) {
            const size_t cut = std::min(rest.find(kTranslationJoin), rest.size());
            const std::string_view t = rest.substr(0, cut);
            rest.remove_prefix(std::min(rest.size(), cut + 2));
            // Linear: the texts of one short translation are few.
            const bool fresh = std::none_of(texts.begin(), texts.end(),
                                            [&](std::string_view u) { return sameText(t, u); });
            if (!fresh || t.empty()) continue;
            texts.emplace_back(t);
            shortText.append(shortText.empty() ? "" : kTranslationJoin).append(t);
          }
        }
        RecordArticleOf(i, j, &article, room);
        const std::string_view text = CutAtBlank(shortText, width, /*utf8=*/false);
        searchText = withSearchText ? SearchTextOf(article) : std::string();
        std::string_view memo = article;
        // An article that begins as a header would is headed too, so that it is never read
        // as one.
        if (key.size() > keyWidth || article.starts_with(kFullHeadwordMark)) {
          stored.clear();
          AppendFullHeadword(key, &stored);
          stored.append(article);
          memo = stored;
        }
        memo = packer->Pack(memo);
        part.Bytes.append(key).append(text).append(memo).append(searchText);
        part.Records.push_back({static_cast<uint32_t>(key.size()),
                                static_cast<uint32_t>(text.size()),
                                static_cast<uint32_t>(memo.size()),
                                static_cast<uint32_t>(searchText.size()), static_cast<int64_t>(j)});
        return true;
      },
      begin, end);
  part.Repeats = room.Repeats;
  return part;
}

template <typename TOnRecord>
bool TDictDirection::ForEachRecord(bool withSearchText, const TArticlePacker& packer,
                                   TOnRecord onRecord) {
  stats_ = TDirectionStats{stats_.Entries};
  // Parts of whole groups, of about kPartPairs pairs (or kPartGroups headwords) each.
  std::vector<size_t> cuts{0};
  size_t groups = 0;
  ForEachGroup([&](size_t, size_t j) {
    if (++groups >= kPartGroups || j - cuts.back() >= kPartPairs) {
      cuts.push_back(j);
      groups = 0;
    }
    return true;
  });
  if (cuts.back() != pairs_.size()) cuts.push_back(pairs_.size());
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, kMakers);
  // Packers for the parts being made, each used by one at a time.
  std::vector<std::unique_ptr<TArticlePacker>> idle;
  std::mutex idleLock;
  auto make = [&](size_t n) {
    std::unique_ptr<TArticlePacker> twin;
    {
      std::lock_guard<std::mutex> hold(idleLock);
      if (!idle.empty()) twin = std::move(idle.back()), idle.pop_back();
    }
    if (!twin) twin = packer.Twin();
    TRecordPart part = MakeRecords(cuts[n], cuts[n + 1], withSearchText, twin.get());
    std::lock_guard<std::mutex> hold(idleLock);
    idle.push_back(std::move(twin));
    return part;
  };
  const bool done =
      UseOrderedParts<TRecordPart>(cuts.size() - 1, threads, make, [&](const TRecordPart& part) {
        stats_.Repeats += part.Repeats;
        if (log_ && !part.Log.empty()) log_(part.Log);
        std::string_view rest = part.Bytes;
        auto take = [&rest](uint32_t size) {
          const std::string_view piece = rest.substr(0, size);
          rest.remove_prefix(size);
          return piece;
        };
        for (const TRecordPart::TSizes& r : part.Records) {
          const std::string_view key = take(r.Key), text = take(r.Text), memo = take(r.Memo),
                                 search = take(r.Search);
          ++stats_.Headwords;
          ++stats_.Records;
          if (!onRecord(key, text, memo, search, r.Done)) return false;
        }
        return true;
      });
  stats_.Merged = stats_.Entries - stats_.Headwords;
  return done;
}

TResult TDictDirection::Write(const std::string& dataPath, const std::string& indexPath,
                              const std::string& memoPath, uint32_t stamp,
                              TSearchIndexJob* search) {
  TPdxTableDef def;
  def.MemoPath = memoPath;
  def.TableName = layout_.TableFile;
  def.Fields = {layout_.Key, layout_.Text, layout_.Article};
  def.Stamp = stamp;
  TArticlePacker packer;
  TrainPacker(&packer);
  TPdxTableWriter writer;
  TResult r = writer.Create(dataPath, indexPath, def);
  if (r != tblOk) return r;
  // The dictionary goes first: its block starts at kDictionaryBlockAt.
  const std::string& dictionary = packer.DictionaryBlock();
  uint32_t dictionaryAt = kDictionaryBlockAt;
  if (!dictionary.empty())
    r = writer.PutBlock(
        TBytes(reinterpret_cast<const uint8_t*>(dictionary.data()), dictionary.size()),
        &dictionaryAt);
  if (r != tblOk) return r;
  if (dictionaryAt != kDictionaryBlockAt) return tblCannotWrite;
  std::vector<uint8_t> record(writer.RecordSize());
  TProgress progress("writing " + layout_.TableFile, PairCount());
  // A record goes to the search index under the number readers give it, known once
  // its block is written.
  // The records not yet placed: each one's key and search text one after the other in
  // unplacedBytes from unplacedAt, and their sizes.
  constexpr size_t kPlacedBytesKept = 1 << 16;
  std::string unplacedBytes;
  size_t unplacedAt = 0;
  std::deque<std::pair<size_t, size_t>> unplaced;
  if (search)
    writer.OnPlaced([&](int32_t recNo) {
      const auto [keySize, textSize] = unplaced.front();
      unplaced.pop_front();
      const std::string_view bytes(unplacedBytes);
      search->Add(recNo, bytes.substr(unplacedAt, keySize),
                  bytes.substr(unplacedAt + keySize, textSize));
      unplacedAt += keySize + textSize;
      // The bytes of placed records go once they are many: the buffer stays small.
      if (unplacedAt >= kPlacedBytesKept) {
        unplacedBytes.erase(0, unplacedAt);
        unplacedAt = 0;
      }
    });
  const size_t width = layout_.Key.Size;
  const size_t referenceAt = width + layout_.Text.Size;  // the article's blob reference
  TSharedBlobs shared;
  auto put = [&](std::string_view key, std::string_view text, std::string_view memo,
                 std::string_view searchText, int64_t done) {
    if (search) {
      unplacedBytes.append(key).append(searchText);
      unplaced.emplace_back(key.size(), searchText.size());
    }
    std::fill(record.begin(), record.end(), 0);
    std::memcpy(record.data(), key.data(), std::min(key.size(), width));
    std::memcpy(record.data() + width, text.data(), text.size());
    uint8_t* reference = record.data() + referenceAt;
    shared.Share(memo, reference, layout_.Article.Size, [&] {
      r = writer.PutMemo(record.data(), 2,
                         TBytes(reinterpret_cast<const uint8_t*>(memo.data()), memo.size()));
      return r == tblOk;
    });
    if (r == tblOk) r = writer.Add(record.data());
    progress.Advance(done);
    return r == tblOk;
  };
  ForEachRecord(search != nullptr, packer, put);
  if (r != tblOk) return r;
  r = writer.Finish();
  std::vector<TPair>().swap(pairs_);  // written: their room is free for what follows
  return r;
}

void TDictDirection::Release() {
  std::vector<TPair>().swap(pairs_);
}

void TDictDirection::Add(TPair pair, size_t /*keySize*/) {
  const int64_t limit = kPairsPerRecord * MaxRecords(layout_);
  if (static_cast<int64_t>(pairs_.size()) < limit) {
    if (!turnedOver_ || !(pair.Entry & kTurned)) pairs_.push_back(pair);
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
