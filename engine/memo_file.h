// The memo file that goes with a table (Paradox .MB, dBASE .dbt): where it is,
// which layout it has and, once opened, the open file. The routines that find,
// read and write it are in engine/memo.h.
#pragma once

#include <cstdint>
#include <string>

#include "base/file/os_file.h"
#include "engine/memo_window.h"

enum TMemoKind : uint8_t {
  mkNone = 0,     // the table has no column whose content lies in a memo file
  mkParadox = 1,  // .MB: 4096-byte blocks, single-blob and sub-allocated (engine/pdx_memo.h)
  mkDBase3 = 2,   // .dbt: 512-byte blocks, text up to the first 1A (engine/dbf_memo.h)
  mkDBase4 = 3,   // .dbt: block size in the memo header, length in each memo's own header
  mkFoxPro = 4,   // .fpt: big-endian header with the block size, a type and length per memo
};

// "Paradox memo file", "dBASE III memo file", "dBASE IV memo file", "FoxPro memo file"; "" for mkNone.
const char* MemoKindName(TMemoKind kind);

struct TMemoFile {
  TMemoKind Kind = mkNone;
  std::string Path;        // the memo file found beside the table; empty when none was found
  std::string LookedFor;   // the name looked for when none was found (for messages)
  TOsFile File;            // open after TblOpenMemo succeeded
  int32_t BlockSize = 0;   // bytes per block, from the layout or the memo file's header
  bool Writable = false;   // opened for writing
  bool Tried = false;      // TblOpenMemo ran: Path, LookedFor and File are settled
  // The stretch of File read last and its size: the readers go through it, a
  // const memo file included.
  mutable TMemoWindow Window;
};
