// A small in-memory dataset over rows of (WORD text 20, N integer), used to
// exercise the framework without a table file.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/db/dataset.h"

// Serves rows held in a vector to TDataSet through flat 30-byte record buffers. GetRecord moves
// cursor_ and copies a row into a buffer together with its index as the bookmark. Field reads and
// writes work on the active buffer, and InternalPost turns that buffer back into a row. cursor_
// runs from -1, before the first row, to Rows.size(), after the last. InternalOpen sets it to -1
// once the fields are bound.
class TMemoryDataSet : public TDataSet {
 public:
  struct TRow {
    std::string Word;
    int32_t N = 0;
  };
  std::vector<TRow> Rows;
  int GetRecordCalls = 0;

  explicit TMemoryDataSet(std::vector<TRow> rows = {}) : Rows(std::move(rows)) {}
  ~TMemoryDataSet() override {
    // Closing has to happen here, while the overrides below can still be called. In the base
    // destructor, virtual calls no longer reach this class.
    BeginDestroy();
    if (Active()) Close();
  }
  int Cursor() const { return cursor_; }

 protected:
  // The text takes bytes 0 to 20 (20 characters and a terminating zero), N bytes 21 to 24, the
  // bookmark 25 to 28 and the flag byte 29. N and the bookmark are not aligned, so they are read
  // and written with memcpy.
  static constexpr int kWord = 0, kN = 21, kMark = 25, kFlag = 29, kSize = 30;

  std::unique_ptr<uint8_t[]> AllocRecordBuffer() override {
    return std::unique_ptr<uint8_t[]>(new uint8_t[kSize]());
  }
  void GetBookmarkData(TRecordBuffer b, void* data) override { std::memcpy(data, b + kMark, 4); }
  void SetBookmarkData(TRecordBuffer b, const void* data) override {
    std::memcpy(b + kMark, data, 4);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer b) override {
    return static_cast<TBookmarkFlag>(b[kFlag]);
  }
  void SetBookmarkFlag(TRecordBuffer b, TBookmarkFlag f) override { b[kFlag] = f; }

  TGetResult GetRecord(TRecordBuffer b, TGetMode mode, bool) override {
    ++GetRecordCalls;
    int n = static_cast<int>(Rows.size());
    if (mode == gmNext) {
      // With two rows, gmNext goes from -1 to 0 to 1, and the next call parks the cursor at 2 and
      // returns grEOF. An empty table gives grEOF at once, since -1 >= -1.
      if (cursor_ >= n - 1) {
        cursor_ = n;
        return grEOF;
      }
      ++cursor_;
    } else if (mode == gmPrior) {
      if (cursor_ <= 0) {
        cursor_ = -1;
        return grBOF;
      }
      // Coming from the end position n, this lands on the last row, n - 1.
      --cursor_;
    } else if (cursor_ < 0 || cursor_ >= n) {
      return grError;
    }
    const TRow& row = Rows[static_cast<size_t>(cursor_)];
    std::memset(b, 0, kSize);
    // At most 20 bytes are copied into the zeroed buffer, so byte 20 remains the terminator even
    // for a longer word.
    std::memcpy(b + kWord, row.Word.data(), std::min<size_t>(row.Word.size(), 20));
    std::memcpy(b + kN, &row.N, 4);
    int32_t mark = cursor_;
    std::memcpy(b + kMark, &mark, 4);
    b[kFlag] = bfCurrent;
    return grOK;
  }
  int GetRecordSize() override { return kSize; }
  void InternalAddRecord(TRecordBuffer b, bool append) override {
    TRow row = FromBuffer(b);
    if (append) Rows.push_back(row);
    else Rows.insert(Rows.begin() + std::max(0, cursor_), row);
  }
  void InternalClose() override {
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    open_ = false;
  }
  void InternalDelete() override {
    if (cursor_ >= 0 && cursor_ < static_cast<int>(Rows.size())) Rows.erase(Rows.begin() + cursor_);
  }
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<int>(Rows.size()); }
  void InternalGotoBookmark(const void* mark) override { std::memcpy(&cursor_, mark, 4); }
  void InternalHandleException() override {}
  void InternalInitFieldDefs() override {
    FieldDefs().Clear();
    FieldDefs().Add("WORD", ftString, 20);
    FieldDefs().Add("N", ftInteger);
  }
  void InternalInitRecord(TRecordBuffer b) override { std::memset(b, 0, kSize); }
  void InternalOpen() override {
    open_ = true;
    SetBookmarkSize(4);
    FieldDefs().SetUpdated(false);
    FieldDefs().Update();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    cursor_ = -1;
  }
  void InternalPost() override {
    TRow row = FromBuffer(ActiveBuffer());
    if (State() == dsEdit) {
      Rows.at(static_cast<size_t>(cursor_)) = row;
    } else {
      // A buffer flagged bfEOF goes after the last row; otherwise the new row takes the cursor's
      // place and pushes the row there down. The clamping turns a cursor of -1 into 0.
      int at = GetBookmarkFlag(ActiveBuffer()) == bfEOF ? static_cast<int>(Rows.size())
                                                        : std::max(0, cursor_);
      at = std::min(at, static_cast<int>(Rows.size()));
      Rows.insert(Rows.begin() + at, row);
      cursor_ = at;
    }
  }
  void InternalSetToRecord(TRecordBuffer b) override { InternalGotoBookmark(b + kMark); }
  bool IsCursorOpen() override { return open_; }
  int GetRecNo() override {
    TRecordBuffer b = ActiveBuffer();
    if (!b || IsEmpty()) return -1;
    int32_t mark;
    std::memcpy(&mark, b + kMark, 4);
    return mark + 1;
  }
  int GetRecordCount() override { return static_cast<int>(Rows.size()); }

 public:
  bool GetFieldData(TField* field, void* buffer) override {
    TRecordBuffer b = ActiveBuffer();
    if (!b || (State() == dsBrowse && IsEmpty())) return false;
    const uint8_t* src = b + (field->FieldNo() == 1 ? kWord : kN);
    // An empty word counts as null, while N always has a value.
    bool has = field->FieldNo() == 1 ? src[0] != 0 : true;
    if (buffer && has) std::memcpy(buffer, src, field->FieldNo() == 1 ? 21 : 4);
    return has;
  }
  void SetFieldData(TField* field, const void* buffer) override {
    TRecordBuffer b = ActiveBuffer();
    uint8_t* dst = b + (field->FieldNo() == 1 ? kWord : kN);
    // The 21 bytes include the terminator, so the caller's text buffer must be at least that long.
    size_t n = field->FieldNo() == 1 ? 21 : 4;
    if (buffer) std::memcpy(dst, buffer, n);
    else std::memset(dst, 0, n);
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
  }

 private:
  static TRow FromBuffer(TRecordBuffer b) {
    TRow row;
    // strnlen stops at 20 bytes, so a word that fills the field is read without relying on a
    // terminator.
    row.Word.assign(reinterpret_cast<const char*>(b + kWord),
                    strnlen(reinterpret_cast<const char*>(b + kWord), 20));
    std::memcpy(&row.N, b + kN, 4);
    return row;
  }
  int cursor_ = -1;
  bool open_ = false;
};
