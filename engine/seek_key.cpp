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

namespace {

// The scan of TblSeekKey from data block block on.
TResult ScanFrom(TTableHandle* h, int32_t block, const uint8_t* key, size_t n, uint8_t* image) {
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
  while (CompareKeyBytes(key, image, n) > 0)
    if (TResult r = TblNext(h, image, nullptr)) return r;
  return tblOk;
}

// Whether the live record before the current one is not below key: a scan that
// the index started there has passed records it should have met. The current
// record stays current.
bool PassedTheKey(TTableHandle* h, const uint8_t* key, size_t n) {
  std::vector<uint8_t> before(h->DataSize);
  const TResult back = TblPrior(h, before.data(), nullptr);
  const bool passed = back == tblOk && CompareKeyBytes(key, before.data(), n) <= 0;
  if (back == tblOk) (void)TblNext(h, nullptr, nullptr);
  return passed;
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
  h->Index.SetDistrust("");
  const int32_t block = StartBlock(h, key, n, keyWidth);
  if (block == kIndexNoMatch) return tblAtEnd;
  TResult r = ScanFrom(h, block, key, n, image);
  // The index is checked against the table before its answer is trusted.
  if (r == tblOk && block != 1 && PassedTheKey(h, key, n)) {
    h->Index.SetDistrust("it leads to block " + std::to_string(block) +
                         ", past records not below the key");
    r = ScanFrom(h, 1, key, n, image);
  }
  if (r != tblOk) return r;
  if (begins) *begins = CompareKeyBytes(key, image, n) == 0;
  return tblOk;
}
