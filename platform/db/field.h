// Field definitions (what the table holds) and fields (typed access to the
// values of the dataset's active record buffer).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/db_types.h"

class TDataSet;

// One column as the table defines it.
struct TFieldDef {
  std::string Name;
  int FieldNo = 0;  // 1-based position in the definitions
  TFieldType DataType = ftUnknown;
  int Size = 0;
  int Precision = 0;
  TFieldAttributes Attributes = 0;
  bool Required = false;
};

// The definitions of a dataset's columns. Update() asks the dataset to build
// them when they are marked out of date.
class TFieldDefs {
 public:
  explicit TFieldDefs(TDataSet* owner) : owner_(owner) {}
  int Count() const { return static_cast<int>(defs_.size()); }
  TFieldDef& operator[](int i) { return *defs_.at(static_cast<size_t>(i)); }
  const TFieldDef& operator[](int i) const { return *defs_.at(static_cast<size_t>(i)); }
  // Appends an empty definition numbered Count(); the caller fills it in.
  TFieldDef& AddFieldDef();
  void Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
  void Clear();
  // Position of the definition named name (ASCII case-insensitive), or -1.
  int IndexOf(const std::string& name) const;
  TFieldDef* Find(const std::string& name);
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
  }
  bool Updated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }
  // Builds the definitions through the dataset unless they are up to date.
  void Update();

 private:
  TDataSet* owner_;
  std::vector<std::unique_ptr<TFieldDef>> defs_;
  int updateCount_ = 0;
  bool updated_ = false;
};

// A field: one column of the dataset, read and written through the dataset's
// GetFieldData/SetFieldData on the buffer of the dataset's state (the active
// record while browsing). Text is 8-bit bytes in the table's code page.
class TField {
 public:
  TField(std::string name, TFieldType type, int size = 0, TFieldKind kind = fkData);
  virtual ~TField() = default;

  TDataSet* DataSet() const { return dataSet_; }
  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  TFieldKind FieldKind() const { return kind_; }
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }
  // Bytes of one value in a record buffer (text: Size + 1 with its zero byte).
  int DataSize() const;
  // 1-based number of a bound data field; 0 for calculated fields and unbound ones.
  int FieldNo() const { return fieldNo_; }
  // Offset of a calculated field's value in the calculated-field area.
  int Offset() const { return offset_; }
  int Index() const;
  bool IsBlob() const;

  std::string DisplayLabel() const { return displayLabel_.empty() ? name_ : displayLabel_; }
  void SetDisplayLabel(std::string label) { displayLabel_ = std::move(label); }
  // Characters to show; defaults to Size for text and a per-type width otherwise.
  int DisplayWidth() const;
  void SetDisplayWidth(int width) { displayWidth_ = width; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }

  // Reads the value into buffer (DataSize bytes; may be null). False: no value.
  bool GetData(void* buffer) const;
  // Stores a value (DataSize bytes) or clears it (null). Only in edit or insert.
  void SetData(const void* buffer);
  bool IsNull() const { return !GetData(nullptr); }
  void Clear() { SetData(nullptr); }

  std::string AsString() const;
  void SetAsString(const std::string& value);
  int32_t AsInteger() const;
  void SetAsInteger(int32_t value);
  double AsFloat() const;
  void SetAsFloat(double value);
  bool AsBoolean() const;
  // Text for display; OnGetText may replace it.
  std::string DisplayText() const;

  // Runs OnValidate on a value about to be stored.
  void Validate(const void* buffer);

  std::function<void(TField&)> OnValidate;
  std::function<void(TField&)> OnChange;
  std::function<void(const TField&, std::string& text)> OnGetText;

 private:
  friend class TDataSet;
  std::vector<uint8_t> ReadValue(bool* hasValue) const;
  void CheckCanWrite() const;

  TDataSet* dataSet_ = nullptr;
  std::string name_;
  TFieldType type_;
  int size_;
  TFieldKind kind_;
  int fieldNo_ = 0;
  int offset_ = 0;
  std::string displayLabel_;
  int displayWidth_ = 0;
  bool readOnly_ = false;
  bool visible_ = true;
  bool required_ = false;
};

// Holds a list of field definitions in update (BeginUpdate now, EndUpdate at
// the end of the scope, also when an exception leaves it).
class TFieldDefsUpdate {
 public:
  explicit TFieldDefsUpdate(TFieldDefs& defs) : defs_(defs) { defs_.BeginUpdate(); }
  ~TFieldDefsUpdate() { defs_.EndUpdate(); }
  TFieldDefsUpdate(const TFieldDefsUpdate&) = delete;
  TFieldDefsUpdate& operator=(const TFieldDefsUpdate&) = delete;

 private:
  TFieldDefs& defs_;
};
