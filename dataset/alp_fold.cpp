// TALPTable::LocateFolded: the lookup without diacritics, punctuation and spaces.
// The folded side index (re.dat -> re-fold.dat + re-fold.dx, FOLDED then POSITION,
// written by mkdict; see dictionary/fold_index.h) is a table of its own, opened
// read-only beside the table and searched with its own index; the position it names
// is then made current in the table. The record landed on is accepted only when its
// own headword folds to begin with the folded key, so a stale folded index never
// moves to a wrong word.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "dataset/alp_table.h"
#include "dataset/fold.h"

namespace {

constexpr uint16_t kPositionSize = 4;

}  // namespace

bool TALPTable::LocateFolded(const std::string& key) {
  DoBeforeScroll();
  const bool found = LocateFoldedKey(key);
  if (found) DoAfterScroll();
  return found;
}

TALPTable* TALPTable::FoldedTable() {
  if (FFoldedLooked) return FFolded.get();
  FFoldedLooked = true;
  // Named beside the file the table was opened from, links resolved: of its build.
  const std::string name = FHandle ? FoldedTableName(FHandle->Path) : std::string();
  if (name.empty()) return nullptr;
  auto folded = std::make_unique<TALPTable>();
  folded->SetDatabaseName("");
  folded->SetTableName(name);
  folded->SetReadOnly(true);
  folded->SetWatchChanges(FWatchChanges);
  try {
    folded->Open();
  } catch (const std::exception&) {
    return nullptr;  // no folded side index (or one the engine refuses): exact lookup only
  }
  // An older folded side index (its second column the headword) serves no lookup.
  const std::vector<TFieldDesc>& fields = folded->FHandle->Fields;
  if (fields.size() < 2 || fields[0].Kind != ftString || fields[0].Offset != 0 ||
      fields[1].Kind != ftInteger || fields[1].FileWidth != kPositionSize)
    return nullptr;
  folded->FFoldedOf = this;
  FFolded = std::move(folded);
  return FFolded.get();
}

void TALPTable::CloseFoldedTable() {
  FFolded.reset();
  FFoldedLooked = false;
}

int32_t TALPTable::FoldedPosition() const {
  const TFieldDesc& field = FHandle->Fields[1];
  if (size_t{field.Offset} + kPositionSize > FScanImage.size()) return 0;
  uint8_t bytes[kPositionSize];
  std::memcpy(bytes, FScanImage.data() + field.Offset, kPositionSize);
  TblDecodePdxLong(bytes);
  int32_t position = 0;
  std::memcpy(&position, bytes, kPositionSize);
  return position;
}

std::string TALPTable::HeadwordAt(int32_t position) {
  TTableHandle* h = FHandle.get();
  uint8_t* image = FScanImage.empty() ? nullptr : FScanImage.data();
  // A position before the data, past the file or off a record's start names no record.
  if (!image || position < h->DataStart || TblGotoPosition(h, position) != tblOk ||
      h->Buffer->GetPosition() != position || TblCurrent(h, image, nullptr) != tblOk)
    return {};
  TblUpdateRecordNumber(h);
  const size_t width = std::min<size_t>(h->Fields.empty() ? 0 : h->Fields[0].FileWidth,
                                        FScanImage.size());
  const auto* text = reinterpret_cast<const char*>(image);
  return WholeHeadwordOf(image, std::string_view(text, strnlen(text, width)));
}

bool TALPTable::LocateFoldedKey(const std::string& key) {
  CheckBrowseMode();
  CursorPosChanged();
  TALPTable* folded = FoldedTable();
  const std::string foldedKey = FoldText(key);
  // A key of punctuation alone would lead to the first headword, whatever it is.
  if (!folded || foldedKey.empty()) return false;
  TTableHandle* h = FHandle.get();
  const TblSearchScope search(h);
  int32_t saved = 0;
  (void)TblGetPosition(h, &saved);
  std::string headword;
  try {
    if (!folded->LocateKey(foldedKey, false, false)) return false;
    headword = HeadwordAt(folded->FoldedPosition());
  } catch (const std::exception&) {
    headword.clear();  // a damaged folded index finds nothing
  }
  if (headword.empty() || !FoldedBeginsWith(headword, foldedKey)) {
    (void)TblGotoPosition(h, saved);
    return false;
  }
  Resync(0);
  return true;
}
