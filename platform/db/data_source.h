// TDataSource joins a dataset to data-aware controls; TDataLink is what a
// control holds to be told of the dataset's changes and to read its rows.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/db/dataset.h"

class TDataLink;

class TDataSource {
 public:
  TDataSource() = default;
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return dataSet_; }
  // Detaching the old dataset makes the state inactive; attaching an open one
  // makes it the dataset's state; each change fires OnStateChange.
  void SetDataSet(TDataSet* dataSet);
  // The dataset's state while attached and enabled, else dsInactive.
  TDataSetState State() const { return state_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool AutoEdit = true;
  // Puts the dataset in edit state when AutoEdit allows; returns whether it is editing.
  bool Edit();

  std::function<void(TDataSource&)> OnStateChange;
  // field: the changed field, or null when the whole record or position changed.
  std::function<void(TDataSource&, TField* field)> OnDataChange;
  std::function<void(TDataSource&)> OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, intptr_t info);
  void NotifyDataLinks(TDataEvent event, intptr_t info);
  void SetState(TDataSetState value);
  void UpdateState();
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  void DataSetGone() {
    dataSet_ = nullptr;
    UpdateState();
  }

  TDataSet* dataSet_ = nullptr;
  TDataSetState state_ = dsInactive;
  bool enabled_ = true;
  std::vector<TDataLink*> links_;
};

// A control's connection to a data source. The control sets BufferCount to
// the rows it shows; rows 0..RecordCount()-1 of its window are read by setting
// ActiveRecord to a row, reading fields, and restoring ActiveRecord.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
  // Attached to an open dataset through an enabled data source.
  bool Active() const { return active_; }
  bool Editing() const { return editing_; }
  bool ReadOnly = false;

  // Row of the dataset's active record in this link's window.
  int ActiveRecord() const;
  void SetActiveRecord(int row);
  int BufferCount() const { return bufferCount_; }
  void SetBufferCount(int value);
  // Rows available in this link's window (at most BufferCount).
  int RecordCount() const;

  int MoveBy(int distance);
  bool Edit();
  // Asks the control to store pending edits (UpdateData).
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void UpdateData() {}
  virtual void CheckBrowseMode() {}
  virtual void FocusControl(TField* /*field*/) {}

 private:
  friend class TDataSource;
  friend class TDataSet;
  void DataEvent(TDataEvent event, intptr_t info);
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  void UpdateRange();
  void SourceGone() {
    source_ = nullptr;
    SetActive(false);
  }

  TDataSource* source_ = nullptr;
  int firstRecord_ = 0;
  int bufferCount_ = 1;
  bool active_ = false;
  bool editing_ = false;
  bool updating_ = false;
};
