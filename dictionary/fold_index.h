// The folded side index of a dictionary direction: a Paradox keyed table of our
// own writer, with its primary index, that leads from the folded form of a
// headword (lower case, letters with diacritics as their base letters; see
// dataset/fold.h) to the headword as the direction's table stores it.
//
// Fields: FOLDED alpha W (the key), HEADWORD alpha W, W = the longest headword.
// One record per distinct headword, in ascending order of (folded form, stored
// headword bytes): among headwords with the same folded form the first is the
// one first in the direction's table, so the first record whose FOLDED begins
// with a folded text names the headword that text leads to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tbl.h"

// headwordsInTableOrder: the stored Windows-1250 headword bytes of every record of
// the direction's table, in table order (repeats allowed; a zero byte ends one).
// Writes exactly datPath and dxPath. stamp pairs the files with their table
// (0 = none). Answers the table writer's result; 14 for a headword longer than
// a Paradox alpha field holds (255 bytes).
// Whether the folded side index of these headwords fits the format's 32,767 data
// blocks (its two columns are as wide as the longest headword); when not, *why says
// by how much. A direction whose folded side index does not fit keeps the exact lookup.
bool FoldedIndexFits(const std::vector<std::string_view>& headwordsInTableOrder, std::string* why);

TResult WriteFoldedIndex(const std::vector<std::string_view>& headwordsInTableOrder,
                         const std::string& datPath, const std::string& dxPath, uint32_t stamp);
