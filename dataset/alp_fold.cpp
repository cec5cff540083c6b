// TALPTable::LocateFolded: the lookup without diacritics. The folded side index
// (re.dat -> re-fold.dat + re-fold.dx, FOLDED then HEADWORD, written by mkdict)
// is a table of its own, opened read-only beside the table and searched with
// Locate; the headword it names is then located in the table. The record landed
// on is accepted only when its own headword folds to begin with the folded key,
// so a stale folded index never moves to a wrong word.
#include <string_view>

#include "dataset/alp_table.h"
#include "dataset/fold.h"

bool TALPTable::LocateFolded(const std::string& key) {
  DoBeforeScroll();
  const bool found = LocateFoldedKey(key);
  if (found) DoAfterScroll();
  return found;
}

TALPTable* TALPTable::FoldedTable() {
  if (FFoldedLooked) return FFolded.get();
  FFoldedLooked = true;
  const std::string name = FoldedTableName(FTableName);
  if (name.empty()) return nullptr;
  auto folded = std::make_unique<TALPTable>();
  folded->SetDatabaseName(FDatabaseName);
  folded->SetTableName(name);
  folded->SetReadOnly(true);
  try {
    folded->Open();
  } catch (const std::exception&) {
    return nullptr;  // no folded side index (or one the engine refuses): exact lookup only
  }
  if (folded->FieldCount() < 2 || folded->Fields(0)->DataType() != ftString ||
      folded->Fields(1)->DataType() != ftString)
    return nullptr;
  FFolded = std::move(folded);
  return FFolded.get();
}

void TALPTable::CloseFoldedTable() {
  FFolded.reset();
  FFoldedLooked = false;
}

bool TALPTable::LocateFoldedKey(const std::string& key) {
  CheckBrowseMode();
  TALPTable* folded = FoldedTable();
  if (!folded) return false;
  const std::string foldedKey = FoldText(key);
  std::string headword;
  try {
    if (!folded->Locate(folded->Fields(0)->FieldName(), TVariant(foldedKey), loPartialKey))
      return false;
    headword = folded->Fields(1)->AsString();
  } catch (const std::exception&) {
    return false;  // a damaged folded index finds nothing
  }
  // An empty headword would lead to the first record, whatever it is.
  if (headword.empty() || !FoldedBeginsWith(headword, foldedKey)) return false;

  TTableHandle* h = FHandle.get();
  // As in LocateKey: with the handle open (CheckBrowseMode) these position calls
  // fail only when a block cannot be read, and the answer is then false anyway,
  // with the dataset's buffers untouched.
  int32_t saved = 0;
  (void)TblGetPosition(h, &saved);
  if (!LocateKey(std::string(), TVariant(headword), loPartialKey, false)) return false;
  // The scan image holds the record landed on; its first column begins at byte 0.
  const size_t width = FieldCount() > 0 ? static_cast<size_t>(std::max(0, Fields(0)->Size())) : 0;
  const std::string_view landed(reinterpret_cast<const char*>(FScanImage.data()),
                                std::min(width, FScanImage.size()));
  if (!FoldedBeginsWith(landed, foldedKey)) {
    (void)TblGotoPosition(h, saved);
    return false;
  }
  Resync(0);
  return true;
}
