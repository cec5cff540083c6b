/*
 * Carries a dataset's state and events to the links of its controls, and gives each link its own
 * window of rows within the dataset's buffers. A data source keeps its own copy of the state,
 * refreshed when deUpdateState arrives, and passes events on to its links before it runs its own
 * handlers. A link turns the events into virtual calls and moves firstRecord_, the buffer row its
 * window starts at, to keep the active record inside. Attaching and detaching update both sides,
 * so neither keeps a pointer to a destroyed partner.
 */
#include "platform/db/data_source.h"

#include <algorithm>

// ---- TDataSource -----------------------------------------------------------

TDataSource::~TDataSource() {
  OnStateChange = nullptr;
  OnDataChange = nullptr;
  if (dataSet_) dataSet_->RemoveDataSource(this);
  dataSet_ = nullptr;
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->SourceGone();
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) {
    dataSet_->RemoveDataSource(this);
    dataSet_ = nullptr;
    // Going through dsInactive matters when both datasets are in the same state: SetState would
    // otherwise see no change and the links would not hear of the switch.
    UpdateState();
  }
  if (dataSet) {
    dataSet_ = dataSet;
    dataSet->AddDataSource(this);
    UpdateState();
  }
}

void TDataSource::SetEnabled(bool value) {
  enabled_ = value;
  UpdateState();
}

bool TDataSource::Edit() {
  if (AutoEdit && dataSet_ && dataSet_->State() == dsBrowse) dataSet_->Edit();
  return state_ == dsEdit || state_ == dsInsert;
}

void TDataSource::UpdateState() { SetState(enabled_ && dataSet_ ? dataSet_->State() : dsInactive); }

void TDataSource::SetState(TDataSetState value) {
  if (state_ == value) return;
  TDataSetState prior = state_;
  state_ = value;
  // state_ is already new here, so links that read State() while being told see the new value.
  NotifyDataLinks(deUpdateState, 0);
  if (OnStateChange) OnStateChange(*this);
  if (prior == dsInactive && OnDataChange) OnDataChange(*this, nullptr);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
  if (event == deUpdateState) {
    // Handled ahead of the check below because this event is what brings an inactive source back
    // to life.
    UpdateState();
    return;
  }
  if (!enabled_ || state_ == dsInactive) return;
  NotifyDataLinks(event, info);
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (OnDataChange) OnDataChange(*this, reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(*this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      break;
  }
}

// The lookup compares pointers only, so a link that was removed or destroyed during the walk is
// skipped without being touched. A link added meanwhile does not get this event.
void TDataSource::NotifyDataLinks(TDataEvent event, intptr_t info) {
  // A link may detach itself while being told; walk a copy.
  for (TDataLink* link : std::vector<TDataLink*>(links_))
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->DataEvent(event, info);
}

void TDataSource::AddDataLink(TDataLink* link) {
  links_.push_back(link);
  if (dataSet_) dataSet_->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  if (dataSet_) dataSet_->UpdateBufferCount();
}

// ---- TDataLink -----------------------------------------------------------

TDataLink::~TDataLink() {
  if (source_) source_->RemoveDataLink(this);
  source_ = nullptr;
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == source_) return;
  if (source_) {
    source_->RemoveDataLink(this);
    source_ = nullptr;
    // Without this step, moving between two active sources would leave active_ true throughout:
    // ActiveChanged would not run and firstRecord_ would keep the old dataset's position.
    SetActive(false);
  }
  source_ = source;
  if (source_) source_->AddDataLink(this);
  UpdateState();
}

void TDataLink::UpdateState() {
  bool active = source_ && source_->State() != dsInactive;
  SetActive(active);
  TDataSetState s = source_ ? source_->State() : dsInactive;
  // dsSetKey counts as editing for a link, though TDataSource::Edit answers true only for dsEdit
  // and dsInsert.
  SetEditing(active && (s == dsEdit || s == dsInsert || s == dsSetKey));
}

void TDataLink::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  // The window is placed before ActiveChanged, so the control can read rows from inside that call.
  if (value) UpdateRange();
  else firstRecord_ = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (editing_ == value) return;
  editing_ = value;
  EditingChanged();
}

// Moves the window as little as possible to hold the active record. With 10 dataset buffers, a
// window of 3 and active record 7, lo is 5 and hi is 7, so firstRecord_ 0 becomes 5 and the active
// record shows in row 2.
void TDataLink::UpdateRange() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  int active = ds->ActiveRecord();
  int lo = std::max(0, active - bufferCount_ + 1);
  int hi = std::min(active, std::max(0, ds->BufferCount() - bufferCount_));
  firstRecord_ = std::clamp(firstRecord_, lo, std::max(lo, hi));
}

int TDataLink::ActiveRecord() const {
  TDataSet* ds = DataSet();
  if (!ds || !active_) return 0;
  return ds->ActiveRecord() - firstRecord_;
}

void TDataLink::SetActiveRecord(int row) {
  TDataSet* ds = DataSet();
  if (ds && active_) ds->SetActiveRecord(row + firstRecord_);
}

void TDataLink::SetBufferCount(int value) {
  if (value < 1) value = 1;
  if (bufferCount_ == value) return;
  bufferCount_ = value;
  TDataSet* ds = DataSet();
  if (!ds) return;
  // Fits the window to the new size first; the range is worked out again below because the
  // dataset's buffer count and active record may differ after its update.
  if (active_) UpdateRange();
  ds->UpdateBufferCount();
  if (active_) UpdateRange();
}

int TDataLink::RecordCount() const {
  TDataSet* ds = DataSet();
  if (!ds || !active_) return 0;
  return std::clamp(ds->BufferedRecordCount() - firstRecord_, 0, bufferCount_);
}

int TDataLink::MoveBy(int distance) {
  TDataSet* ds = DataSet();
  return ds && active_ ? ds->MoveBy(distance) : 0;
}

bool TDataLink::Edit() {
  // The source's answer is not used: a successful edit reaches this link as deUpdateState during
  // the call and sets editing_.
  if (!ReadOnly && source_) source_->Edit();
  return editing_;
}

void TDataLink::UpdateRecord() {
  // While the control stores its edits, the field changes it causes must not come back to it as
  // RecordChanged.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    // Left set, the flag would make the link ignore later field and record changes.
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      TDataSet* ds = DataSet();
      int count = 0;
      if (ds) {
        int active = ds->ActiveRecord();
        // info shifts the window's start before the check. With firstRecord_ 0, a window of 5,
        // info 0 and active record 5, last is 4, count is 1 and firstRecord_ becomes 1; a scroll
        // then reports distance 1.
        int first = firstRecord_ + static_cast<int>(info);
        int last = first + bufferCount_ - 1;
        if (active > last) count = active - last;
        else if (active < first) count = active - first;
        firstRecord_ = std::max(0, first + count);
      }
      if (event == deDataSetChange) DataSetChanged();
      else if (event == deDataSetScroll) DataSetScrolled(count);
      else LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField*>(info));
      break;
    default:
      break;
  }
}
