#include "dictionary/fold_index.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "dataset/fold.h"
#include "engine/pdx_writer.h"

namespace {

constexpr size_t kMaxAlpha = 255;

// A headword up to its first zero byte.
std::string_view Stored(std::string_view headword) {
  return headword.substr(0, std::min(headword.size(), headword.find('\0')));
}

// Orders stored headwords by their folded form, then by their own bytes (both as
// unsigned bytes, a prefix first). Folding keeps a text's length, so the folded
// form is compared byte by byte without being made.
bool FoldedBefore(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t fa = FoldByte(static_cast<uint8_t>(a[i]));
    const uint8_t fb = FoldByte(static_cast<uint8_t>(b[i]));
    if (fa != fb) return fa < fb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The stored headwords in table order, a repeat next to itself taken once, and the
// length of the longest (at least 1). False for a headword longer than kMaxAlpha.
bool DistinctStored(const std::vector<std::string_view>& headwordsInTableOrder,
                    std::vector<std::string_view>* rows, size_t* width) {
  rows->reserve(headwordsInTableOrder.size());
  *width = 1;
  std::string_view previous;
  for (std::string_view headword : headwordsInTableOrder) {
    const std::string_view stored = Stored(headword);
    if (!rows->empty() && stored == previous) continue;  // further records of one headword
    if (stored.size() > kMaxAlpha) return false;
    *width = std::max(*width, stored.size());
    rows->push_back(stored);
    previous = stored;
  }
  return true;
}

// Records of two alpha columns of width bytes that the format's data blocks can hold.
int64_t FoldedCapacity(size_t width) {
  const int64_t perBlock = (kPdxDefaultBlockSize - kParadoxBlockHeader) / (2 * width);
  return perBlock * kPdxMaxBlocks;
}

}  // namespace

bool FoldedIndexFits(const std::vector<std::string_view>& headwordsInTableOrder,
                     std::string* why) {
  std::vector<std::string_view> rows;
  size_t width = 1;
  if (!DistinctStored(headwordsInTableOrder, &rows, &width)) return true;  // Write refuses it
  const int64_t capacity = FoldedCapacity(width);
  if (static_cast<int64_t>(rows.size()) <= capacity) return true;
  *why = std::to_string(rows.size()) + " headwords of up to " + std::to_string(width) +
         " bytes pass the " + std::to_string(capacity) + " records of that width that " +
         std::to_string(kPdxMaxBlocks) + " blocks of 4 KB hold";
  return false;
}

TResult WriteFoldedIndex(const std::vector<std::string_view>& headwordsInTableOrder,
                         const std::string& datPath, const std::string& dxPath, uint32_t stamp) {
  std::vector<std::string_view> rows;  // the distinct stored headwords
  size_t width = 1;
  if (!DistinctStored(headwordsInTableOrder, &rows, &width)) return tblInvalidFieldDesc;
  std::sort(rows.begin(), rows.end(), FoldedBefore);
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
    std::fill(record.begin(), record.end(), 0);
    const std::string_view stored = rows[i];
    for (size_t j = 0; j < stored.size(); ++j)
      record[j] = FoldByte(static_cast<uint8_t>(stored[j]));
    std::memcpy(record.data() + width, stored.data(), stored.size());
    r = writer.Add(record.data());
  }
  return r == tblOk ? writer.Finish() : r;
}
