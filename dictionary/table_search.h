// Full-text search in the articles of an open dictionary table, the one search the
// command-line tool and the window share: through the table's search index when it
// has one, else through a temporary index built by reading every article (slow, and
// the caller is told so by Scanned()).
//
// What is searched, record by record: the headword (the first column, UTF-8) and the
// article's plain text; a table without an article column (or a record whose article
// is blank or cannot be read) gives its other columns instead, a line each, as its
// readers show them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dataset/alp_table.h"
#include "dictionary/search_index.h"

// The headword (UTF-8) and the searched text of table's current record; codePage is
// that of the table's text columns (and of a memo article). False when the record
// cannot be read.
bool RecordSearchText(TALPTable& table, const std::string& codePage, std::string* headword,
                      std::string* text);

struct TTableSearchResult {
  int32_t RecNo = 0;
  std::string Headword;  // UTF-8
  std::string Snippet;   // a short piece of the article around the words, on one line
};

class TTableSearch {
 public:
  // Gets ready to search table (open, and kept open by the caller while this lives):
  // opens the search index beside it, or, when there is none or it cannot be read,
  // builds a temporary one from every record (on disk, deleted when this object
  // goes; the memory taken stays small). *note (may be null) tells why the index
  // was not used. False with *error when the records cannot be read.
  bool Open(TALPTable& table, const std::string& codePage, std::string* note,
            std::string* error);
  // Whether Open read every record because the table has no usable search index.
  bool Scanned() const { return FScanned; }

  // The records holding every word (whole words, case and diacritics ignored), best
  // first: headword matches, then the records whose words stand closest together,
  // then the shorter texts; at most limit. open and close are put around each word in the
  // snippets. Moves the table to the records found. A hit whose record the table does
  // not hold (an index of another build) is left out.
  bool Find(const std::vector<std::string>& words, size_t limit, const std::string& open,
            const std::string& close, std::vector<TTableSearchResult>* results,
            std::string* error);

 private:
  bool BuildTemporary(std::string* error);

  TALPTable* FTable = nullptr;
  std::string FCodePage;
  TSearchIndex FIndex;
  bool FScanned = false;
};
