// TDataSet: checks, state and events, open and close, fields, bookmarks and
// the generic Locate.
#include "platform/db/dataset.h"

#include <strings.h>
#include <algorithm>

#include "platform/db/data_source.h"

TDataSet::TDataSet() = default;

// Subclasses close the cursor in their own destructors (the cursor operations
// are theirs); here only the data sources are detached.
TDataSet::~TDataSet() {
  // Each source drops its pointer here, so its own destructor will not call back into this
  // dataset.
  for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) source->DataSetGone();
  dataSources_.clear();
}

// ---- Checks ---------------------------------------------------------------

void TDataSet::CheckActive() const {
  if (state_ == dsInactive)
    DatabaseError("Cannot perform this operation on a closed dataset", Name);
}

void TDataSet::CheckInactive() const {
  if (state_ != dsInactive) DatabaseError("Cannot perform this operation on an open dataset", Name);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Controls hear of this before the state is tested, so whatever they do in response is taken
  // into account below.
  DataEvent(deCheckBrowseMode, 0);
  if (state_ == dsEdit || state_ == dsInsert) {
    // Runs before modified_ is read, because an edit stored into a field now sets it and turns a
    // Cancel into a Post.
    UpdateRecord();
    if (modified_) Post();
    else Cancel();
  } else if (state_ == dsSetKey) {
    Post();
  }
}

// ---- State and events -------------------------------------------------------

void TDataSet::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  // Cleared before the event goes out, so each new state starts unmodified. Setting the same state
  // again returns above and keeps the flag.
  modified_ = false;
  DataEvent(deUpdateState, 0);
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  // This bookkeeping runs even with controls disabled. Changes to calculated and lookup fields do
  // not mark the record modified, so they alone cause no Post.
  if (event == deFieldChange) {
    auto* field = reinterpret_cast<TField*>(info);
    if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc))
      modified_ = true;
  } else if (event == dePropertyChange) {
    fieldDefs_.SetUpdated(false);
  }
  if (!ControlsDisabled() && state_ != dsBlockRead) {
    for (TDataSource* source : std::vector<TDataSource*>(dataSources_))
      source->DataEvent(event, info);
  } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
    // Events held back are not queued. Only a close or a layout change is remembered, as the
    // stronger event EnableControls will send.
    enableEvent_ = deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  // Only the outermost call records the state; nested calls just count.
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  // If the dataset was closed and reopened meanwhile, both states are dsBrowse and no
  // deUpdateState is sent, but enableEvent_ is deLayoutChange and tells the controls to rebuild.
  // If it was closed at first and is open now, deUpdateState alone goes out.
  if (disableState_ != state_) DataEvent(deUpdateState, 0);
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
}

void TDataSet::AddDataSource(TDataSource* source) {
  dataSources_.push_back(source);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source),
                     dataSources_.end());
  UpdateBufferCount();
}

// ---- Open and close -----------------------------------------------------------

void TDataSet::SetActive(bool value) {
  if (Active() == value) return;
  if (value) {
    Fire(BeforeOpen);
    // Cleared before the attempt, so that a true value afterwards can only come from this open.
    internalOpenComplete_ = false;
    try {
      OpenCursor(false);
    } catch (...) {
      // A failed open ends closed. An error raised by the cleanup is dropped so that the caller
      // gets the one that stopped the open.
      SetState(dsInactive);
      try {
        CloseCursor();
      } catch (...) {
      }
      throw;
    }
    OpenCursorComplete();
  } else {
    if (!destroying_) Fire(BeforeClose);
    // The state changes before the cursor closes, so with controls enabled the links go inactive
    // before the buffers are cleared.
    SetState(dsInactive);
    CloseCursor();
    if (!destroying_) Fire(AfterClose);
  }
}

void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery) InternalInitFieldDefs();
  else DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  // Must be read before InternalOpen, where a subclass may create fields; after that the list
  // would no longer show whether persistent fields existed.
  defaultFields_ = fields_.empty();
  InternalOpen();
  internalOpenComplete_ = true;
  UpdateBufferCount();
  bof_ = true;
}

void TDataSet::OpenCursorComplete() {
  // OpenCursor is virtual, so it can return without DoInternalOpen having finished; the dataset
  // then goes back to closed without AfterOpen.
  if (!internalOpenComplete_) {
    SetState(dsInactive);
    CloseCursor();
    return;
  }
  SetState(dsBrowse);
  Fire(AfterOpen);
  if (!IsEmpty()) DoAfterScroll();
}

void TDataSet::CloseCursor() {
  ClearBuffers();
  SetBufferCount(0);
  // The check lets this run after an open that failed before there was a cursor.
  if (IsCursorOpen()) InternalClose();
  internalOpenComplete_ = false;
}

// Uses the cursor if one is open; otherwise opens one for the definitions only and closes it
// again, on failure too.
void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  try {
    OpenCursor(true);
  } catch (...) {
    CloseCursor();
    throw;
  }
  CloseCursor();
}

// ---- Fields ---------------------------------------------------------------

