// Dictionary sources of the builder. The format is known by the file name and
// checked against the content by its reader; a mismatch is an error, never
// "no entries":
//   NAME.index         dictd (.dict or .dict.dz beside it)     dictd.h
//   NAME.ifo           StarDict 2.4.2 / 3.0.0 (.idx[.gz], .dict[.dz], .syn)   stardict.h
//   NAME.dsl[.dz]      DSL (UTF-16 with byte-order mark, or UTF-8)   dsl.h
//   NAME.xdxf          XDXF                                    xdxf.h
//   anything else      TSV (UTF-8, "headword TAB translation" a line)   tsv.h
// This file only tells the formats apart; a new format is one reader file pair
// and one line here.
#pragma once

#include <cstdint>
#include <string>

#include "dictionary/source_io.h"

enum class TSourceKind { Dictd, Tsv, StarDict, Dsl, Xdxf };

// The kind a file name says.
TSourceKind SourceKindOf(const std::string& path);

// Feeds the entries of the source at path to sink. *entries counts the source
// entries given. False with *error set when the source cannot be read or
// parsed, or is not what its name says; entries it cannot use are logged.
bool ReadDictSource(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
                    std::string* error);
