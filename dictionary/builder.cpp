#include "dictionary/builder.h"

#include <algorithm>

#include "base/codepage/codepage.h"
#include "dictionary/clip_text.h"
#include "dictionary/dict_text.h"
#include "dictionary/rich_text.h"
#include "dictionary/text_arena.h"
#include "dictionary/translation_text.h"

namespace {

constexpr uint64_t kArenaLimit = uint64_t{1} << 30;  // text kept from all sources
constexpr const char* kNothingLeft = "headword of nothing but characters left out (other scripts)";
constexpr size_t kBatchEntries = 512;  // entries worked out on one thread at a time
constexpr size_t kBatchesWorking = 8;  // batches worked out at once, at most

}  // namespace

TDictionaryBuilder::TDictionaryBuilder(TSkipLog* skips)
    : skips_(skips),
      er_(EnglishRomanianLayout(), &arena_),
      re_(RomanianEnglishLayout(), &arena_),
      working_(std::make_unique<TOrderedParts<TWorked>>(kBatchesWorking, [this](TWorked& worked) {
        Store(worked);
        return true;
      })) {
  er_.SetTurnedWidth(re_.Layout().Text.Size);
  re_.SetTurnedWidth(er_.Layout().Text.Size);
  for (TDictDirection* d : {&er_, &re_})
    d->SetConvert([this](std::string_view utf8,
                         TDictDirection::TLogLines* log) { return ConvertedText(utf8, log); },
                  [this](const TDictDirection::TLogLines& log) {
                    for (const auto& [reason, example] : log) skips_->Add(reason, example);
                  });
}

// The entries handed over, one after the other in Bytes: headword, translations, article.
struct TDictionaryBuilder::TBatch {
  struct TSizes {
    uint32_t Headword, Translations, Article;  // Translations: how many, their sizes in Texts
  };
  std::string Bytes;
  std::vector<TSizes> Entries;
  std::vector<uint32_t> Texts;
  bool EnRo = true, TurnAround = true;
};

// What the entries of a batch give, in their order: the texts to store one
// after the other in Bytes (few allocations, which the thread that stores them
// frees).
struct TDictionaryBuilder::TWorked {
  struct TTerm {
    uint32_t KeySize = 0, NoteSize = 0;  // headword form and note (Noted) of a term, in Bytes
    uint32_t Prefix = 0, KeyHash = 0, NoteHash = 0;
    bool Noted = false;
  };
  struct TEntry {
    uint32_t LogLines = 0;  // its lines of Log
    bool Kept = false, Fits = false;
    uint32_t Prefix = 0;
    // The sizes of the UTF-8 texts stored (the short translation empty when the
    // article makes it) and of the stored headword, in Bytes in that order,
    // then its terms'.
    uint32_t Headword = 0, Short = 0, Article = 0, Stored = 0;
    uint32_t Terms = 0;  // how many of Terms
  };
  std::string Bytes;
  std::vector<TEntry> Entries;
  std::vector<TTerm> Terms;
  TDictDirection::TLogLines Log;  // reason, example: in order
  bool EnRo = true, TurnAround = true;
};

TDictionaryBuilder::~TDictionaryBuilder() = default;

void TDictionaryBuilder::SetEnglishRomanian(bool enRo) {
  HandOver();
  enRo_ = enRo;
}

void TDictionaryBuilder::SetTurnAround(bool turnAround) {
  HandOver();
  turnAround_ = turnAround;
}

