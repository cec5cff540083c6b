#include "platform/db/dataset.h"

#include <algorithm>
#include <strings.h>

#include "platform/db/data_source.h"

TDataSet::TDataSet() = default;

// Subclasses close the cursor in their own destructors (the cursor operations
// are theirs); here only the data sources are detached.
TDataSet::~TDataSet() {
  for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) source->DataSetGone();
  dataSources_.clear();
}

// ---- Checks ---------------------------------------------------------------

void TDataSet::CheckActive() const {
  if (state_ == dsInactive) DatabaseError("Cannot perform this operation on a closed dataset", Name);
}

void TDataSet::CheckInactive() const {
  if (state_ != dsInactive) DatabaseError("Cannot perform this operation on an open dataset", Name);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (state_ == dsEdit || state_ == dsInsert) {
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
  modified_ = false;
  DataEvent(deUpdateState, 0);
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  if (event == deFieldChange) {
    auto* field = reinterpret_cast<TField*>(info);
    if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)) modified_ = true;
  } else if (event == dePropertyChange) {
    fieldDefs_.SetUpdated(false);
  }
  if (!ControlsDisabled() && state_ != dsBlockRead) {
    for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) source->DataEvent(event, info);
  } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
    enableEvent_ = deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  if (disableState_ != state_) DataEvent(deUpdateState, 0);
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
}

void TDataSet::AddDataSource(TDataSource* source) {
  dataSources_.push_back(source);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source), dataSources_.end());
  UpdateBufferCount();
}

// ---- Open and close -----------------------------------------------------------

void TDataSet::SetActive(bool value) {
  if (Active() == value) return;
  if (value) {
    Fire(BeforeOpen);
    internalOpenComplete_ = false;
    try {
      OpenCursor(false);
    } catch (...) {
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
  defaultFields_ = fields_.empty();
  InternalOpen();
  internalOpenComplete_ = true;
  UpdateBufferCount();
  bof_ = true;
}

void TDataSet::OpenCursorComplete() {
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
  if (IsCursorOpen()) InternalClose();
  internalOpenComplete_ = false;
}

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
  if (FindField(field->FieldName())) DatabaseError("Duplicate field name '" + field->FieldName() + "'", Name);
  field->dataSet_ = this;
  fields_.push_back(std::move(field));
  return *fields_.back();
}

TField& TDataSet::CreatePersistentField(const std::string& name, TFieldType type, int size, TFieldKind kind) {
  return AddField(std::make_unique<TField>(name, type, size, kind));
}

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    const TFieldDef& def = fieldDefs_[i];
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
  calcFieldsSize_ = 0;
  blobFieldCount_ = 0;
  for (auto& f : fields_) {
    if (!binding) {
      if (f->kind_ == fkData) f->fieldNo_ = 0;
      continue;
    }
    if (f->kind_ == fkCalculated || f->kind_ == fkLookup) {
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
    if (def->Attributes & faReadonly) f->readOnly_ = true;
    if (f->IsBlob()) ++blobFieldCount_;
  }
}

// ---- Buffer window --------------------------------------------------------------

TRecordBuffer TDataSet::ActiveBuffer() const {
  if (activeRecord_ < 0 || activeRecord_ >= static_cast<int>(buffers_.size())) return nullptr;
  return buffers_[static_cast<size_t>(activeRecord_)].get();
}

void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen() || !internalOpenComplete_) return;
  int count = 1;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->links_) count = std::max(count, link->BufferCount());
  SetBufferCount(count);
}

void TDataSet::AdjustLinksFirstRecord(int delta) {
  if (delta == 0) return;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->links_)
      if (link->BufferCount() > 1) link->firstRecord_ = std::max(0, link->firstRecord_ + delta);
}

void TDataSet::SetBufferCount(int value) {
  if (bufferCount_ == value && static_cast<int>(buffers_.size()) == value + (value > 0 ? 1 : 0)) return;
  if (value < bufferCount_ && recordCount_ > 0) {
    // Drop rows from the front while the active record would fall outside.
    int delta = std::max(0, activeRecord_ - (value - 1));
    for (int i = 0; i < delta; ++i) MoveBuffer(0, recordCount_ - 1);
    if (delta > 0) {
      AdjustLinksFirstRecord(-delta);
      activeRecord_ -= delta;
      currentRecord_ = currentRecord_ >= delta ? currentRecord_ - delta : -1;
    }
    recordCount_ = std::min(recordCount_ - delta, value);
    if (currentRecord_ >= recordCount_) currentRecord_ = -1;
  }
  size_t wanted = value > 0 ? static_cast<size_t>(value) + 1 : 0;
  while (buffers_.size() > wanted) {
    FreeRecordBuffer(buffers_.back());
    buffers_.pop_back();
  }
  while (buffers_.size() < wanted) buffers_.push_back(AllocRecordBuffer());
  if (value == 0) {
    if (calcBuffer_) FreeRecordBuffer(calcBuffer_);
  } else if (!calcBuffer_) {
    calcBuffer_ = AllocRecordBuffer();
  }
  bufferCount_ = value;
  if (value > 0) {
    GetNextRecords();
    AdjustLinksFirstRecord(GetPriorRecords());
  }
}

