// A dictd dictionary written for a test: d.index and d.dict (plain, not
// dictzip) in a folder, one entry for each (index word, body) given.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/table_builder.h"

// A number of a dictd index line: base 64, most significant digit first.
inline std::string DictdNumber(size_t v) {
  const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  do s.insert(s.begin(), digits[v % 64]);
  while ((v /= 64) > 0);
  return s;
}

inline void WriteDictd(const tb::TTempDir& dir,
                       const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string dict, index;
  for (const auto& [word, body] : entries) {
    index += word + "\t" + DictdNumber(dict.size()) + "\t" + DictdNumber(body.size()) + "\n";
    dict += body;
  }
  tb::WriteFile(dir.PathOf("d.dict"), tb::TByteVec(dict.begin(), dict.end()));
  tb::WriteFile(dir.PathOf("d.index"), tb::TByteVec(index.begin(), index.end()));
}
