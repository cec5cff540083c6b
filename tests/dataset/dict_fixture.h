// Small dictionary tables for dataset tests: Paradox 7 tables with two alpha
// columns (WORD, TRANS) written by the engine's writer, with or without their
// side index, in a temporary folder.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/pdx_writer.h"
#include "engine/table_builder.h"

namespace fx {

using TRows = std::vector<std::pair<std::string, std::string>>;

struct TDictShape {
  uint8_t WordSize = 20;
  uint8_t TransSize = 30;
  uint8_t BlockKiB = 1;
  bool WithIndex = true;
  std::string WordName = "WORD";
  std::string TransName = "TRANS";
  uint32_t Stamp = 0;  // pair stamp of table and index
};

// Writes dataPath (and indexPath when shape.WithIndex); rows must be in
// ascending byte order of the word. Answers the writer's result.
inline TResult WriteDict(const std::string& dataPath, const std::string& indexPath,
                         const TRows& rows, const TDictShape& shape = {}) {
  TPdxTableDef def;
  def.TableName = std::filesystem::path(dataPath).filename().string();
  def.Fields = {{shape.WordName, pxtAlpha, shape.WordSize},
                {shape.TransName, pxtAlpha, shape.TransSize}};
  def.BlockKiB = shape.BlockKiB;
  def.Stamp = shape.Stamp;
  TPdxTableWriter w;
  if (TResult r = w.Create(dataPath, shape.WithIndex ? indexPath : std::string(), def)) return r;
  std::vector<uint8_t> rec(w.RecordSize());
  for (const auto& [word, trans] : rows) {
    std::fill(rec.begin(), rec.end(), 0);
    std::copy_n(word.begin(), std::min<size_t>(word.size(), shape.WordSize), rec.begin());
    std::copy_n(trans.begin(), std::min<size_t>(trans.size(), shape.TransSize),
                rec.begin() + shape.WordSize);
    if (TResult r = w.Add(rec.data())) return r;
  }
  return w.Finish();
}

// n sorted words "w00000", "w00002", ... (even numbers, so odd ones fall between).
inline TRows NumberedWords(int n, const std::string& prefix = "w") {
  TRows rows;
  for (int i = 0; i < n; ++i) {
    char word[32];
    std::snprintf(word, sizeof word, "%s%05d", prefix.c_str(), 2 * i);
    rows.emplace_back(word, "t" + std::to_string(i));
  }
  return rows;
}

// Opens table (a TALPTable) read-only over dir/name.
template <typename TTable>
void OpenReadOnly(TTable& table, const std::string& dir, const std::string& name = "re.dat") {
  table.SetDatabaseName(dir);
  table.SetTableName(name);
  table.SetReadOnly(true);
  table.Open();
}

// Changes the process's current folder for the life of the object.
class TCurrentDir {
 public:
  explicit TCurrentDir(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~TCurrentDir() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

}  // namespace fx