// Moves buffer `from` to index `to`, shifting the buffers in between.
void TDataSet::MoveBuffer(int from, int to) {
  if (from == to) return;
  auto first = buffers_.begin();
  if (from < to) std::rotate(first + from, first + from + 1, first + to + 1);
  else std::rotate(first + to, first + from, first + from + 1);
}

void TDataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = true;
  eof_ = true;
}

void TDataSet::ActivateBuffers() {
  recordCount_ = 1;
  activeRecord_ = 0;
  currentRecord_ = 0;
  bof_ = false;
  eof_ = false;
}

void TDataSet::SetCurrentRecord(int index) {
  if (currentRecord_ == index) return;
  TRecordBuffer buffer = buffers_.at(static_cast<size_t>(index)).get();
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted: InternalSetToRecord(buffer); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
  }
  currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

bool TDataSet::GetNextRecord() {
  if (bufferCount_ <= 0) return false;
  TGetMode mode = gmNext;
  if (recordCount_ > 0) {
    SetCurrentRecord(recordCount_ - 1);
    if (state_ == dsInsert && currentRecord_ == activeRecord_ && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  TRecordBuffer target = buffers_[static_cast<size_t>(recordCount_)].get();
  if (GetRecord(target, mode, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ == 0) {
    ActivateBuffers();
  } else if (recordCount_ < bufferCount_) {
    ++recordCount_;
  } else {
    MoveBuffer(0, recordCount_);
  }
  currentRecord_ = recordCount_ - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (bufferCount_ <= 0) return false;
  if (recordCount_ > 0) SetCurrentRecord(0);
  TRecordBuffer target = buffers_[static_cast<size_t>(recordCount_)].get();
  if (GetRecord(target, gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ == 0) {
    ActivateBuffers();
  } else {
    MoveBuffer(recordCount_, 0);
    if (recordCount_ < bufferCount_) {
      ++recordCount_;
      ++activeRecord_;
    }
  }
  currentRecord_ = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int n = 0;
  while (recordCount_ < bufferCount_ && GetNextRecord()) ++n;
  return n;
}

int TDataSet::GetPriorRecords() {
  int n = 0;
  while (recordCount_ < bufferCount_ && GetPriorRecord()) ++n;
  return n;
}

// ---- Navigation -----------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  } catch (...) {
    bof_ = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  bof_ = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecord();
    GetPriorRecords();
  } catch (...) {
    eof_ = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  eof_ = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0) return 0;
  DoBeforeScroll();
  bof_ = false;
  eof_ = false;
  int oldRecordCount = recordCount_;
  int shifted = 0;  // buffers moved: negative forward, positive backward
  auto notify = [&] {
    if (recordCount_ != oldRecordCount) DataEvent(deDataSetChange, 0);
    else DataEvent(deDataSetScroll, shifted);
  };
  try {
    while (moved < distance) {
      if (activeRecord_ < recordCount_ - 1) {
        ++activeRecord_;
      } else {
        bool full = recordCount_ == bufferCount_;
        if (!GetNextRecord()) {
          eof_ = true;
          break;
        }
        if (full) --shifted;
        activeRecord_ = recordCount_ - 1;
      }
      ++moved;
    }
    while (moved > distance) {
      if (activeRecord_ > 0) {
        --activeRecord_;
      } else {
        bool full = recordCount_ == bufferCount_;
        if (!GetPriorRecord()) {
          bof_ = true;
          break;
        }
        if (full) ++shifted;
        activeRecord_ = 0;
      }
      --moved;
    }
  } catch (...) {
    notify();
    throw;
  }
  notify();
  DoAfterScroll();
  return moved;
}

void TDataSet::Resync(TResyncMode mode) {
  if (bufferCount_ <= 0) return;
  TRecordBuffer spare = buffers_[static_cast<size_t>(recordCount_)].get();
  if (mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError("Record not found", Name);
  } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
             GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  int count = (mode & rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
  MoveBuffer(recordCount_, 0);
  ActivateBuffers();
  try {
    while (count > 0 && GetPriorRecord()) --count;
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange, 0);
    throw;
  }
  DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  Fire(BeforeRefresh);
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
  Fire(AfterRefresh);
}

// ---- Bookmarks ------------------------------------------------------------

TBookmark TDataSet::GetBookmark() {
  TBookmark mark;
  if (!Active() || IsEmpty() || bookmarkSize_ <= 0) return mark;
  TRecordBuffer buffer = ActiveBuffer();
  if (GetBookmarkFlag(buffer) != bfCurrent) return mark;
  mark.resize(static_cast<size_t>(bookmarkSize_));
  GetBookmarkData(buffer, mark.data());
  return mark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  if (static_cast<int>(bookmark.size()) != bookmarkSize_) DatabaseError("Invalid bookmark", Name);
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark&, const TBookmark&) { return 0; }
bool TDataSet::BookmarkValid(const TBookmark&) { return false; }

// ---- Searching ------------------------------------------------------------

bool TDataSet::Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  TField* field = FieldByName(keyFields);
  std::string key = VarToStr(keyValues);
  auto matches = [&](const std::string& text) {
    if (options & loPartialKey) {
      if (text.size() < key.size()) return false;
      return (options & loCaseInsensitive) ? strncasecmp(text.c_str(), key.c_str(), key.size()) == 0
                                           : text.compare(0, key.size(), key) == 0;
    }
    return (options & loCaseInsensitive) ? strcasecmp(text.c_str(), key.c_str()) == 0 : text == key;
  };
  TBookmark saved = GetBookmark();
  DisableControls();
  bool found = false;
  try {
    for (First(); !Eof(); Next())
      if (matches(field->AsString())) {
        found = true;
        break;
      }
    if (!found && !saved.empty()) GotoBookmark(saved);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  return found;
}

// ---- Editing --------------------------------------------------------------

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::ClearCalcFields(TRecordBuffer) {}

void TDataSet::CheckOperation(void (TDataSet::*op)(), const TDataSetErrorEvent& onError) {
  for (;;) {
    try {
      (this->*op)();
      return;
    } catch (const EDatabaseError& e) {
      TDataAction action = daFail;
      if (onError) onError(*this, e, action);
      if (action == daRetry) continue;
      throw;
    }
  }
}

void TDataSet::UpdateRecord() {
  if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
    DatabaseError("Dataset not in edit or insert mode", Name);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (recordCount_ == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", Name);
  Fire(BeforeEdit);
  UpdateCursorPos();  // the cursor stands on the record being edited
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  Fire(AfterEdit);
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", Name);
  Fire(BeforeInsert);
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    Fire(OnNewRecord);
  } catch (...) {
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync(0);
    throw;
  }
  modified_ = false;
  DataEvent(deDataSetChange, 0);
  Fire(AfterInsert);
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  TBookmark oldCurrent = GetBookmark();
  MoveBuffer(recordCount_, activeRecord_);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (recordCount_ == 0) SetBookmarkFlag(buffer, bfBOF);
  else if (!oldCurrent.empty()) SetBookmarkData(buffer, oldCurrent.data());
  if (recordCount_ < bufferCount_) ++recordCount_;
  CursorPosChanged();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = buffers_.at(0).get();
  InitRecord(buffer);
  SetBookmarkFlag(buffer, bfEOF);
  recordCount_ = 1;
  bof_ = false;
  GetPriorRecords();
  InternalLast();
  EndInsertAppend();
}

void TDataSet::Post() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  UpdateRecord();
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforePost);
  if (state_ == dsEdit) UpdateCursorPos();
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  SetState(dsBrowse);
  Resync(0);
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforeCancel);
  // A new record's buffer carries the bookmark of the record it was inserted
  // before; going there lets the resync refetch the rows as they were.
  UpdateCursorPos();
  InternalCancel();
  SetState(dsBrowse);
  Resync(0);
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (recordCount_ == 0) DatabaseError("Cannot perform this operation on an empty dataset", Name);
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforeDelete);
  DoBeforeScroll();
  UpdateCursorPos();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  SetState(dsBrowse);
  Resync(0);
  Fire(AfterDelete);
  DoAfterScroll();
}
