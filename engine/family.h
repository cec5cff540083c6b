// Record rules that reading, navigation and writing share, by family.
#pragma once

#include <array>
#include <cstdint>

#include "engine/tbl.h"

// The byte that fills a blank field: space for dBASE, zero for Paradox,
// Clarion and EJM.
inline uint8_t BlankByte(TFormatKind f) { return IsDBaseFamily(f) ? ' ' : 0; }

// The deletion mark in the first byte of a stored record: "*" for dBASE, 10h
// for Clarion; 0 for Paradox and EJM, whose records carry none.
inline uint8_t DeletedMark(TFormatKind f) {
  return IsDBaseFamily(f) ? '*' : IsClarionFamily(f) ? 0x10 : 0;
}

// Whether a stored record (its status prefix first) carries the deletion mark.
inline bool IsMarkedDeleted(TFormatKind f, const uint8_t* stored) {
  const uint8_t mark = DeletedMark(f);
  return mark != 0 && stored[0] == mark;
}

// The table that turns a family's stored text bytes into those handed out:
// OemToAnsiTable for dBASE and Clarion, the bytes as stored for FoxPro.
extern const std::array<uint8_t, 256> FoxIdentityTable;
inline const std::array<uint8_t, 256>& TblTextTable(TFormatKind f) {
  return IsFoxProFamily(f) ? FoxIdentityTable : OemToAnsiTable;
}

// Clarion dates count days from 28 December 1800 (day 0): the stored value
// plus this offset is the date's day number.
constexpr int32_t kClarionDayOffset = 657433;
