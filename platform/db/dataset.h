// TDataSet: the dataset base class of the data-access framework.
// It keeps a window of BufferCount record buffers around the active record,
// fetches records through the subclass's GetRecord, tracks the state
// (browse, edit, insert, ...), and notifies its data sources of changes.
// Subclasses supply the cursor through the protected virtual operations.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/db_types.h"
#include "platform/db/field.h"

class TDataSource;

class TDataSet {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
  using TDataSetErrorEvent = std::function<void(TDataSet&, const EDatabaseError&, TDataAction&)>;

  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // ---- Open and close -------------------------------------------------------
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }
  std::string Name;  // used in error messages

  // ---- Navigation -----------------------------------------------------------
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves the active record by distance; returns the distance moved.
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return activeRecord_ >= recordCount_; }
  int RecNo() { return GetRecNo(); }
  void SetRecNo(int value) { DoSetRecNo(value); }
  int RecordCount() { return GetRecordCount(); }
  // Refetches the current record and the records around it.
  void Resync(TResyncMode mode);
  void Refresh();

  // ---- Bookmarks ------------------------------------------------------------
  int BookmarkSize() const { return bookmarkSize_; }
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);
  virtual bool BookmarkValid(const TBookmark& bookmark);

  // ---- Searching ------------------------------------------------------------
  // Makes the first record whose keyFields match keyValues current. The base
  // compares the text of one field record by record.
  virtual bool Locate(const std::string& keyFields, const TVariant& keyValues,
                      TLocateOptions options);

  // ---- Editing --------------------------------------------------------------
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  bool Modified() const { return modified_; }
  void UpdateRecord();
  virtual bool CanModify() { return true; }
  virtual bool IsSequenced() { return true; }

  // ---- Fields ---------------------------------------------------------------
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* Fields(int i) const { return fields_.at(static_cast<size_t>(i)).get(); }
  TField* FindField(const std::string& name) const;
  TField* FieldByName(const std::string& name) const;  // raises when missing
  // Adds a persistent field; only while closed.
  TField& AddField(std::unique_ptr<TField> field);
  TField& CreatePersistentField(const std::string& name, TFieldType type, int size = 0,
                                TFieldKind kind = fkData);
  bool DefaultFields() const { return defaultFields_; }
  virtual bool GetFieldData(TField* field, void* buffer) = 0;
  virtual void SetFieldData(TField* field, const void* buffer) = 0;

  // ---- Controls -------------------------------------------------------------
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  // Sends event to the data sources (unless controls are disabled).
  void DataEvent(TDataEvent event, intptr_t info = 0);

  // ---- Buffer window (for data links) ------------------------------------------
  int BufferCount() const { return bufferCount_; }
  int BufferedRecordCount() const { return recordCount_; }
  int ActiveRecord() const { return activeRecord_; }
  // Makes buffer row index the one fields read from; data links restore it.
  void SetActiveRecord(int index) { activeRecord_ = index; }
  TRecordBuffer ActiveBuffer() const;
  TRecordBuffer CalcBuffer() const { return calcBuffer_.get(); }

  // ---- Checks ---------------------------------------------------------------
  void CheckActive() const;
  void CheckInactive() const;
  // Requires an open dataset; posts or cancels a pending edit.
  void CheckBrowseMode();

  // ---- Events ---------------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;
  bool AutoCalcFields = true;
  bool ObjectView = false;

 protected:
  // ---- Cursor operations the subclass supplies -------------------------------------
  virtual std::unique_ptr<uint8_t[]> AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(std::unique_ptr<uint8_t[]>& buffer) { buffer.reset(); }
  virtual void GetBookmarkData(TRecordBuffer buffer, void* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
  virtual int GetRecordSize() = 0;
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  virtual void InternalClose() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalGotoBookmark(const void* bookmark) = 0;
  virtual void InternalHandleException() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual void InternalLast() = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalPost() = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const void* data) = 0;

  // ---- Overridable framework steps ------------------------------------------------
  virtual void OpenCursor(bool infoQuery);
  virtual void CloseCursor();
  virtual void InitFieldDefs();
  virtual void InitRecord(TRecordBuffer buffer);
  virtual void InternalInsert() {}
  virtual void InternalEdit() {}
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  virtual void DoSetRecNo(int /*value*/) {}
  virtual void ClearCalcFields(TRecordBuffer buffer);

  // ---- Framework services for subclasses ----------------------------------------------
  void SetBookmarkSize(int size) { bookmarkSize_ = size; }
  int CalcFieldsSize() const { return calcFieldsSize_; }
  int BlobFieldCount() const { return blobFieldCount_; }
  // Binds the fields to the definitions (numbers them, sizes the calculated
  // area); raises for a data field without a definition of its name and type.
  void BindFields(bool binding);
  void CreateFields();
  void DestroyFields();
  void CursorPosChanged() { currentRecord_ = -1; }
  void UpdateCursorPos();
  void DoBeforeScroll() {
    if (BeforeScroll) BeforeScroll(*this);
  }
  void DoAfterScroll() {
    if (AfterScroll) AfterScroll(*this);
  }
  void SetState(TDataSetState value);
  void ClearBuffers();
  // Called first by a subclass destructor: the close that follows fires no
  // BeforeClose/AfterClose (their targets may already be gone).
  void BeginDestroy() { destroying_ = true; }

 private:
  friend class TDataSource;
  friend class TFieldDefs;
  friend class TDataLink;
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);
  void UpdateBufferCount();
  void SetBufferCount(int value);
  void MoveBuffer(int from, int to);
  void ActivateBuffers();
  void SetCurrentRecord(int index);
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void AdjustLinksFirstRecord(int delta);
  void DoInternalOpen();
  void OpenCursorComplete();
  void FreeFieldBuffers() {}
  void BeginInsertAppend();
  void EndInsertAppend();
  void CheckOperation(void (TDataSet::*op)(), const TDataSetErrorEvent& onError);
  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(*this);
  }

  TDataSetState state_ = dsInactive;
  TDataSetState disableState_ = dsInactive;
  TDataEvent enableEvent_ = deDataSetChange;
  int disableCount_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> buffers_;  // bufferCount_ + 1 entries once open
  std::unique_ptr<uint8_t[]> calcBuffer_;
  int bufferCount_ = 0;
  int recordCount_ = 0;
  int activeRecord_ = 0;
  int currentRecord_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  bool defaultFields_ = true;
  bool internalOpenComplete_ = false;
  bool destroying_ = false;
  int bookmarkSize_ = 0;
  int calcFieldsSize_ = 0;
  int blobFieldCount_ = 0;
  TFieldDefs fieldDefs_{this};
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<TDataSource*> dataSources_;
};

// Keeps a dataset's controls disabled for its own life (DisableControls now,
// EnableControls at the end of the scope). On the normal way out the events of
// EnableControls may raise as they would without the guard; when an exception
// is already leaving the scope, one raised by them is dropped so the first goes on.
class TControlsDisabled {
 public:
  explicit TControlsDisabled(TDataSet& dataSet)
      : dataSet_(dataSet), exceptions_(std::uncaught_exceptions()) {
    dataSet_.DisableControls();
  }
  ~TControlsDisabled() noexcept(false) {
    if (std::uncaught_exceptions() == exceptions_) {
      dataSet_.EnableControls();
      return;
    }
    try {
      dataSet_.EnableControls();
    } catch (...) {
    }
  }
  TControlsDisabled(const TControlsDisabled&) = delete;
  TControlsDisabled& operator=(const TControlsDisabled&) = delete;

 private:
  TDataSet& dataSet_;
  int exceptions_;
};
