// The article column of a dictionary table and the reading of one record's article
// through the engine's memo routines.
#include "dataset/alp_article.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "dataset/packed_article.h"
#include "engine/memo.h"

namespace {

// An article is text: a blob of UTF-8, or a memo in the table's code page. Formatted
// memos, OLE and graphic columns hold other layouts.
bool IsArticleKind(const TTableHandle* h, const TFieldDesc& d) {
  return TblIsMemoField(h, d) && (d.Kind == ftBlob || d.Kind == ftMemo);
}

constexpr size_t kFirstArticleField = 2;  // after the headword and the short translation
constexpr size_t kLengthDigits = 3;
constexpr std::string_view kHeaderEnd = "-->";
constexpr size_t kLongestHeadword = 255;

}  // namespace

std::string_view SplitFullHeadword(std::string_view stored, std::string_view* article) {
  if (article) *article = stored;
  const size_t digitsAt = kFullHeadwordMark.size();
  if (stored.size() < digitsAt + kLengthDigits || !stored.starts_with(kFullHeadwordMark)) return {};
  size_t length = 0;
  for (size_t i = digitsAt; i < digitsAt + kLengthDigits; ++i) {
    if (stored[i] < '0' || stored[i] > '9') return {};
    length = length * 10 + static_cast<size_t>(stored[i] - '0');
  }
  const size_t at = digitsAt + kLengthDigits;
  if (length == 0 || length > kLongestHeadword || stored.size() - at < length + kHeaderEnd.size() ||
      stored.substr(at + length, kHeaderEnd.size()) != kHeaderEnd)
    return {};
  const std::string_view headword = stored.substr(at, length);
  if (headword.find('\0') != std::string_view::npos) return {};
  if (article) *article = stored.substr(at + length + kHeaderEnd.size());
  return headword;
}

std::string_view FullHeadwordOfStored(TTableHandle* h, std::string* stored) {
  if (!UnpackStoredArticle(h, stored, nullptr)) return {};
  return SplitFullHeadword(*stored, nullptr);
}

void AppendFullHeadword(std::string_view headword, std::string* stored) {
  const size_t length = std::min(headword.size(), kLongestHeadword);
  const std::string digits = std::to_string(length);
  stored->append(kFullHeadwordMark).append(kLengthDigits - digits.size(), '0').append(digits);
  stored->append(headword.substr(0, length)).append(kHeaderEnd);
}

uint16_t ArticleFieldNo(const TTableHandle* h) {
  if (!h) return 0;
  const size_t count = std::min<size_t>(h->FieldCount, h->Fields.size());
  for (size_t i = kFirstArticleField; i < count; ++i)
    if (IsArticleKind(h, h->Fields[i])) return static_cast<uint16_t>(i + 1);
  return 0;
}

TArticleRead ReadArticle(TALPTable& table, TArticle* article, std::string* detail) {
  if (detail) detail->clear();
  if (article) *article = TArticle{};
  try {
    TTableHandle* h = table.Handle();
    if (!h || !article) return TArticleRead::NoRecord;
    const uint16_t fieldNo = ArticleFieldNo(h);
    if (fieldNo == 0) return TArticleRead::NoColumn;
    if (!table.Active() || table.IsEmpty() || !table.ActiveBuffer()) return TArticleRead::NoRecord;
    // The memo file is looked for once per open of the table: a new handle has not
    // tried it yet; a missing one stays missing (its memos then read as unreadable).
    if (!h->Memo.Tried) (void)TblOpenMemo(h, table.FullPath(), false, nullptr);
    std::vector<uint8_t> content;
    uint8_t blank = 0;
    if (TblGetMemo(h, fieldNo, table.ActiveBuffer(), &content, &blank, detail) != tblOk)
      return TArticleRead::Unreadable;
    article->InCodePage = h->Fields[fieldNo - 1].Kind == ftMemo;
    // A blob holds the article in its stored form, packed or as it is; the header of a
    // cut headword is part of what is packed.
    std::string stored(reinterpret_cast<const char*>(content.data()), content.size());
    if (!article->InCodePage && !UnpackStoredArticle(h, &stored, detail))
      return TArticleRead::Unreadable;
    std::string_view text;
    article->Headword = SplitFullHeadword(stored, &text);
    article->Text = text;
    return TArticleRead::Read;
  } catch (const std::exception& e) {  // no room for the memo: as unreadable
    if (detail) *detail = e.what();
    if (article) *article = TArticle{};
    return TArticleRead::Unreadable;
  }
}
