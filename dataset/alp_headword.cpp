// Whole headwords of tables whose headword column is narrower than their longest
// headword: the column holds a longer headword cut to its width, and the record's
// article begins with the whole one (see alp_article.h). Only a record whose column is
// full can hold a cut headword, so only such a record's article is ever read for it;
// a table without cut headwords reads the same as one whose column holds them all.
#include <algorithm>
#include <cstring>

#include "dataset/alp_article.h"
#include "dataset/alp_table.h"
#include "dataset/fold.h"
#include "engine/memo.h"

std::string TALPTable::WholeHeadwordOf(const uint8_t* image, std::string_view column) {
  TTableHandle* h = FHandle.get();
  if (!h || !image || h->Fields.empty() || column.size() < h->Fields[0].FileWidth)
    return std::string(column);
  const uint16_t fieldNo = ArticleFieldNo(h);
  if (fieldNo == 0) return std::string(column);
  if (!h->Memo.Tried) (void)TblOpenMemo(h, FullPath(), false, nullptr);
  uint8_t blank = 0;
  if (TblGetMemo(h, fieldNo, image, &FMemoScratch, &blank, nullptr) != tblOk)
    return std::string(column);
  FStoredScratch.assign(reinterpret_cast<const char*>(FMemoScratch.data()), FMemoScratch.size());
  const std::string_view whole = FullHeadwordOfStored(h, &FStoredScratch);
  // A header that does not continue the column belongs to no cut headword of this record.
  return whole.size() > column.size() && whole.starts_with(column) ? std::string(whole)
                                                                    : std::string(column);
}

std::string TALPTable::Headword() {
  if (!Active() || FieldCount() == 0 || IsEmpty()) return {};
  return Fields(0)->DisplayText();
}

std::string TALPTable::ScanKey() {
  TTableHandle* h = FHandle.get();
  if (!h || h->Fields.empty() || FScanImage.empty()) return {};
  const size_t width = std::min<size_t>(h->Fields[0].FileWidth, FScanImage.size());
  const auto* text = reinterpret_cast<const char*>(FScanImage.data());
  const std::string_view column(text, strnlen(text, width));
  if (column.size() < width) return std::string(column);
  if (FFoldedOf) return FoldText(FFoldedOf->HeadwordAt(FoldedPosition()));
  return WholeHeadwordOf(FScanImage.data(), column);
}

TResult TALPTable::SeekWholeKey(const std::string& key, size_t width, bool wholeKey, bool* begins) {
  TTableHandle* h = FHandle.get();
  const auto* cut = reinterpret_cast<const uint8_t*>(key.data());
  // The records whose column is the key's first width bytes lie together, in the
  // order of their whole keys: the first not below key is the one that can begin with it.
  while (*begins) {
    const std::string whole = ScanKey();
    const int order = whole.compare(key);
    if (order >= 0) {
      *begins = wholeKey ? order == 0 : whole.starts_with(key);
      return tblOk;
    }
    const TResult r = TblNext(h, FScanImage.data(), nullptr);
    if (r != tblOk) {
      *begins = false;
      return r;
    }
    *begins = CompareKeyBytes(cut, FScanImage.data(), width) == 0;
  }
  return tblOk;
}
