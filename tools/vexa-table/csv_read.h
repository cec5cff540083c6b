// Reading of RFC 4180 CSV text into rows of cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using TCsvRow = std::vector<std::string>;

// Splits text into rows of cells. Lines end with CRLF or LF; a cell in double
// quotes may hold commas, line ends and doubled quotes; a UTF-8 byte order mark
// at the start is skipped; an empty line is no row (a row of one empty cell is
// written ""); the line end after the last row may be missing.
// Answers an empty string, or why the text is not CSV with the line it is on.
std::string ParseCsv(std::string_view text, std::vector<TCsvRow>* rows);
