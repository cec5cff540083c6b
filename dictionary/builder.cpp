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

}  // namespace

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
    KeepPlainAsPlain(&joined);
    StoreRaw(joined);
    return at;
  }
  // A formatted article's short translation is kept: its plain text is not made again.
  StoreRaw(!IsRichArticle(article) && ShortOfArticle(article, width) == shortText
               ? std::string_view()
               : shortText);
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
  std::string form = HeadwordFormOf(term);
  BalanceBrackets(&form);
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
  if (!turnAround_) return;
  std::vector<std::string> joined;
  for (const std::string& t : JoinedAtBrackets(translations, &joined)) {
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
