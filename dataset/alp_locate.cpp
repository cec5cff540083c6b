// TALPTable::Locate: prefix search on the table's first column. The engine's
// TblSeekKey goes from the data block the side index names to the first record
// not below the key; the search is found when that record begins with the key. A key
// longer than the column is sought by its first column-width bytes, then compared with
// the whole headwords of the records whose column is full (alp_headword.cpp).
#include <strings.h>

#include <algorithm>

#include "dataset/alp_table.h"

namespace {

// Raises EDatabaseError unless keyFields names the first column alone (case aside) and
// options are ones the search honours: loPartialKey or none (a whole-key match).
void CheckLocateRequest(const TDataSet& table, const std::string& keyFields,
                        TLocateOptions options) {
  const std::string first = table.FieldCount() > 0 ? table.Fields(0)->FieldName() : std::string();
  if (first.empty() || strcasecmp(keyFields.c_str(), first.c_str()) != 0)
    DatabaseError("Locate searches the first column " + first + " only, not \"" + keyFields +
                  "\"");
  if ((options & ~loPartialKey) != 0)
    DatabaseError("Locate compares bytes exactly: the case-insensitive option is not supported");
}

}  // namespace

bool TALPTable::Locate(const std::string& keyFields, const TVariant& keyValues,
                       TLocateOptions options) {
  if (Active()) CheckLocateRequest(*this, keyFields, options);  // a closed one: LocateKey raises
  DoBeforeScroll();
  const bool found = LocateKey(VarToStr(keyValues), (options & loPartialKey) == 0, true);
  if (found) DoAfterScroll();
  return found;
}

bool TALPTable::LocateKey(const std::string& key, bool wholeKey, bool sync) {
  CheckBrowseMode();
  CursorPosChanged();
  TTableHandle* h = FHandle.get();
  // The table's files are asked about once, here; what earlier searches kept is
  // used when they have not changed.
  const TblSearchScope search(h);
  // TblGetPosition and TblGotoPosition fail only without an open handle, which
  // CheckBrowseMode has ruled out, or when the block cannot be read: the answer
  // is then false, and the dataset's buffers, which the grid shows, were not touched.
  int32_t saved = 0;
  (void)TblGetPosition(h, &saved);
  // The index is looked for once per open of the table.
  if (h->Index.State() == idxNotLookedFor) h->Index.Open(IndexPath());
  const size_t width = h->Fields.empty() ? 0 : h->Fields[0].FileWidth;
  const auto* k = reinterpret_cast<const uint8_t*>(key.data());
  uint8_t* image = FScanImage.empty() ? nullptr : FScanImage.data();
  bool begins = false;
  // A key the column cannot hold whole is sought by the part it holds; among the records
  // whose column is that part (cut headwords among them) the whole keys decide.
  const bool beyond = width > 0 && (key.size() > width || (wholeKey && key.size() == width));
  TResult r = TblSeekKey(h, k, beyond ? width : key.size(), width, image, &begins);
  if (r == tblOk && begins && beyond) r = SeekWholeKey(key, width, wholeKey, &begins);
  // A whole-key match: the column ends where the key does.
  else if (begins && wholeKey && key.size() < width && key.size() < FScanImage.size())
    begins = FScanImage[key.size()] == 0;
  if (r == tblOk && begins) {
    if (sync) Resync(0);
    return true;
  }
  (void)TblGotoPosition(h, saved);
  if (r == tblInvalidFile) RaiseOnWalkError(r);  // damage on the way is an error, not "not found"
  return false;
}
