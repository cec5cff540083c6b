// TDataSet: the window of record buffers around the active record, fetching
// through GetRecord, navigation and resynchronisation.
#include "platform/db/dataset.h"

#include <algorithm>

#include "platform/db/data_source.h"

// ---- Buffer window --------------------------------------------------------------

TRecordBuffer TDataSet::ActiveBuffer() const {
  if (activeRecord_ < 0 || activeRecord_ >= static_cast<int>(buffers_.size())) return nullptr;
  return buffers_[static_cast<size_t>(activeRecord_)].get();
}

// Sizes the window for the most demanding link, with one row as the minimum even when no link is
// attached.
void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen() || !internalOpenComplete_) return;
  int count = 1;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->links_) count = std::max(count, link->BufferCount());
  SetBufferCount(count);
}

// Keeps each multi-row link showing the same records after rows were added to or dropped from the
// front of the window. The first row is held at 0 or above.
void TDataSet::AdjustLinksFirstRecord(int delta) {
  if (delta == 0) return;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->links_)
      if (link->BufferCount() > 1) link->firstRecord_ = std::max(0, link->firstRecord_ + delta);
}

// Keeps value + 1 buffers: the extra one is the spare at index recordCount_ into which the next
// record is fetched before it joins the window. A value of 0 frees everything, including
// calcBuffer_.
void TDataSet::SetBufferCount(int value) {
  if (bufferCount_ == value && static_cast<int>(buffers_.size()) == value + (value > 0 ? 1 : 0))
    return;
  if (value < bufferCount_ && recordCount_ > 0) {
    // Drop rows from the front while the active record would fall outside.
    int delta = std::max(0, activeRecord_ - (value - 1));
    // With 10 rows, row 7 active and a new size of 5, delta is 3: three rows rotate out of the
    // front, the active row becomes 4, and min(7, 5) leaves 5 rows. The dropped buffers end up
    // behind the kept rows.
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
  // A larger window is filled with following rows first and with earlier ones only if room is
  // left. Rows added in front shift the existing ones, so the links move by the same number.
  if (value > 0) {
    GetNextRecords();
    AdjustLinksFirstRecord(GetPriorRecords());
  }
}

// Moves buffer `from` to index `to`, shifting the buffers in between.
void TDataSet::MoveBuffer(int from, int to) {
  // Only the buffer pointers rotate; the record bytes stay where they are. Moving 0 to 3 turns A B
  // C D into B C D A, and moving 3 to 0 turns it into D A B C.
  if (from == to) return;
  auto first = buffers_.begin();
  if (from < to) std::rotate(first + from, first + from + 1, first + to + 1);
  else std::rotate(first + to, first + from, first + from + 1);
}

// The empty state: both ends are reached and currentRecord_ is -1, meaning that no buffer is known
// to match the cursor. The buffers themselves stay allocated.
void TDataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = true;
  eof_ = true;
}

// Makes buffer 0 the only and active row, so the caller must already have a fetched record there.
void TDataSet::ActivateBuffers() {
  recordCount_ = 1;
  activeRecord_ = 0;
  currentRecord_ = 0;
  bof_ = false;
  eof_ = false;
}

// currentRecord_ is the row the underlying cursor stands on, which can differ from the active row
// after fetching. Nothing is done when they already match; otherwise the bookmark flag selects the
// move, since rows flagged bfBOF or bfEOF stand for an end of the table and not for a record.
void TDataSet::SetCurrentRecord(int index) {
  if (currentRecord_ == index) return;
  TRecordBuffer buffer = buffers_.at(static_cast<size_t>(index)).get();
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(buffer);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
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
    // The cursor must be on the last row of the window, or the fetch would return the neighbour of
    // some other row.
    SetCurrentRecord(recordCount_ - 1);
    if (state_ == dsInsert && currentRecord_ == activeRecord_ &&
        GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  TRecordBuffer target = buffers_[static_cast<size_t>(recordCount_)].get();
  // The fetch goes into the spare buffer, so a failure leaves the visible rows intact. The cursor
  // may have moved, however, so its known position is dropped.
  if (GetRecord(target, mode, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ == 0) {
    ActivateBuffers();
  } else if (recordCount_ < bufferCount_) {
    ++recordCount_;
  } else {
    // In a full window the first row becomes the new spare: A B C with D fetched turns into B C D
    // with A spare. activeRecord_ keeps its index and so names another record, which MoveBy
    // corrects.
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
    // The new row goes to the front. While the window still has room, activeRecord_ rises with it
    // to stay on the same record; in a full window the last row becomes the spare and the index is
    // left to the caller.
    MoveBuffer(recordCount_, 0);
    if (recordCount_ < bufferCount_) {
      ++recordCount_;
      ++activeRecord_;
    }
  }
  currentRecord_ = 0;
  return true;
}

// Stops when the window is full or a fetch fails, and returns how many rows were added.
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
  // Set again here because ActivateBuffers cleared it when the first record arrived. On an empty
  // table eof_ also stays true from ClearBuffers.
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
    // Each row added in front pushes activeRecord_ up, so the last record stays active: with a
    // window of 5 and enough rows it ends at index 4.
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

// Returns the signed number of rows really moved, which is smaller than asked when an end is
// reached. With a full window of 3, row 2 active and two more records, MoveBy(2) fetches twice,
// leaves the active index at 2, counts a shift of -2 and returns 2.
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
    // A window that grew has a new set of rows, so a full change is announced instead of a scroll.
    if (recordCount_ != oldRecordCount) DataEvent(deDataSetChange, 0);
    else DataEvent(deDataSetScroll, shifted);
  };
  try {
    while (moved < distance) {
      if (activeRecord_ < recordCount_ - 1) {
        ++activeRecord_;
      } else {
        // Read before the fetch, because the fetch itself may fill the window; only a window that
        // was already full scrolls.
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
    // Rows may have moved before the failure, so the links are told in this case too.
    notify();
    throw;
  }
  notify();
  DoAfterScroll();
  return moved;
}

// Rebuilds the window around the record under the cursor, so callers place the cursor first. With
// rmExact a missing record is an error; otherwise the next and then the previous record will do,
// and the window is emptied if neither exists.
void TDataSet::Resync(TResyncMode mode) {
  if (bufferCount_ <= 0) return;
  TRecordBuffer spare = buffers_[static_cast<size_t>(recordCount_)].get();
  if (mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError("Record not found", Name);
  } else if (GetRecord(spare, gmCurrent, false) != grOK &&
             GetRecord(spare, gmNext, false) != grOK && GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // The number of rows wanted above the record, taken before ActivateBuffers resets activeRecord_.
  // Normally the record keeps its place in the window; rmCenter with 9 buffers gives 4.
  int count = (mode & rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
  MoveBuffer(recordCount_, 0);
  ActivateBuffers();
  try {
    while (count > 0 && GetPriorRecord()) --count;
    // Fills the rows below, then uses room left near the end of the table for more rows above.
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
