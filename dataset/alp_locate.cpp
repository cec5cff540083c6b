// TALPTable::Locate: prefix search on the table's first column. The side
// index (a Paradox primary index, read by the engine) leads to the data block
// where the key belongs; the scan then steps forward until a record is no
// longer below it.
#include <algorithm>

#include "dataset/alp_table.h"
#include "engine/paradox.h"

bool TALPTable::Locate(const std::string& keyFields, const TVariant& keyValues,
                       TLocateOptions options) {
  DoBeforeScroll();
  bool found = LocateKey(keyFields, keyValues, options, true);
  if (!found && FFoldedFallback) found = LocateFoldedKey(VarToStr(keyValues));
  if (found) DoAfterScroll();
  return found;
}

// The key as the side index compares it: padded with zero bytes up to the
// size of the first field. Answers the data block at which the scan starts.
int32_t TALPTable::IndexStartBlock(const std::string& key) {
  const size_t width = FieldCount() > 0 ? static_cast<size_t>(std::max(0, Fields(0)->Size())) : 0;
  const TBytes bytes(reinterpret_cast<const uint8_t*>(key.data()), key.size());
  return FHandle->Index.StartBlock(*FHandle, bytes, width);
}

bool TALPTable::LocateKey(const std::string& /*keyFields*/, const TVariant& keyValues,
                          TLocateOptions /*options*/, bool sync) {
  CheckBrowseMode();
  CursorPosChanged();
  TTableHandle* h = FHandle.get();
  // The table's files are asked about once, here; what earlier searches kept is
  // used when they have not changed.
  const TblSearchScope search(h);
  // TblGetPosition, TblGotoPosition and TblUpdateRecordNumber below fail only
  // without an open handle, which CheckBrowseMode has ruled out, or, for a
  // TblGotoPosition, when the block cannot be read: at the scan's start the
  // TblCurrent that follows then fails too and the answer is false; when the
  // saved position is restored the answer is false anyway, and the dataset's
  // buffers, which the grid shows, were not touched.
  int32_t saved = 0;
  (void)TblGetPosition(h, &saved);
  const std::string key = VarToStr(keyValues);

  // The index is looked for once per open of the table.
  if (h->Index.State() == idxNotLookedFor) h->Index.Open(IndexFileName(FTableName));
  const bool indexed = h->Index.State() == idxOpen;
  const int32_t b = indexed ? IndexStartBlock(key) : 1;
  // A key longer than the record image (or an index entry) matches no record.
  if (b == kIndexNoMatch || key.size() > FRecordDataSize) {
    (void)TblGotoPosition(h, saved);
    return false;
  }
  int64_t start = int64_t{h->DataStart} + (int64_t{b} - 1) * h->BlockSize + kParadoxBlockHeader;
  if (start > INT32_MAX) start = int64_t{h->DataStart} + kParadoxBlockHeader;
  (void)TblGotoPosition(h, static_cast<int32_t>(start));
  TblUpdateRecordNumber(h);  // a record found here without a step gets its own number

  const auto* k = reinterpret_cast<const uint8_t*>(key.data());
  const size_t n = key.size();
  TblSkipBelowInBlock(h, k, n);  // the records of the block below the key, passed over in place
  uint8_t* image = FScanImage.empty() ? nullptr : FScanImage.data();
  TResult c = TblCurrent(h, image, nullptr);
  // A deleted record or an empty block where the scan starts is stepped over.
  if (c == tblRecordDeleted || c == tblBufferEmpty) c = TblNext(h, image, nullptr);
  int d = c == tblOk ? CompareKeyBytes(k, image, n) : 0;
  while (c == tblOk && d > 0) {
    c = TblNext(h, image, nullptr);
    if (c == tblOk) d = CompareKeyBytes(k, image, n);
  }
  if (c == tblOk && d == 0) {
    if (sync) Resync(0);
    return true;
  }
  (void)TblGotoPosition(h, saved);
  return false;
}
