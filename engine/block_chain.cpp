#include "engine/block_chain.h"

#include <vector>

#include "engine/bytes.h"
#include "engine/paradox.h"
#include "engine/tbl.h"

namespace {

std::string Describe(const TChainReport& r) {
  const std::string block = "block " + std::to_string(r.Block);
  switch (r.Check) {
    case chainSound:
      return "";
    case chainFirstPastEnd:
      return "block chain: the header's first block " + std::to_string(r.Linked) +
             " lies past the end of the file";
    case chainLinkPastEnd:
      return "block chain: " + block + " links to block " + std::to_string(r.Linked) +
             ", past the end of the file";
    case chainRevisits:
      return "block chain: " + block + " links to block " + std::to_string(r.Linked) +
             ", which the chain has reached before";
    case chainOverfull:
      return "block chain: " + block + " states more records than a block holds";
    case chainCountDiffers:
      return "block chain: the blocks hold " + std::to_string(r.Records) +
             " records, the header counts " + std::to_string(r.HeaderCount);
  }
  return "";
}

TResult Fail(TChainReport* report, TChainCheck check, int32_t block, int32_t linked) {
  report->Check = check;
  report->Block = block;
  report->Linked = linked;
  report->Message = Describe(*report);
  return tblInvalidFile;
}

}  // namespace

TResult TblCheckBlockChain(TTableHandle* h, TChainReport* report) {
  if (!h || !report) return tblInvalidHandle;
  *report = TChainReport{};
  if (!IsParadoxFamily(h->Format)) return tblOk;
  report->HeaderCount = h->RecordCount;
  const int64_t size = h->FileHandle.Size();
  if (size < 0 || h->BlockSize <= 0 || h->RecordSize == 0) return tblCannotRead;
  // A block whose header lies inside the file counts (real files may end inside their last block).
  const int64_t inFile = size - h->DataStart < kParadoxBlockHeader
                             ? 0
                             : (size - h->DataStart - kParadoxBlockHeader) / h->BlockSize + 1;
  const int32_t perBlock = (h->BlockSize - kParadoxBlockHeader) / h->RecordSize;
  std::vector<bool> met(static_cast<size_t>(inFile) + 1, false);
  int32_t block = h->FirstBlock;
  if (block > inFile && h->RecordCount != 0) return Fail(report, chainFirstPastEnd, 0, block);
  int32_t from = 0;
  while (block != 0 && block <= inFile) {
    if (met[static_cast<size_t>(block)]) return Fail(report, chainRevisits, from, block);
    met[static_cast<size_t>(block)] = true;
    uint8_t header[kParadoxBlockHeader];
    if (h->FileHandle.ReadAt(TblBlockOffset(h, block), header, sizeof header) != sizeof header)
      return tblCannotRead;
    uint16_t next = 0;
    int16_t lastOffset = -1;
    if (!ReadU16LE(header, kPdxBlockNextAt, &next) ||
        !ReadI16LE(header, kPdxBlockLastAt, &lastOffset))
      return tblCannotRead;
    const int32_t records = lastOffset < 0 ? 0 : lastOffset / h->RecordSize + 1;
    if (records > perBlock) return Fail(report, chainOverfull, block, 0);
    report->Records += records;
    if (next > inFile) return Fail(report, chainLinkPastEnd, block, next);
    from = block;
    block = next;
  }
  if (report->Records != h->RecordCount) return Fail(report, chainCountDiffers, 0, 0);
  return tblOk;
}
