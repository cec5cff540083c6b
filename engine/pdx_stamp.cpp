/*
 * Compares the stamps of two headers; an unreadable stamp counts as 0, which matches any other.
 */
#include "engine/pdx_stamp.h"

uint32_t PdxStampOf(TBytes header) {
  uint32_t stamp = 0;
  return ReadU32LE(header, kPdxStampOffset, &stamp) ? stamp : 0;
}

bool PdxIndexStampMatches(TBytes tableHeader, TBytes indexHeader) {
  const uint32_t table = PdxStampOf(tableHeader), index = PdxStampOf(indexHeader);
  return table == 0 || index == 0 || table == index;
}
