// XDXF dictionaries: <xdxf> with <ar> articles, each with one or more <k> keys.
#pragma once

#include <cstdint>
#include <string>

#include "dictionary/source_io.h"

// Feeds the entries of the XDXF file at path to sink. False with *error set when
// it cannot be read or holds no <xdxf> element.
bool ReadXdxf(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
              std::string* error);
