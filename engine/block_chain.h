// The soundness of a table's chain of data blocks, checked before its records
// are handed out as a whole (dump, export, the dataset) or changed.
// A Paradox chain (engine/paradox.h: each block's header links the next) is
// sound when, from the header's first block on, every block it reaches has its
// header inside the file, none is reached twice, no block states more records than
// it can hold, and the records it holds add up to the header's record count.
// The other families keep their records back to back: no chain to check.
// A walk through the records (engine/navigate.cpp) makes the same checks on
// the blocks it moves to, one at a time, so that a search reads only the few
// blocks it needs and still never passes damage for the end of the table.
#pragma once

#include <cstdint>
#include <string>

#include "engine/bytes.h"

struct TTableHandle;
using TResult = uint16_t;

enum TChainCheck : uint8_t {
  chainSound = 0,
  chainFirstPastEnd,  // the header's first block lies past the end of the file
  chainLastPastEnd,   // the header's last block lies past the end of the file (walks back)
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
// fills report. Results: tblOk when sound; tblInvalidFile when a check fails;
// tblCannotRead when a block header cannot be read; tblInvalidHandle without a handle or report.
TResult TblCheckBlockChain(TTableHandle* h, TChainReport* report);

// The checks of a walk, each made where TblCheckBlockChain makes it. On a
// failed check they set h->ChainDamage to its message and return
// tblInvalidFile; else tblOk. Only Paradox tables have a chain to check.
// Before a walk moves from block `from` (0: from the header, after TblFirst or
// TblLast) to block `to` in direction (+1 forward, -1 back), having read
// `walked` blocks in that direction: `to` lies inside the file, and the walk
// has not read as many blocks as the file holds (it would then go round a loop).
TResult TblCheckChainStep(TTableHandle* h, int32_t from, int32_t to, int direction, int64_t walked);
// After block `block` was read: it states no more records than a block holds.
TResult TblCheckBlockFill(TTableHandle* h, int32_t block, TBytes header);