TField* TDataSet::FindField(const std::string& name) const {
  // Names match without regard to case, so AddField refuses "ID" when "Id" exists. The pointer
  // returned stays owned by fields_.
  for (const auto& f : fields_)
    if (strcasecmp(f->FieldName().c_str(), name.c_str()) == 0) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(const std::string& name) const {
  TField* f = FindField(name);
  if (!f) DatabaseError("Field '" + name + "' not found", Name);
  return f;
}

TField& TDataSet::AddField(std::unique_ptr<TField> field) {
  CheckInactive();
  if (FindField(field->FieldName()))
    DatabaseError("Duplicate field name '" + field->FieldName() + "'", Name);
  field->dataSet_ = this;
  fields_.push_back(std::move(field));
  return *fields_.back();
}

TField& TDataSet::CreatePersistentField(const std::string& name, TFieldType type, int size,
                                        TFieldKind kind) {
  return AddField(std::make_unique<TField>(name, type, size, kind));
}

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    const TFieldDef& def = fieldDefs_[i];
    // A field that already exists under this name is kept, so persistent fields take precedence
    // over the definition.
    if (FindField(def.Name)) continue;
    auto field = std::make_unique<TField>(def.Name, def.DataType, def.Size, fkData);
    field->SetReadOnly((def.Attributes & faReadonly) != 0);
    field->SetRequired(def.Required);
    field->dataSet_ = this;
    fields_.push_back(std::move(field));
  }
}

void TDataSet::DestroyFields() { fields_.clear(); }

void TDataSet::BindFields(bool binding) {
  // Offsets and counts are rebuilt from zero on each call, so binding again does not add to the
  // old totals.
  calcFieldsSize_ = 0;
  blobFieldCount_ = 0;
  for (auto& f : fields_) {
    if (!binding) {
      if (f->kind_ == fkData) f->fieldNo_ = 0;
      continue;
    }
    if (f->kind_ == fkCalculated || f->kind_ == fkLookup) {
      // Calculated and lookup fields have no definition and live in their own area, with one byte
      // more than their data. Sizes 4 and 8 give offsets 0 and 5 and a total of 14.
      f->fieldNo_ = -1;
      f->offset_ = calcFieldsSize_;
      calcFieldsSize_ += f->DataSize() + 1;
      continue;
    }
    const TFieldDef* def = fieldDefs_.Find(f->FieldName());
    if (!def) DatabaseError("Field '" + f->FieldName() + "' not found", Name);
    if (def->DataType != f->DataType())
      DatabaseError("Type mismatch for field '" + f->FieldName() + "', expecting: " +
                        ColumnTypeName(f->DataType()) + " actual: " + ColumnTypeName(def->DataType),
                    Name);
    // A text field takes the stored width, so its buffers match the data.
    if (def->DataType == ftString || def->DataType == ftBytes || def->DataType == ftVarBytes)
      f->size_ = def->Size;
    f->fieldNo_ = def->FieldNo;
    // A read-only definition restricts the field, but a writable one does not lift a restriction
    // set on the field itself.
    if (def->Attributes & faReadonly) f->readOnly_ = true;
    if (f->IsBlob()) ++blobFieldCount_;
  }
}

// ---- Bookmarks ------------------------------------------------------------

TBookmark TDataSet::GetBookmark() {
  TBookmark mark;
  if (!Active() || IsEmpty() || bookmarkSize_ <= 0) return mark;
  TRecordBuffer buffer = ActiveBuffer();
  // An empty bookmark is the answer for no position; GotoBookmark ignores it, so callers can pass
  // it back unchecked.
  if (GetBookmarkFlag(buffer) != bfCurrent) return mark;
  mark.resize(static_cast<size_t>(bookmarkSize_));
  GetBookmarkData(buffer, mark.data());
  return mark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  // InternalGotoBookmark gets a bare pointer without a length, so the size has to be checked here.
  if (static_cast<int>(bookmark.size()) != bookmarkSize_) DatabaseError("Invalid bookmark", Name);
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

// The base cannot interpret bookmarks: any two compare as equal and none is valid unless a
// subclass overrides these.
int TDataSet::CompareBookmarks(const TBookmark&, const TBookmark&) { return 0; }
bool TDataSet::BookmarkValid(const TBookmark&) { return false; }

// ---- Searching ------------------------------------------------------------

bool TDataSet::Locate(const std::string& keyFields, const TVariant& keyValues,
                      TLocateOptions options) {
  CheckBrowseMode();
  // The whole string is taken as one field name, so a list of several names raises here, before
  // the position moves.
  TField* field = FieldByName(keyFields);
  std::string key = VarToStr(keyValues);
  auto matches = [&](const std::string& text) {
    // With loPartialKey, key "Sm" matches "Smith", and an empty key matches the first record.
    if (options & loPartialKey) {
      if (text.size() < key.size()) return false;
      return (options & loCaseInsensitive) ? strncasecmp(text.c_str(), key.c_str(), key.size()) == 0
                                           : text.compare(0, key.size(), key) == 0;
    }
    return (options & loCaseInsensitive) ? strcasecmp(text.c_str(), key.c_str()) == 0 : text == key;
  };
  // Saved before First moves the position, and after any pending edit has been settled.
  TBookmark saved = GetBookmark();
  TControlsDisabled disabled(*this);
  bool found = false;
  for (First(); !Eof(); Next())
    if (matches(field->AsString())) {
      found = true;
      break;
    }
  // Controls are still disabled here, so they do not follow the scan or the way back. Without a
  // saved bookmark the dataset stays where the scan ended.
  if (!found && !saved.empty()) GotoBookmark(saved);
  return found;
}
