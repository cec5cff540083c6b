#include "dictionary/fold_index.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/alp_article.h"
#include "dataset/fold.h"
#include "dictionary/key_width.h"
#include "dictionary/text_arena.h"
#include "engine/memo.h"
#include "engine/pdx_writer.h"

namespace {

constexpr uint8_t kPositionSize = 4;

// One row of the folded side index: its folded key in the arena (AppendSized), and
// the position.
struct TRow {
  uint32_t At;
  int32_t Position;
};

// The folded headwords of the table in storage order, each headword's first record
// once (its further records follow it in the table), without those folding to nothing.
// *keyWidth: the width of the table's headword column.
TResult ReadRows(const std::string& tablePath, std::string* arena, std::vector<TRow>* rows,
                 size_t* keyWidth) {
  THandlePtr h;
  if (TResult r = TblOpen(tablePath, true, false, h)) return r;
  if (h->Fields.empty() || h->Fields[0].Kind != ftString) {
    TblClose(h);
    return tblInvalidFieldDesc;
  }
  const TFieldDesc& key = h->Fields[0];
  *keyWidth = key.FileWidth;
  const uint16_t articleNo = ArticleFieldNo(h.get());
  if (articleNo != 0) (void)TblOpenMemo(h.get(), tablePath, false, nullptr);
  // Room for every record's row and folded headword reserved at once (untouched room
  // costs no memory): growing would hold the old and the new copy together.
  rows->reserve(static_cast<size_t>(std::max(h->RecordCount, 0)));
  arena->reserve(rows->capacity() * (key.FileWidth + 2));
  std::vector<uint8_t> image(h->DataSize), memo;
  std::string previous, stored, unpacked;
  TResult r = TblFirst(h.get());
  while (r == tblOk && (r = TblNext(h.get(), image.data(), nullptr)) == tblOk) {
    const auto* text = reinterpret_cast<const char*>(image.data()) + key.Offset;
    const size_t width = std::min<size_t>(key.FileWidth, image.size() - key.Offset);
    stored.assign(text, strnlen(text, width));
    uint8_t blank = 0;
    // A full column may hold a cut headword: the whole one heads the article.
    if (stored.size() == width && articleNo != 0 &&
        TblGetMemo(h.get(), articleNo, image.data(), &memo, &blank, nullptr) == tblOk) {
      unpacked.assign(reinterpret_cast<const char*>(memo.data()), memo.size());
      const std::string_view whole = FullHeadwordOfStored(h.get(), &unpacked);
      if (whole.size() > stored.size() && whole.starts_with(stored)) stored = whole;
    }
    if (!rows->empty() && stored == previous) continue;
    previous = stored;
    const std::string folded = FoldText(stored);
    if (folded.empty()) continue;
    int32_t position = 0;
    if ((r = TblGetPosition(h.get(), &position)) != tblOk) break;
    rows->push_back({static_cast<uint32_t>(arena->size()), position});
    AppendSized(*arena, folded);
  }
  TblClose(h);
  if (r == tblAtEnd) return tblOk;
  return r;
}

}  // namespace

TResult WriteFoldedIndex(const std::string& tablePath, const std::string& datPath,
                         const std::string& dxPath, uint32_t stamp) {
  std::string arena;
  std::vector<TRow> rows;
  size_t keyWidth = 1;
  if (TResult r = ReadRows(tablePath, &arena, &rows, &keyWidth)) return r;
  const auto folded = [&](const TRow& row) { return ArenaText(arena, row.At); };
  std::sort(rows.begin(), rows.end(), [&](const TRow& a, const TRow& b) {
    const int c = folded(a).compare(folded(b));
    return c != 0 ? c < 0 : a.Position < b.Position;
  });
  TKeyLengths lengths;
  for (const TRow& row : rows) lengths.Add(folded(row).size());
  // A cut folded form costs nothing elsewhere: the lookup folds the whole headword.
  const size_t width = std::min(lengths.Width(kPositionSize, 0), std::max<size_t>(keyWidth, 1));

  TPdxTableDef def;
  def.TableName = std::filesystem::path(datPath).filename().string();
  def.Stamp = stamp;
  def.Fields = {{"FOLDED", pxtAlpha, static_cast<uint8_t>(width)},
                {"POSITION", pxtLong, kPositionSize}};
  TPdxTableWriter writer;
  TResult r = writer.Create(datPath, dxPath, def);
  std::vector<uint8_t> record(writer.RecordSize());
  for (size_t i = 0; r == tblOk && i < rows.size(); ++i) {
    std::fill(record.begin(), record.end(), 0);
    const std::string_view key = folded(rows[i]);
    std::memcpy(record.data(), key.data(), std::min(key.size(), width));
    std::memcpy(record.data() + width, &rows[i].Position, kPositionSize);
    TblEncodePdxLong(record.data() + width);
    r = writer.Add(record.data());
  }
  return r == tblOk ? writer.Finish() : r;
}
