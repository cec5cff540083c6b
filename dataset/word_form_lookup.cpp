#include "dataset/word_form_lookup.h"

#include <algorithm>
#include <utility>

#include "dataset/alp_table.h"
#include "dataset/fold.h"
#include "base/codepage/codepage.h"

namespace {

// Verb headwords of the Romanian tables begin with one of these (UTF-8).
constexpr const char* kVerbPrefixes[] = {"a ", "a se ", "a (se) ", "a-și ", "a (și) "};
// Records of one verb prefix looked at; letters a stem may lose to reach its infinitive
// (salvez -> a salva); letters a stem keeps at least.
constexpr int kVerbRecords = 16;
constexpr size_t kVerbLettersCut = 3;
constexpr size_t kVerbLettersKept = 3;
// Records of the folded index looked at per common beginning, and how far the shortest
// beginning may be from the whole key, for the near headwords.
constexpr int kNearRecords = 64;
constexpr size_t kNearPrefixCut = 4;

// Romanian s and t with cedilla (which the tables' code page holds) as the comma-below
// letters the Romanian spelling dictionary knows.
std::string CedillaToComma(std::string text) {
  static constexpr std::pair<const char*, const char*> kPairs[] = {
      {"\xC5\x9F", "\xC8\x99"}, {"\xC5\xA3", "\xC8\x9B"},  // ş ţ -> ș ț
      {"\xC5\x9E", "\xC8\x98"}, {"\xC5\xA2", "\xC8\x9A"}};  // Ş Ţ -> Ș Ț
  for (const auto& [cedilla, comma] : kPairs)
    for (size_t at = text.find(cedilla); at != std::string::npos; at = text.find(cedilla, at + 2))
      text.replace(at, 2, comma);
  return text;
}

// The letters a Romanian word may have been typed without: their written forms (UTF-8).
// î stands first or last in a word, â inside it.
std::vector<std::string> RomanianForms(char letter, bool edge) {
  switch (letter) {
    case 'a':
      return edge ? std::vector<std::string>{"a", "\xC4\x83"}
                  : std::vector<std::string>{"a", "\xC4\x83", "\xC3\xA2"};
    case 'i':
      return edge ? std::vector<std::string>{"i", "\xC3\xAE"} : std::vector<std::string>{"i"};
    case 's':
      return {"s", "\xC8\x99"};
    case 't':
      return {"t", "\xC8\x9B"};
    default:
      return {std::string(1, letter)};
  }
}

void AddSpellings(const std::string& word, size_t at, std::string& built,
                  std::vector<std::string>& out) {
  if (out.size() >= kMostSpellings) return;
  if (at == word.size()) {
    if (built != word) out.push_back(built);
    return;
  }
  const bool edge = at == 0 || at + 1 == word.size();
  for (const std::string& form : RomanianForms(word[at], edge)) {
    const size_t length = built.size();
    built += form;
    AddSpellings(word, at + 1, built, out);
    built.resize(length);
  }
}

// A UTF-8 text without its last n characters (never below keep characters).
std::string DropLastLetters(const std::string& utf8, size_t n, size_t keep) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < utf8.size(); ++i)
    if ((static_cast<uint8_t>(utf8[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() < keep + n) return {};
  return n == 0 ? utf8 : utf8.substr(0, starts[starts.size() - n]);
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

size_t EditDistance(const std::string& a, const std::string& b, size_t limit) {
  const size_t n = a.size(), m = b.size();
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  // Three rows of the Damerau-Levenshtein table (optimal string alignment).
  std::vector<size_t> before(m + 1), last(m + 1), row(m + 1);
  for (size_t j = 0; j <= m; ++j) last[j] = j;
  for (size_t i = 1; i <= n; ++i) {
    row[0] = i;
    size_t best = row[0];
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
      best = std::min(best, row[j]);
    }
    if (best > limit) return limit + 1;
    std::swap(before, last);
    std::swap(last, row);
  }
  return std::min(last[m], limit + 1);
}

TWordFormLookup::TWordFormLookup(TALPTable& table, TFormsLanguage language, std::string codePage)
    : FTable(table), FCodePage(std::move(codePage)), FLanguage(language) {}

TWordFormLookup::~TWordFormLookup() = default;

std::string TWordFormLookup::ToUtf8Text(const std::string& bytes) const {
  const std::string utf8 = ToUtf8(bytes, FCodePage);
  return FLanguage == TFormsLanguage::Romanian ? CedillaToComma(utf8) : utf8;
}

std::string TWordFormLookup::FromUtf8Text(const std::string& utf8) const {
  return FromUtf8(utf8, FCodePage);
}

std::vector<std::string> TWordFormLookup::SpellingsToTry(const std::string& utf8,
                                                         TFormsLanguage language) {
  std::vector<std::string> spellings{utf8};
  if (language != TFormsLanguage::Romanian) return spellings;
  std::string built;
  AddSpellings(utf8, 0, built, spellings);
  return spellings;
}

TALPTable* TWordFormLookup::Table() {
  return FTable.Active() && FTable.FieldCount() > 0 && FTable.Fields(0)->DataType() == ftString
             ? &FTable
             : nullptr;
}

// The first column of the first record whose first column begins with key.
std::string TWordFormLookup::FirstBeginningWith(TALPTable* table, const std::string& key) {
  std::string found;
  if (!table || key.empty()) return found;
  try {
    table->PeekRecords(key, 1, [&](std::string_view first, std::string_view) {
      found = first;
      return false;
    });
  } catch (const std::exception&) {
    return {};  // a table the engine cannot read finds nothing
  }
  return found;
}

std::string TWordFormLookup::ExactHeadword(const std::string& word) {
  const std::string landed = FirstBeginningWith(Table(), word);
  return !word.empty() && landed == word ? landed : std::string();
}

// The headword whose folded form is word's folded form (the first in folded-index order),
// when the table really holds it: a stale folded index leads nowhere.
std::string TWordFormLookup::FoldedHeadword(const std::string& word) {
  TALPTable* table = Table();
  const std::string key = FoldText(word);
  std::string headword;
  if (!table || key.empty()) return {};
  try {
    table->PeekFolded(key, 1, [&](std::string_view folded, std::string_view stored) {
      if (folded == key) headword = stored;
      return false;
    });
  } catch (const std::exception&) {
    return {};  // a table the engine cannot read finds nothing
  }
  return ExactHeadword(headword);
}

// A verb headword "a ...", "a se ..." of which stem is a form: the verb, read by the
// spelling dictionary, has stem among its own stems.
std::string TWordFormLookup::VerbHeadword(const std::string& stemUtf8) {
  TALPTable* table = Table();
  if (!table || !FForms) return {};
  for (const char* prefixUtf8 : kVerbPrefixes) {
    const std::string prefix = FromUtf8Text(prefixUtf8);
    for (size_t cut = 0; cut <= kVerbLettersCut; ++cut) {
      const std::string beginning = DropLastLetters(stemUtf8, cut, kVerbLettersKept);
      if (beginning.empty()) break;
      const std::string key = prefix + FromUtf8Text(beginning);
      std::string found;
      try {
        table->PeekRecords(key, kVerbRecords, [&](std::string_view headword, std::string_view) {
          if (headword.substr(0, key.size()) != key) return false;
          const std::string verb = ToUtf8Text(std::string(headword.substr(prefix.size())));
          if (verb.find(' ') != std::string::npos) return true;
          if (verb == stemUtf8 || Contains(FForms->Stems(verb), stemUtf8)) found = headword;
          return found.empty();
        });
      } catch (const std::exception&) {
        return {};
      }
      if (!found.empty()) return found;
    }
  }
  return {};
}

// The first stem that is a headword as it stands, else folded, else (Romanian) a verb's.
std::string TWordFormLookup::HeadwordOfStems(const std::vector<std::string>& stemsUtf8) {
  for (const std::string& stem : stemsUtf8)
    if (std::string found = ExactHeadword(FromUtf8Text(stem)); !found.empty()) return found;
  for (const std::string& stem : stemsUtf8)
    if (std::string found = FoldedHeadword(FromUtf8Text(stem)); !found.empty()) return found;
  if (FLanguage != TFormsLanguage::Romanian) return {};
  for (const std::string& stem : stemsUtf8)
    if (std::string found = VerbHeadword(stem); !found.empty()) return found;
  return {};
}

// The key as written when the dictionary knows it, else its known spellings.
std::vector<std::string> TWordFormLookup::KnownSpellings(const std::string& key) {
  const std::string utf8 = ToUtf8Text(key);
  if (FForms->Knows(utf8)) return {utf8};
  std::vector<std::string> known;
  for (const std::string& spelling : SpellingsToTry(utf8, FLanguage))
    if (FForms->Knows(spelling)) known.push_back(spelling);
  return known;
}

std::string TWordFormLookup::HeadwordOf(const std::string& key) {
  if (!FForms || key.empty() || !Table()) return {};
  std::vector<std::string> stems;
  for (const std::string& spelling : KnownSpellings(key))
    for (std::string& stem : FForms->Stems(spelling))
      if (!Contains(stems, stem)) stems.push_back(std::move(stem));
  return HeadwordOfStems(stems);
}

// Headwords sharing a beginning with the folded key (from the whole key but its last
// letter down to a few letters less) whose folded forms are near the folded key.
void TWordFormLookup::AddNearHeadwords(const std::string& key, size_t most,
                                       std::vector<std::string>& out) {
  TALPTable* table = Table();
  if (!table) return;
  const bool viaFolded = table->HasFoldedIndex();
  const std::string foldedKey = FoldText(key);
  const size_t limit = foldedKey.size() <= 4 ? 1 : 2;
  std::vector<std::pair<size_t, std::string>> near;
  const size_t shortest = foldedKey.size() > kNearPrefixCut ? foldedKey.size() - kNearPrefixCut : 1;
  for (size_t length = foldedKey.size() - 1; length >= shortest && length > 0; --length) {
    const std::string beginning = foldedKey.substr(0, length);
    // Via the folded side index: the folded form and the headword; else the headword.
    const auto visit = [&](std::string_view first, std::string_view second) {
      const std::string folded = viaFolded ? std::string(first) : FoldText(first);
      if (folded.compare(0, length, beginning) != 0) return false;
      const size_t distance = EditDistance(foldedKey, folded, limit);
      if (distance > limit) return true;
      const std::string headword(viaFolded ? second : first);
      const auto same = [&](const auto& n) { return n.second == headword; };
      if (std::none_of(near.begin(), near.end(), same)) near.emplace_back(distance, headword);
      return true;
    };
    try {
      if (viaFolded) table->PeekFolded(beginning, kNearRecords, visit);
      else table->PeekRecords(beginning, kNearRecords, visit);
    } catch (const std::exception&) {
      break;
    }
  }
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [distance, headword] : near) {
    if (out.size() >= most) break;
    if (!Contains(out, headword)) out.push_back(std::move(headword));
  }
}

std::vector<std::string> TWordFormLookup::Suggest(const std::string& key, size_t most) {
  if (!FForms || key.empty()) return SuggestFrom(key, {}, most);
  return SuggestFrom(key, FForms->Suggestions(SpellingText(key)), most);
}

std::vector<std::string> TWordFormLookup::SuggestFrom(
    const std::string& key, const std::vector<std::string>& spellingSuggestions, size_t most) {
  std::vector<std::string> out;
  if (key.empty() || most == 0 || !Table()) return out;
  for (const std::string& spelling : spellingSuggestions) {
    if (out.size() >= most) break;
    const std::string word = FromUtf8Text(spelling);
    std::string headword = ExactHeadword(word);
    if (headword.empty()) headword = FoldedHeadword(word);
    if (headword.empty() && FForms) headword = HeadwordOfStems(FForms->Stems(spelling));
    if (!headword.empty() && !Contains(out, headword)) out.push_back(std::move(headword));
  }
  AddNearHeadwords(key, most, out);
  return out;
}
