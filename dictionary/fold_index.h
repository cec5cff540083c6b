// The folded side index of a dictionary direction: a Paradox keyed table of our
// own writer, with its primary index, that leads from the folded form of a
// headword (see dataset/fold.h: lower case, no diacritics, no punctuation or
// spaces) to the first record of that headword in the direction's table.
//
// Record layout (re.dat -> re-fold.dat + re-fold.dx):
//   OFFSET SIZE MEANING
//   0      W    FOLDED, alpha: the folded (whole) headword, zero bytes after it; W =
//               the width, at least 24 bytes (or the longest folded headword), that
//               gives the fewest blocks (dictionary/key_width.h); a longer one
//               is stored cut to W bytes, and the lookup folds the whole headword of
//               the record POSITION names to compare it
//   W      4    POSITION, long integer: the file position of the headword's first
//               record in the table (the dataset's bookmark of that record)
// One record per distinct headword whose folded form is not empty, in ascending
// order of (folded form, position): among headwords with the same folded form the
// first is the one first in the table, so the first record whose FOLDED begins with
// a folded text names the headword that text leads to.
//
// Capacity: a record of W + 4 bytes is never wider than a record of the table
// (folding never lengthens a headword, so the table's headword column, chosen by the
// same rule, is at least W wide, and a short translation column of at least 4 bytes
// follows it), and it has at most as many records, so wherever the format can hold
// the table it holds the folded side index too.
#pragma once

#include <cstdint>
#include <string>

#include "engine/tbl.h"

// Reads the whole headwords of the table at tablePath (its first column, an alpha
// column, in storage order, a cut one whole from its article) and writes exactly datPath and dxPath. stamp pairs the files
// with their table (0 = none). Returns the engine's result for a table it cannot
// read; tblInvalidFieldDesc when its first column is not text; else the writer's.
TResult WriteFoldedIndex(const std::string& tablePath, const std::string& datPath,
                         const std::string& dxPath, uint32_t stamp);
