// The pair stamp: one 32-bit value written into the header of a Paradox table
// and into the header of its primary index when both are made together, so a
// reader can tell whether the index it opened belongs to the table it holds.
// It lies in the 4 header bytes at offset 0x16 that every Paradox file (table
// and index alike) has and that readers take as a memory pointer of the
// program that had the file open (pxlib: primaryIndexWorkspace), i.e. ignore.
// 0 means "no stamp".
#pragma once

#include <cstdint>

#include "engine/bytes.h"

constexpr size_t kPdxStampOffset = 0x16;

// The stamp in the first bytes of a Paradox header; 0 when absent or unreadable.
uint32_t PdxStampOf(TBytes header);

// False only when both headers carry a stamp and the stamps differ: then the
// index was made for another table and must not be used with this one.
bool PdxIndexStampMatches(TBytes tableHeader, TBytes indexHeader);
