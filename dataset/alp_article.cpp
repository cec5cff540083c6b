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

}  // namespace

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
    article->Text.assign(content.begin(), content.end());
    article->InCodePage = h->Fields[fieldNo - 1].Kind == ftMemo;
    // A blob holds the article in its stored form, packed or as it is.
    if (!article->InCodePage && !UnpackStoredArticle(h, &article->Text, detail))
      return TArticleRead::Unreadable;
    return TArticleRead::Read;
  } catch (const std::exception& e) {  // no room for the memo: as unreadable
    if (detail) *detail = e.what();
    if (article) *article = TArticle{};
    return TArticleRead::Unreadable;
  }
}
