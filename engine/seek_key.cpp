// TblSeekKey: the prefix seek on a table stored in ascending byte order of its first
// column, from the block the side index names to the first record not below the key.
#include <vector>

#include "engine/key_compare.h"
#include "engine/paradox.h"
#include "engine/pdx_index.h"
#include "engine/tbl.h"

namespace {

// The data block at which the scan starts: from the side index when it is open, else 1.
int32_t StartBlock(TTableHandle* h, const uint8_t* key, size_t n, size_t keyWidth) {
  if (h->Index.State() != idxOpen) return 1;
  return h->Index.StartBlock(*h, TBytes(key, n), keyWidth);
}

}  // namespace

TResult TblSeekKey(TTableHandle* h, const uint8_t* key, size_t n, size_t keyWidth, uint8_t* image,
                   bool* begins) {
  if (!h || !h->Buffer || (n > 0 && !key)) return tblInvalidHandle;
  if (begins) *begins = false;
  if (n > h->DataSize) return tblAtEnd;  // a key longer than the record image matches none
  std::vector<uint8_t> scratch;
  if (!image) {
    scratch.resize(h->DataSize);
    image = scratch.data();
  }
  const int32_t block = StartBlock(h, key, n, keyWidth);
  if (block == kIndexNoMatch) return tblAtEnd;
  // In a table of a sequential family block 1's offset plus the block header lies
  // inside the first record, which the positioning then makes current.
  const int64_t start = TblBlockOffset(h, block) + kParadoxBlockHeader;
  if (start > INT32_MAX) return tblCannotSeek;
  if (TResult r = TblGotoPosition(h, static_cast<int32_t>(start))) return r;
  TblUpdateRecordNumber(h);  // a record found here without a step gets its own number
  TblSkipBelowInBlock(h, key, n);
  TResult c = TblCurrent(h, image, nullptr);
  // A deleted record or an empty block where the scan starts is stepped over.
  if (c == tblRecordDeleted || c == tblBufferEmpty) c = TblNext(h, image, nullptr);
  if (c != tblOk) return c;
  int d = CompareKeyBytes(key, image, n);
  while (d > 0) {
    if (TResult r = TblNext(h, image, nullptr)) return r;
    d = CompareKeyBytes(key, image, n);
  }
  if (begins) *begins = d == 0;
  return tblOk;
}
