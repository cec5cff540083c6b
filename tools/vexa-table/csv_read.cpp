#include "tools/vexa-table/csv_read.h"

namespace {

// The reader's place: the text left and the line it is on.
struct TCsvCursor {
  std::string_view Text;
  size_t At = 0;
  size_t Line = 1;
  bool AtEnd() const { return At >= Text.size(); }
  char Peek() const { return Text[At]; }
};

bool AtLineEnd(const TCsvCursor& c) {
  return c.Peek() == '\n' ||
         (c.Peek() == '\r' && c.At + 1 < c.Text.size() && c.Text[c.At + 1] == '\n');
}

// A quoted cell, from its opening quote to just past its closing one.
std::string QuotedCell(TCsvCursor& c, std::string* cell) {
  const size_t startLine = c.Line;
  ++c.At;
  for (;;) {
    if (c.AtEnd()) return "line " + std::to_string(startLine) + ": a quoted cell is not closed";
    const char ch = c.Text[c.At++];
    if (ch == '"') {
      if (c.AtEnd() || c.Peek() != '"') break;
      ++c.At;
    } else if (ch == '\n') {
      ++c.Line;
    }
    cell->push_back(ch);
  }
  if (!c.AtEnd() && c.Peek() != ',' && !AtLineEnd(c))
    return "line " + std::to_string(c.Line) + ": text follows a closing quote";
  return "";
}

}  // namespace

std::string ParseCsv(std::string_view text, std::vector<TCsvRow>* rows) {
  rows->clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  TCsvCursor c{text};
  TCsvRow row;
  std::string cell;
  size_t rowStart = 0;
  while (!c.AtEnd()) {
    if (c.Peek() == '"' && cell.empty()) {
      if (std::string error = QuotedCell(c, &cell); !error.empty()) return error;
    } else if (c.Peek() == ',') {
      row.push_back(std::move(cell));
      cell.clear();
      ++c.At;
    } else if (AtLineEnd(c)) {
      // An empty line holds no cell at all (a row of one empty cell is written "").
      if (c.At > rowStart) {
        row.push_back(std::move(cell));
        rows->push_back(std::move(row));
      }
      cell.clear();
      row.clear();
      c.At += c.Peek() == '\r' ? 2 : 1;
      ++c.Line;
      rowStart = c.At;
    } else {
      cell.push_back(c.Text[c.At++]);
    }
  }
  if (c.At > rowStart) {
    row.push_back(std::move(cell));
    rows->push_back(std::move(row));
  }
  return "";
}
