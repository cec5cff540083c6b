// TALPTable::PeekRecords: records read through the side index without moving the dataset,
// for lookups that try several keys before one of them moves the list (the word forms).
// The scan is Locate's; the engine's position is restored afterwards and the framework's
// buffers are never touched.
#include <algorithm>

#include "dataset/alp_table.h"
#include "dataset/fold.h"

namespace {

// The text of one column of a record image, up to its first zero byte; empty when the
// column does not lie within the image.
std::string_view ColumnText(const std::vector<uint8_t>& image, const TTableHandle& h, size_t i) {
  if (i >= h.Fields.size()) return {};
  const TFieldDesc& f = h.Fields[i];
  if (size_t{f.Offset} + f.FileWidth > image.size()) return {};
  const std::string_view text(reinterpret_cast<const char*>(image.data()) + f.Offset, f.FileWidth);
  return text.substr(0, std::min(text.find('\0'), text.size()));
}

}  // namespace

bool TALPTable::PeekRecords(const std::string& key, int most, const TPeekVisitor& visit) {
  TTableHandle* h = FHandle.get();
  if (!h || most <= 0) return false;
  // As in LocateKey: with the handle open these position calls fail only when a block
  // cannot be read; the scan then ends and the saved position is put back anyway.
  const TblSearchScope search(h);
  int32_t saved = 0;
  (void)TblGetPosition(h, &saved);
  const bool found = LocateKey(key, false, false);
  TResult c = tblOk;
  if (found) {
    uint8_t* image = FScanImage.empty() ? nullptr : FScanImage.data();
    for (int n = 0; c == tblOk && n < most; ++n) {
      const std::string headword = ScanKey();  // read before the visit: it may read the article
      if (!visit(headword, ColumnText(FScanImage, *h, 1))) break;
      c = TblNext(h, image, nullptr);
    }
  }
  (void)TblGotoPosition(h, saved);
  if (c == tblInvalidFile) RaiseOnWalkError(c);  // damage cuts no list short
  return found;
}

bool TALPTable::PeekFolded(const std::string& foldedKey, int most, const TPeekVisitor& visit) {
  TALPTable* folded = FoldedTable();
  TTableHandle* h = FHandle.get();
  TTableHandle* f = folded ? folded->FHandle.get() : nullptr;
  if (!h || !f || most <= 0 || foldedKey.empty()) return false;
  const TblSearchScope search(h), searchFolded(f);
  int32_t saved = 0, savedFolded = 0;
  (void)TblGetPosition(h, &saved);
  (void)TblGetPosition(f, &savedFolded);
  const bool found = folded->LocateKey(foldedKey, false, false);
  TResult c = tblOk;
  if (found) {
    uint8_t* image = folded->FScanImage.empty() ? nullptr : folded->FScanImage.data();
    for (int n = 0; c == tblOk && n < most; ++n) {
      const std::string headword = HeadwordAt(folded->FoldedPosition());
      std::string form(ColumnText(folded->FScanImage, *f, 0));
      // A full column may hold a cut folded form: the whole one is the headword's.
      if (!f->Fields.empty() && form.size() >= f->Fields[0].FileWidth) form = FoldText(headword);
      if (!headword.empty() && !visit(form, std::string_view(headword))) break;
      c = TblNext(f, image, nullptr);
    }
  }
  (void)TblGotoPosition(f, savedFolded);
  (void)TblGotoPosition(h, saved);
  if (c == tblInvalidFile) folded->RaiseOnWalkError(c);
  return found;
}
