// The soundness of a table's chain of data blocks, checked before its records
// are handed out as a whole (dump, export, the dataset) or changed.
// A Paradox chain (engine/paradox.h: each block's header links the next) is
// sound when, from the header's first block on, every block it reaches has its
// header inside the file, none is reached twice, no block states more records than
// it can hold, and the records it holds add up to the header's record count.
// The other families keep their records back to back: no chain to check.
#pragma once

#include <cstdint>
#include <string>

struct TTableHandle;
using TResult = uint16_t;

enum TChainCheck : uint8_t {
  chainSound = 0,
  chainFirstPastEnd,  // the header's first block lies past the end of the file
  chainLinkPastEnd,   // a block links to one past the end of the file
  chainRevisits,      // a block links to one the walk has met before
  chainOverfull,      // a block states more records than it can hold
  chainCountDiffers,  // the blocks hold another number of records than the header counts
};

struct TChainReport {
  TChainCheck Check = chainSound;
  int32_t Block = 0;        // the block where the check failed (0: the header)
  int32_t Linked = 0;       // the block it links to, for the link checks
  int64_t Records = 0;      // records the chain holds (up to the failure)
  int64_t HeaderCount = 0;  // the header's record count
  std::string Message;      // the failed check and the block, in words; empty when sound
};

// Walks the chain's block headers (six bytes a block, nothing else is read) and
// fills report. Results: 0 when sound; 4 (tblInvalidFile) when a check fails;
// 9 when a block header cannot be read; 5 without a handle or report.
TResult TblCheckBlockChain(TTableHandle* h, TChainReport* report);
