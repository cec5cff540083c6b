// TSV dictionaries: UTF-8 text, one "headword TAB translation" a line (a byte-order
// mark, blank lines and lines beginning with '#' passed over); plain or gzip.
#pragma once

#include <cstdint>
#include <string>

#include "dictionary/source_io.h"

// Feeds the entries of the TSV file at path to sink. False with *error set when
// it cannot be read or is plainly another format.
bool ReadTsv(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
             std::string* error);
