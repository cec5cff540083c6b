/*
 * Writes a two-column table that leads from the folded form of a headword to its stored form. The
 * headwords are cut at their first zero byte, folded, sorted by folded form and stripped of
 * repeats, then handed as fixed-width records to the table writer, whose first failing result ends
 * the work and is returned.
 */
#include "tools/vexa-table/mkdict_fold.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

#include "engine/fold.h"
#include "engine/pdx_writer.h"

namespace {

constexpr size_t kMaxAlpha = 255;

// A headword up to its first zero byte.
std::string_view Stored(std::string_view headword) {
  return headword.substr(0, std::min(headword.size(), headword.find('\0')));
}

}  // namespace

TResult WriteFoldedIndex(const std::vector<std::string_view>& headwordsInTableOrder,
                         const std::string& datPath, const std::string& dxPath, uint32_t stamp) {
  std::vector<std::pair<std::string, std::string_view>> rows;  // (folded, stored)
  rows.reserve(headwordsInTableOrder.size());
  size_t width = 1;
  std::string_view previous;
  for (std::string_view headword : headwordsInTableOrder) {
    const std::string_view stored = Stored(headword);
    // Catches repeats that stand next to each other; any others go at the unique step after
    // sorting.
    if (!rows.empty() && stored == previous) continue;  // overflow records of one headword
    if (stored.size() > kMaxAlpha) return tblInvalidFieldDesc;
    // Starting from 1 and capped at 255, the width is at least one byte and fits the uint8_t size
    // below.
    width = std::max(width, stored.size());
    rows.emplace_back(FoldText(stored), stored);
    previous = stored;
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

  TPdxTableDef def;
  def.TableName = std::filesystem::path(datPath).filename().string();
  def.Stamp = stamp;
  const auto size = static_cast<uint8_t>(width);
  def.Fields = {{"FOLDED", pxtAlpha, size}, {"HEADWORD", pxtAlpha, size}};
  TPdxTableWriter writer;
  TResult r = writer.Create(datPath, dxPath, def);
  std::vector<uint8_t> record(writer.RecordSize());
  for (size_t i = 0; r == tblOk && i < rows.size(); ++i) {
    // Zeros pad values shorter than the column and clear what the preceding row left.
    std::fill(record.begin(), record.end(), 0);
    std::memcpy(record.data(), rows[i].first.data(), rows[i].first.size());
    std::memcpy(record.data() + width, rows[i].second.data(), rows[i].second.size());
    r = writer.Add(record.data());
  }
  return r == tblOk ? writer.Finish() : r;
}
