// TALPTable: a dataset of the data-access framework over one table file of
// the engine, with a prefix search (Locate) that walks the table's side index.
// Engine failures raise ZARERazidovaz carrying the engine's message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/table_paths.h"
#include "engine/key_compare.h"
#include "engine/tbl.h"
#include "platform/db/dataset.h"

// The dataset's exception for engine failures: the message of the result code.
class ZARERazidovaz : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises ZARERazidovaz for codes 1..16; returns quietly for 0 and above 16.
void RaiseOnEngineError(TResult code);

// Record buffer layout (offsets in bytes): the record image (R), calculated
// fields (C), 4 bytes per blob field, record number (4), update status (1),
// bookmark flag (1), bookmark = file position (4).
class TALPTable : public TDataSet {
 public:
  TALPTable() = default;
  ~TALPTable() override;

  // ---- Published properties -------------------------------------------------
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& value);  // only while closed
  const std::string& TableName() const { return FTableName; }
  void SetTableName(const std::string& value);  // only while closed
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value);  // only while closed
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }  // takes effect at the next open
  // With WatchChanges on, the table's files are watched from its first search on, as
  // a window that searches for long wants; off (the default), from its second.
  // Takes effect at the next open.
  bool WatchChanges() const { return FWatchChanges; }
  void SetWatchChanges(bool value) { FWatchChanges = value; }
  // Kept; they have no effect on the records returned.
  std::string Filter;
  bool Filtered = false;
  unsigned FilterOptions = 0;

  // The path handed to the engine at the last open.
  const std::string& FullPath() const { return FFullPath; }
  // The engine handle while open (null while closed).
  TTableHandle* Handle() const { return FHandle.get(); }

  // Search on the first column (see alp_locate.cpp): with loPartialKey the first record
  // that begins with the key, without it the first whose first column is the key.
  // Raises EDatabaseError when keyFields is not the first column's name (case aside)
  // or options hold loCaseInsensitive: the search compares bytes exactly.
  bool Locate(const std::string& keyFields, const TVariant& keyValues,
              TLocateOptions options) override;

  // Lookup without diacritics, punctuation and spaces through the folded side index
  // beside the table (see alp_fold.cpp): moves to the first record of the headword
  // whose folded form is the smallest that begins with the folded key (ties: table
  // order). False, the record unchanged, when none does or the table has no folded
  // side index.
  bool LocateFolded(const std::string& key);
  // Whether the table has a folded side index beside it (looked for at first use while
  // this table is open).
  bool HasFoldedIndex() { return FoldedTable() != nullptr; }

  // Reads, without moving the dataset, up to most records from the first one whose first
  // column begins with key, in table order: visit gets the whole headword (see Headword)
  // and the text of the second column (as stored, up to a zero byte) and returns whether
  // to go on. The records the
  // framework holds and the engine's position stay as they were. False when no record
  // begins with key (see alp_peek.cpp).
  using TPeekVisitor = std::function<bool(std::string_view first, std::string_view second)>;
  bool PeekRecords(const std::string& key, int most, const TPeekVisitor& visit);
  // The same over the folded side index: up to most of its records from the first whose
  // folded form begins with foldedKey (already folded), in its order; visit gets the
  // whole folded form and the whole headword (as stored) its record leads to. False when none
  // begins with foldedKey or there is no folded side index.
  bool PeekFolded(const std::string& foldedKey, int most, const TPeekVisitor& visit);

  // The whole headword of the current record: its first column, or, when a longer
  // headword was cut to fill the column, the whole one kept before its article (see
  // alp_article.h); read from the memo file only for a full column. The first column's
  // display text (DisplayText, the grid's cell) is this headword too.
  std::string Headword();

  bool GetFieldData(TField* field, void* buffer) override;
  void SetFieldData(TField* field, const void* buffer) override;
  int CompareBookmarks(const TBookmark&, const TBookmark&) override { return 0; }
  bool BookmarkValid(const TBookmark&) override { return false; }

 protected:
  void CloseCursor() override;
  int GetRecordCount() override;
  int GetRecNo() override;
  void InitFieldDefs() override;
  void InitRecord(TRecordBuffer buffer) override;
  void InternalInsert() override { CursorPosChanged(); }
  void InternalCancel() override;
  void OpenCursor(bool infoQuery) override;
  void DoSetRecNo(int value) override;
  std::unique_ptr<uint8_t[]> AllocRecordBuffer() override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  int GetRecordSize() override { return FRecordDataSize; }
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalDelete() override;
  void InternalFirst() override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalLast() override;
  void InternalPost() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalClose() override;
  void InternalHandleException() override;
  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  bool IsCursorOpen() override { return FHandle != nullptr; }

 private:
  void OpenEngineTable();
  void RaiseOnWalkError(TResult code) const;
  void CloseEngineTable();
  void BuildFullPath();
  // The side index file to open (see alp_table.cpp).
  std::string IndexPath() const;
  void ComputeBufferLayout();
  TRecordBuffer GetStateBuffer();
  void AddFieldDefFromDesc(const TFieldDesc& desc);
  void WalkToRecNo(int value);
  bool SeekRecNo(int value);
  bool LandOnRecNo(int value, int direction);
  // Moves to the first record that begins with key (wholeKey: whose first column is
  // key); sync: the framework's buffers follow. False, the position unchanged, when none.
  bool LocateKey(const std::string& key, bool wholeKey, bool sync);
  TALPTable* FoldedTable();
  // The position a record of the folded side index names (in its scan image).
  int32_t FoldedPosition() const;
  // The whole headword of the record at position, read into the scan image; empty when
  // there is no record there. Moves the engine, not the framework's buffers.
  std::string HeadwordAt(int32_t position);
  const TFieldDesc* DescOf(const TField* field) const;
  // TblGetField of field in record; a stored number the field's kind cannot hold
  // whole raises EDatabaseError naming the field, the record and the number.
  void ReadEngineField(TField* field, TRecordBuffer record, uint8_t* value, uint8_t* blank);
  // After TblSeekKey found a record whose full first column is the first width bytes of
  // key, steps on to the first record whose whole key is not below key; *begins says
  // whether it begins with key (wholeKey: is key). Returns the engine's result.
  TResult SeekWholeKey(const std::string& key, size_t width, bool wholeKey, bool* begins);
  // The whole key of the record in the scan image: its headword for a table, the folded
  // form of the headword it leads to for a folded side index.
  std::string ScanKey();
  // The whole headword of a record image whose first column holds column.
  std::string WholeHeadwordOf(const uint8_t* image, std::string_view column);
  bool LocateFoldedKey(const std::string& key);
  void CloseFoldedTable();

  THandlePtr FHandle;
  TRecordInfo FRecordInfo;
  bool FExclusive = false;
  bool FReadOnly = false;
  bool FWatchChanges = false;
  uint16_t FRecordDataSize = 0;
  uint16_t FBookmarkOffset = 0;
  uint16_t FRecordInfoOffset = 0;
  uint16_t FBlobAreaOffset = 0;
  uint16_t FRecordBufferSize = 0;
  std::string FFullPath;
  std::string FDatabaseName;
  std::string FTableName;
  std::vector<uint8_t> FScanImage;  // scratch for one record image, reused

  // The folded side index table, while open; whether it was looked for since this
  // table opened.
  std::unique_ptr<TALPTable> FFolded;
  bool FFoldedLooked = false;
  // For a folded side index: the table whose headwords it leads to.
  TALPTable* FFoldedOf = nullptr;
  std::vector<uint8_t> FMemoScratch;  // one article read for a cut headword, reused
  std::string FStoredScratch;         // the same article, unpacked
};
