// Writing the large dBASE-family tables the benchmarks read.
#pragma once

#include <fstream>
#include <string>

// Writes path: head, then count records, record i being recordOf(i), then the end mark 1A.
template <typename TRecordOf>
void WriteDbfFile(const std::string& path, const std::string& head, int count, TRecordOf recordOf) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head;
  std::string chunk;
  for (int i = 0; i < count; ++i) {
    chunk += recordOf(i);
    if (chunk.size() > (1 << 20)) {
      out << chunk;
      chunk.clear();
    }
  }
  out << chunk << '\x1A';
}