bool TDictionaryBuilder::Healthy(std::string* error) const {
  if (!overflowed_) return true;
  *error = "the sources hold more than 1 GiB of text, more than one build can take";
  return false;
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

void TDictionaryBuilder::BeginSource(const std::string& name, bool bilingual) {
  Flush();  // the dictionary's entries start where the arena ends
  if (sources_.empty()) {
    er_.SetSources(&sources_);
    re_.SetSources(&sources_);
  }
  sources_.push_back({static_cast<uint32_t>(arena_.size()), name, bilingual});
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

std::string TDictionaryBuilder::Converted(std::string_view utf8, TClosestFor use,
                                          TDictDirection::TLogLines* log) const {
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
    std::string reason = use == TClosestFor::Headword
                             ? "headword with characters Windows-1250 lacks, stored as their "
                               "closest letters (IPA and other scripts left out)"
                             : "text with characters Windows-1250 lacks, stored as their closest "
                               "letters";
    std::string example = lacking + " in \"" + ClipText(utf8) + "\" stored as \"" +
                          ToUtf8(text, kDictCodePage) + "\"";
    if (log) log->emplace_back(std::move(reason), std::move(example));
    else skips_->Add(reason, example);
  }
  return text;
}

std::string TDictionaryBuilder::ConvertedText(std::string_view utf8,
                                              TDictDirection::TLogLines* log) const {
  try {
    return Converted(utf8, TClosestFor::Text, log);
  } catch (const TBuildRefused&) {
    return {};
  }
}

uint32_t TDictionaryBuilder::Interned(std::string_view bytes, uint32_t hash) {
  auto textOf = [this](uint32_t n) { return ArenaText(internedTexts_, internedAt_[n].second); };
  if (const uint32_t* found = interned_.Find(bytes, hash, textOf)) return internedAt_[*found].first;
  const uint32_t at = StoreRaw(bytes);
  if (interned_.Size() < internLimit_ && internedTexts_.size() + bytes.size() + 8 <= kArenaLimit) {
    interned_.Insert(hash, static_cast<uint32_t>(internedAt_.size()));
    internedAt_.emplace_back(at, static_cast<uint32_t>(internedTexts_.size()));
    AppendSized(internedTexts_, bytes);
  }
  return at;
}

void TDictionaryBuilder::DoneReading() {
  Flush();
  interned_ = TTextTable();
  std::string().swap(internedTexts_);
  std::vector<std::pair<uint32_t, uint32_t>>().swap(internedAt_);
}

void TDictionaryBuilder::Entry(std::string_view headword,
                               const std::vector<std::string>& translations,
                               std::string_view article) {
  if (!filling_) {
    filling_ = std::make_unique<TBatch>();
    filling_->EnRo = enRo_;
    filling_->TurnAround = turnAround_;
  }
  TBatch& b = *filling_;
  // Sizes past 32 bits are cut here and left out by WorkOutEntry's limits anyway.
  auto size32 = [](size_t n) { return static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX)); };
  b.Bytes.append(headword.substr(0, UINT32_MAX));
  for (const std::string& t : translations) {
    b.Bytes.append(std::string_view(t).substr(0, UINT32_MAX));
    b.Texts.push_back(size32(t.size()));
  }
  b.Bytes.append(article.substr(0, UINT32_MAX));
  b.Entries.push_back(
      {size32(headword.size()), size32(translations.size()), size32(article.size())});
  if (b.Entries.size() >= kBatchEntries) HandOver();
}

void TDictionaryBuilder::HandOver() {
  if (!filling_) return;
  std::shared_ptr<const TBatch> batch(std::move(filling_));
  working_->Begin([this, batch] { return WorkOut(*batch); });
}

void TDictionaryBuilder::Flush() {
  HandOver();
  working_->Finish();
}

TDictionaryBuilder::TWorked TDictionaryBuilder::WorkOut(const TBatch& batch) const {
  TWorked worked;
  worked.EnRo = batch.EnRo;
  worked.TurnAround = batch.TurnAround;
  worked.Entries.reserve(batch.Entries.size());
  std::string_view rest = batch.Bytes;
  auto take = [&rest](uint32_t size) {
    const std::string_view piece = rest.substr(0, size);
    rest.remove_prefix(piece.size());
    return piece;
  };
  std::vector<std::string> translations;
  size_t text = 0;
  for (size_t n = 0; n < batch.Entries.size(); ++n) {
    const TBatch::TSizes& e = batch.Entries[n];
    const std::string_view headword = take(e.Headword);
    translations.resize(e.Translations);
    for (std::string& t : translations) t.assign(take(batch.Texts[text++]));
    const size_t logged = worked.Log.size();
    WorkOutEntry(headword, translations, take(e.Article), &worked);
    worked.Entries.back().LogLines = static_cast<uint32_t>(worked.Log.size() - logged);
  }
  return worked;
}

// As one entry after the other: the entry's log, its texts, its pair and its
// turned-around pairs, each term's headword and note stored once (Interned).
void TDictionaryBuilder::Store(const TWorked& worked) {
  TDictDirection& direct = worked.EnRo ? er_ : re_;
  TDictDirection& inverse = worked.EnRo ? re_ : er_;
  std::string_view rest = worked.Bytes;
  auto take = [&rest](uint32_t size) {
    const std::string_view piece = rest.substr(0, size);
    rest.remove_prefix(piece.size());
    return piece;
  };
  size_t line = 0, term = 0;
  for (const TWorked::TEntry& w : worked.Entries) {
    for (const size_t end = line + w.LogLines; line < end; ++line)
      skips_->Add(worked.Log[line].first, worked.Log[line].second);
    if (!w.Kept) continue;
    if (w.Fits) direct.CountEntry();
    const std::string_view headword = take(w.Headword);
    const uint32_t e = StoreRaw(headword);
    StoreRaw(take(w.Short));
    StoreRaw(take(w.Article));
    const std::string_view stored = take(w.Stored);
    // The stored headword: the entry's own when the two agree (ASCII).
    const uint32_t h = stored == headword ? e : StoreRaw(stored);
    if (w.Fits) direct.Add({w.Prefix, h, 0, e}, stored.size());
    for (const size_t end = term + w.Terms; term < end; ++term) {
      const TWorked::TTerm& t = worked.Terms[term];
      const std::string_view k = take(t.KeySize), note = take(t.NoteSize);
      const uint32_t key = Interned(k, t.KeyHash);
      const uint32_t text = t.Noted ? Interned(note, t.NoteHash) | TDictDirection::kNoted : h;
      inverse.CountEntry();
      inverse.Add({t.Prefix, key, text, e | TDictDirection::kTurned}, k.size());
    }
  }
}

