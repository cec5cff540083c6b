// TDataSet: edit, insert, append, post, cancel and delete.
#include "platform/db/dataset.h"

#include <algorithm>

#include "platform/db/data_source.h"

// ---- Editing --------------------------------------------------------------

void TDataSet::InitRecord(TRecordBuffer buffer) {
  // The flag goes on last, after the buffer has been initialised. It later tells SetCurrentRecord
  // how to place the cursor for this row, and Insert and Append may replace it with bfBOF or
  // bfEOF.
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::ClearCalcFields(TRecordBuffer) {}

// Runs op until it succeeds or the error handler gives up. The action starts as daFail, and only
// daRetry repeats the call; daFail and daAbort both rethrow the original exception. Exceptions
// other than EDatabaseError pass through without reaching the handler.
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
  // If this throws, the state has not changed yet, so the dataset is still browsing and AfterEdit
  // does not run.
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
  // OnNewRecord runs with the state already dsInsert, because data fields refuse writes while
  // browsing. If it throws, the new row is given up and the window is fetched again.
  try {
    Fire(OnNewRecord);
  } catch (...) {
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync(0);
    throw;
  }
  // Cleared after OnNewRecord, so default values set there do not count as a change by the user.
  modified_ = false;
  DataEvent(deDataSetChange, 0);
  Fire(AfterInsert);
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  TBookmark oldCurrent = GetBookmark();
  // The spare buffer becomes the active row and the rows from there on move down one. With 3 rows
  // and row 1 active, buffer 3 moves to index 1 and the old rows 1 and 2 become 2 and 3. The
  // bookmark is taken first because the active buffer is another one afterwards.
  MoveBuffer(recordCount_, activeRecord_);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (recordCount_ == 0) SetBookmarkFlag(buffer, bfBOF);
  else if (!oldCurrent.empty()) SetBookmarkData(buffer, oldCurrent.data());
  // In a full window the count stays, so the last row slides into the spare slot and drops out.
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
  // This flag makes GetPriorRecords start from the end of the table, so the last existing rows are
  // fetched above the new one. Each fetched row also raises activeRecord_, which keeps the new
  // record active.
  SetBookmarkFlag(buffer, bfEOF);
  recordCount_ = 1;
  bof_ = false;
  GetPriorRecords();
  // Fetching the rows above moved the cursor back, so it is put at the end again.
  InternalLast();
  EndInsertAppend();
}

void TDataSet::Post() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  UpdateRecord();
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforePost);
  // Only an edited record has a row of its own to stand on; a new one does not exist in the table
  // yet.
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
  // A record still being inserted was never posted, so dropping it is a cancel and the delete
  // events do not fire.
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
  // With the row gone, the resync looks for a record at the cursor, then after it, then before it,
  // and that one becomes active.
  Resync(0);
  Fire(AfterDelete);
  DoAfterScroll();
}
