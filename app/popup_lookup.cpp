#include "app/popup_lookup.h"

#include <QRegularExpression>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "app/article_text.h"
#include "dataset/lookup_rule.h"
#include "dataset/fold.h"
#include "platform/ui/ansi_text.h"

namespace {

// At most this many records of one headword make up its translation.
constexpr int kMaxRecordsPerHeadword = 16;
const QString kTranslationJoin = QStringLiteral("; ");

// Punctuation that surrounds a word in running text and is no part of it.
bool IsSurrounding(QChar c) {
  return c.isSpace() || (c.isPunct() && c != QLatin1Char('-')) ||
         c.category() == QChar::Symbol_Other;
}

bool LooksLikeUrl(const QString& text) {
  static const QRegularExpression url(QStringLiteral("^([a-z][a-z0-9+.-]*://|www\\.|mailto:)"),
                                      QRegularExpression::CaseInsensitiveOption);
  return url.match(text).hasMatch();
}

// A path: from the root, the home or the current folder, a drive, or with a backslash or
// two slashes ("and/or" and "24/7" stay words).
bool LooksLikePath(const QString& text) {
  static const QRegularExpression path(
      QStringLiteral("^(/|~/|\\./|\\.\\./|[A-Za-z]:[\\\\/])|\\\\|/.*/"));
  return path.match(text).hasMatch();
}

// A headword the word stands for: the same text, or the same text without diacritics.
bool WholeWord(const std::string& headword, const QString& word) {
  return FoldText(headword) == FoldText(ToAnsiKey(word).toStdString());
}

// Whether a record that step found is the word's own entry, not one that merely begins
// with it. The word-form step moves only to the headword the word's stems are.
bool AcceptsHit(TLookupStep step, const std::string& headword, const QString& word) {
  switch (step) {
    case TLookupStep::Exact:
    case TLookupStep::Folded:
      return WholeWord(headword, word);
    case TLookupStep::WordForm:
      return true;
  }
  return false;
}

// Keeps a table's controls quiet while the lookup moves it, and puts it back on the
// record it stood on, also after a step that moved it and then found nothing; a failure to
// go back leaves it where it is.
class TPositionKept {
 public:
  explicit TPositionKept(TALPTable& table)
      : FTable(table), FQuiet(table), FSaved(table.GetBookmark()) {}
  ~TPositionKept() {
    if (FSaved.empty()) return;
    try {
      FTable.GotoBookmark(FSaved);
    } catch (const std::exception&) {
    }
  }

 private:
  TALPTable& FTable;
  TControlsDisabled FQuiet;
  TBookmark FSaved;
};

}  // namespace

QString LookupWordOf(const QString& text) {
  qsizetype first = 0, end = text.size();
  while (first < end && IsSurrounding(text[first])) ++first;
  while (end > first && IsSurrounding(text[end - 1])) --end;
  const QString word = text.mid(first, end - first);
  if (word.isEmpty() || word.size() > kLookupWordMaxLength) return {};
  if (word.contains(QLatin1Char('\r')) || word.contains(QLatin1Char('\n'))) return {};
  if (LooksLikeUrl(word) || LooksLikePath(word)) return {};
  return word.toLower();
}

bool HasRomanianLetters(const QString& text) {
  static const QString letters = QStringLiteral("ăâîșşțţĂÂÎȘŞȚŢ");
  for (QChar c : text)
    if (letters.contains(c)) return true;
  return false;
}

std::optional<TPopupEntry> TPopupLookup::Find(const QString& word) {
  if (word.isEmpty()) return std::nullopt;
  // Romanian headwords first; without Romanian letters only their exact step comes
  // before the English headwords, so an English word is not taken for a Romanian one
  // without diacritics.
  std::vector<std::pair<bool, int>> plan;  // (RO->EN, step)
  const int steps = static_cast<int>(kLookupSteps.size());
  const int romanianFirst = HasRomanianLetters(word) ? steps : 1;
  for (int i = 0; i < romanianFirst; ++i) plan.emplace_back(true, i);
  for (int i = 0; i < steps; ++i) plan.emplace_back(false, i);
  for (int i = romanianFirst; i < steps; ++i) plan.emplace_back(true, i);
  for (const auto& [roEn, step] : plan)
    if (auto entry = FindIn(roEn ? FRoEn : FEnRo, roEn, word, step)) return entry;
  return std::nullopt;
}

std::optional<TPopupEntry> TPopupLookup::FindIn(TALPTable& table, bool roEn, const QString& word,
                                                int step) {
  if (!table.Active() || table.FieldCount() < 2) return std::nullopt;
  const TLookupStep rule = kLookupSteps[static_cast<size_t>(step)];
  try {
    TPositionKept kept(table);
    if (!LocateByStep(table, ToAnsiKey(word).toStdString(), rule, roEn ? FRoForms : FEnForms))
      return std::nullopt;
    const std::string headword = table.Fields(0)->DisplayText();
    if (!AcceptsHit(rule, headword, word)) return std::nullopt;
    TPopupEntry entry;
    entry.roEn = roEn;
    entry.headword = FromAnsiText(headword);
    entry.article = ArticleText(table);  // empty without an article column
    // What does not fit one record goes on in the next records of the same headword.
    QStringList parts;
    for (int n = 0; n < kMaxRecordsPerHeadword && !table.Eof(); ++n) {
      if (n > 0 && table.Fields(0)->DisplayText() != headword) break;
      const QString part = FromAnsiText(table.Fields(1)->AsString());
      if (!part.isEmpty()) parts.append(part);
      table.Next();
    }
    entry.translation = parts.join(kTranslationJoin);
    return entry;
  } catch (const std::exception&) {
    return std::nullopt;  // a table that fails to read finds nothing; the popup stays away
  }
}