void TDictionaryBuilder::WorkOutEntry(std::string_view headword,
                                      const std::vector<std::string>& translations,
                                      std::string_view article, TWorked* worked) const {
  TWorked::TEntry& out = worked->Entries.emplace_back();
  const TDictDirection& direct = worked->EnRo ? er_ : re_;
  const TDictDirection& inverse = worked->EnRo ? re_ : er_;
  auto log = [worked](std::string reason, std::string example) {
    worked->Log.emplace_back(std::move(reason), std::move(example));
  };
  if (headword.empty()) {
    log("entry without a headword", translations.empty() ? "" : translations.front());
    return;
  }
  if (headword.size() > kMaxTranslation) {
    log("headword longer than 1 MiB, left out", ClipText(headword));
    return;
  }
  if (translations.empty()) {
    log("entry without a translation (" + direct.Layout().TableFile + ")", ClipText(headword));
    return;
  }
  auto tooLong = [&](const TDictDirection& d, std::string_view example) {
    log("headword longer than " + std::to_string(kMaxHeadwordBytes) + " bytes (" +
            d.Layout().TableFile + ")",
        std::string(example));
  };
  const std::string stored = Converted(headword, TClosestFor::Headword, &worked->Log);
  if (stored.empty()) {  // nothing a user could type: no headword, nor a translation of one
    log(kNothingLeft, std::string(headword));
    return;
  }
  out.Kept = true;
  out.Fits = stored.size() <= kMaxHeadwordBytes;
  out.Prefix = LowerPrefix(stored);
  if (!out.Fits) tooLong(direct, headword);
  std::string& bytes = worked->Bytes;
  auto put = [&bytes](std::string_view text, uint32_t* size) {
    bytes.append(text);
    *size = static_cast<uint32_t>(text.size());
  };
  put(headword, &out.Headword);
  // The short translation: the translations joined, cut to the column.
  const size_t width = direct.Layout().Text.Size;
  const std::string shortUtf8 = ShortOfLines(translations, width);
  if (article.empty()) {  // the translations, one a line: the short translation is theirs
    std::string joined;
    for (const std::string& line : translations)
      if (!line.empty()) joined.append(joined.empty() ? "" : "\n").append(line);
    KeepPlainAsPlain(&joined);
    put(joined, &out.Article);
  } else {
    // A formatted article's short translation is kept: its plain text is not made again.
    if (IsRichArticle(article) || ShortOfArticle(article, width) != shortUtf8)
      put(shortUtf8, &out.Short);
    put(article, &out.Article);
  }
  put(stored, &out.Stored);
  if (!worked->TurnAround) return;
  std::vector<std::string> joined;
  for (const std::string& t : JoinedAtBrackets(translations, &joined)) {
    if (t.empty()) continue;
    if (t.size() > kMaxTranslation) {
      log("translation longer than 1 MiB, left out", ClipText(t));
      continue;
    }
    // The inversion: each term of the translation, without its notes, becomes a headword.
    for (std::string_view term : TranslationTerms(t)) {
      std::string form = HeadwordFormOf(term);
      BalanceBrackets(&form);
      TNoteSplit split = SplitNotes(form);
      if (split.Rest.empty()) {
        log(kNothingLeft, std::string(term));
        continue;
      }
      if (split.Rest.size() > kMaxHeadwordBytes) {
        tooLong(inverse, term);
        continue;
      }
      TWorked::TTerm& w = worked->Terms.emplace_back();
      ++out.Terms;
      put(split.Rest, &w.KeySize);
      w.KeyHash = TTextTable::HashOf(split.Rest);
      w.Prefix = LowerPrefix(split.Rest);
      w.Noted = !split.Note.empty();
      if (w.Noted) {
        put(split.Note, &w.NoteSize);
        w.NoteHash = TTextTable::HashOf(split.Note);
      }
    }
  }
}
