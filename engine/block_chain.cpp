/*
 * Follows the links in a table's block headers and checks them against the file's size and the
 * header's record count. TblCheckBlockChain does this in one pass, marking the blocks it meets,
 * and reports the first failed check. TblCheckChainStep and TblCheckBlockFill make single checks
 * for a walk run by their caller, which passes in how many blocks it has read. Both ways share the
 * arithmetic for blocks in a file and records in a block, and build their messages through Fail.
 */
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
    case chainLastPastEnd:
      return "block chain: the header's last block " + std::to_string(r.Linked) +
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

// The message is built last, from the fields just set; for a count that differs it also needs
// Records and HeaderCount, which the caller must have filled before.
TResult Fail(TChainReport* report, TChainCheck check, int32_t block, int32_t linked) {
  report->Check = check;
  report->Block = block;
  report->Linked = linked;
  report->Message = Describe(*report);
  return tblInvalidFile;
}

// Blocks whose header lies inside a file of size bytes (real files may end inside their last block).
int64_t BlocksInFile(const TTableHandle* h, int64_t size) {
  // With data from byte 2048, blocks of 2048 and a header of 6, a file of 4102 bytes has 2 blocks
  // and one of 4101 has 1, as the second header is then cut short.
  return size - h->DataStart < kParadoxBlockHeader
             ? 0
             : (size - h->DataStart - kParadoxBlockHeader) / h->BlockSize + 1;
}

// The records a block header states, from its last record's offset.
int32_t StatedRecords(const TTableHandle* h, int16_t lastOffset) {
  // The offset is that of the last record's start, so 0 means one record and a negative offset
  // none; with records of 100 bytes, 200 means 3.
  return lastOffset < 0 ? 0 : lastOffset / h->RecordSize + 1;
}

bool Overfull(const TTableHandle* h, int32_t records) {
  // A block of 2048 bytes less its header of 6 holds 20 records of 100 bytes, so 21 is refused.
  return records > (h->BlockSize - kParadoxBlockHeader) / h->RecordSize;
}

// A walk's failed check: its message kept in the handle.
TResult Refuse(TTableHandle* h, TChainCheck check, int32_t block, int32_t linked) {
  TChainReport report;
  const TResult r = Fail(&report, check, block, linked);
  // Only the message outlives the call; a check that passes leaves an earlier ChainDamage in
  // place.
  h->ChainDamage = report.Message;
  return r;
}

bool HasChain(const TTableHandle* h) {
  // The sizes must be positive because the helpers above divide by them.
  return IsParadoxFamily(h->Format) && h->BlockSize > 0 && h->RecordSize > 0;
}

}  // namespace

TResult TblCheckChainStep(TTableHandle* h, int32_t from, int32_t to, int direction, int64_t walked) {
  if (!h || !HasChain(h)) return tblOk;
  const int64_t size = h->FileHandle.Size();
  if (size < 0) return tblCannotRead;
  const int64_t inFile = BlocksInFile(h, size);
  if (to > inFile) {
    // A link out of a block must stay inside the file even when the table is empty; only the
    // header's own block number is excused below.
    if (from != 0) return Refuse(h, chainLinkPastEnd, from, to);
    if (h->RecordCount == 0) return tblOk;  // an empty table's header may name no block
    return Refuse(h, direction > 0 ? chainFirstPastEnd : chainLastPastEnd, 0, to);
  }
  // More reads than blocks: the walk has gone round a loop, so `to` was met before.
  if (walked >= inFile) return Refuse(h, chainRevisits, from, to);
  return tblOk;
}

TResult TblCheckBlockFill(TTableHandle* h, int32_t block, TBytes header) {
  if (!h || !HasChain(h)) return tblOk;
  int16_t lastOffset = -1;
  if (!ReadI16LE(header, kPdxBlockLastAt, &lastOffset)) return tblOk;  // no header: no records
  if (Overfull(h, StatedRecords(h, lastOffset))) return Refuse(h, chainOverfull, block, 0);
  return tblOk;
}

TResult TblCheckBlockChain(TTableHandle* h, TChainReport* report) {
  if (!h || !report) return tblInvalidHandle;
  *report = TChainReport{};
  if (!IsParadoxFamily(h->Format)) return tblOk;
  report->HeaderCount = h->RecordCount;
  const int64_t size = h->FileHandle.Size();
  if (size < 0 || h->BlockSize <= 0 || h->RecordSize == 0) return tblCannotRead;
  const int64_t inFile = BlocksInFile(h, size);
  // Indexed by block number, so entry 0 is unused. As a block is marked once, the loop reads at
  // most inFile headers, whatever the links say.
  std::vector<bool> met(static_cast<size_t>(inFile) + 1, false);
  int32_t block = h->FirstBlock;
  // With a record count of 0 a first block past the end is let through: the loop does not run, and
  // the 0 records found match the header.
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
    const int32_t records = StatedRecords(h, lastOffset);
    if (Overfull(h, records)) return Fail(report, chainOverfull, block, 0);
    report->Records += records;
    if (next > inFile) return Fail(report, chainLinkPastEnd, block, next);
    // Kept for the revisit message, which names the block whose link led back.
    from = block;
    block = next;
  }
  // A chain cut short by a link of 0 fails no check inside the loop; its missing records show only
  // here.
  if (report->Records != h->RecordCount) return Fail(report, chainCountDiffers, 0, 0);
  return tblOk;
}
