/*
 * Keeps the list of column definitions and converts field values between their stored bytes and
 * text, integers, floats and logicals. Reads go through ReadValue and GetData to the dataset,
 * which supplies the bytes, and the As methods then interpret them by field type. Writes build the
 * bytes for the type and end in SetData, which checks the state, stores them and fires OnChange.
 * DataSize ties both directions together, since it sets the size of the buffers. A field must
 * belong to a dataset before its value can be read or written.
 */
#include "platform/db/field.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/calendar.h"
#include "platform/db/dataset.h"

// ---- TFieldDefs --------------------------------------------------------------

TFieldDef& TFieldDefs::AddFieldDef() {
  defs_.push_back(std::make_unique<TFieldDef>());
  // Count() already includes the new entry, which makes the number 1-based.
  defs_.back()->FieldNo = Count();
  return *defs_.back();
}

// Both checks come before the append, so a rejected name leaves the list unchanged. The duplicate
// test ignores ASCII case, as IndexOf does.
void TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
  if (name.empty()) DatabaseError("Field name missing");
  if (IndexOf(name) >= 0) DatabaseError("Duplicate field name '" + name + "'");
  TFieldDef& def = AddFieldDef();
  def.Name = name;
  def.DataType = type;
  def.Size = size;
  def.Required = required;
  if (required) def.Attributes |= faRequired;
}

void TFieldDefs::Clear() { defs_.clear(); }

int TFieldDefs::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (strcasecmp(defs_[i]->Name.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

TFieldDef* TFieldDefs::Find(const std::string& name) {
  int i = IndexOf(name);
  return i < 0 ? nullptr : defs_[static_cast<size_t>(i)].get();
}

void TFieldDefs::Update() {
  if (updated_ || !owner_) return;
  owner_->InitFieldDefs();
  // Set only after the dataset has finished, so if it throws, the next call builds the definitions
  // again.
  updated_ = true;
}

// ---- TField ----------------------------------------------------------------

namespace {

bool IsTextType(TFieldType t) { return t == ftString || t == ftFixedChar; }

std::string FormatDouble(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// Copies the bytes because the vector's contents are not typed as T. Too few bytes give zero
// instead of a read past the end.
template <typename T>
T Load(const std::vector<uint8_t>& bytes) {
  T v{};
  if (bytes.size() >= sizeof(T)) std::memcpy(&v, bytes.data(), sizeof(T));
  return v;
}

}  // namespace

TField::TField(std::string name, TFieldType type, int size, TFieldKind kind)
    : name_(std::move(name)), type_(type), size_(size), kind_(kind) {}

// These sizes must match what the dataset copies for a field. Text has room for a closing zero:
// size 20 takes 21 bytes as ftString and 42 as ftWideString. Blob types without a case of their
// own give 0.
int TField::DataSize() const {
  switch (type_) {
    case ftString:
    case ftFixedChar:
      return size_ + 1;
    case ftWideString:
      return (size_ + 1) * 2;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
      return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
      return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint:
      return 8;
    case ftBCD:
    case ftFMTBcd:
      return 34;
    case ftTimeStamp:
      return 16;
    case ftGuid:
      return 39;
    case ftBytes:
      return size_;
    case ftVarBytes:
      return size_ + 2;
    default:
      return IsBlob() ? 0 : size_;
  }
}

bool TField::IsBlob() const {
  // The range test depends on the order of the enumerators between ftBlob and ftTypedBinary; a
  // type inserted there would count as a blob.
  return (type_ >= ftBlob && type_ <= ftTypedBinary) || type_ == ftOraBlob || type_ == ftOraClob;
}

int TField::Index() const {
  if (!dataSet_) return -1;
  for (int i = 0; i < dataSet_->FieldCount(); ++i)
    if (dataSet_->Fields(i) == this) return i;
  return -1;
}

int TField::DisplayWidth() const {
  // A width of 0 or less means not set, and the default for the type applies.
  if (displayWidth_ > 0) return displayWidth_;
  switch (type_) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      return size_;
    case ftSmallint:
    case ftWord:
      return 6;
    case ftInteger:
    case ftAutoInc:
      return 11;
    case ftBoolean:
      return 5;
    case ftDate:
    case ftTime:
      return 10;
    case ftDateTime:
      return 19;
    default:
      return 10;
  }
}

bool TField::GetData(void* buffer) const {
  if (!dataSet_) DatabaseError("Field '" + name_ + "' has no dataset");
  return dataSet_->GetFieldData(const_cast<TField*>(this), buffer);
}

void TField::CheckCanWrite() const {
  if (!dataSet_) DatabaseError("Field '" + name_ + "' has no dataset");
  if (readOnly_) DatabaseError("Field '" + name_ + "' cannot be modified", dataSet_->Name);
  TDataSetState s = dataSet_->State();
  // Only data fields are tied to the editing states; calculated and other kinds can be written in
  // any state unless they are read-only.
  if (kind_ == fkData && s != dsEdit && s != dsInsert && s != dsSetKey && s != dsFilter &&
      s != dsNewValue && s != dsInternalCalc)
    DatabaseError("Dataset not in edit or insert mode", dataSet_->Name);
}

// A null buffer clears the value. OnChange fires after the store, so its handler reads the new
// value, and it does not fire if the check or the store throws.
void TField::SetData(const void* buffer) {
  CheckCanWrite();
  dataSet_->SetFieldData(this, buffer);
  if (OnChange) OnChange(*this);
}

void TField::Validate(const void* /*buffer*/) {
  if (OnValidate) OnValidate(*this);
}

std::vector<uint8_t> TField::ReadValue(bool* hasValue) const {
  // The extra byte keeps the buffer from being empty when DataSize is 0; a null pointer would turn
  // the read into a mere test for a value, as in IsNull.
  std::vector<uint8_t> bytes(static_cast<size_t>(DataSize()) + 1, 0);
  *hasValue = GetData(bytes.data());
  return bytes;
}

// A field without a value gives empty text, which for text fields looks the same as a stored empty
// string; IsNull tells them apart.
std::string TField::AsString() const {
  bool has = false;
  std::vector<uint8_t> v = ReadValue(&has);
  if (!has) return {};
  switch (type_) {
    case ftString:
    case ftFixedChar: {
      size_t n = std::min(static_cast<size_t>(size_), v.size());
      const char* p = reinterpret_cast<const char*>(v.data());
      // The length stops at the first zero byte or at size_, so text that fills the whole field
      // needs no terminator.
      return std::string(p, strnlen(p, n));
    }
    case ftSmallint:
      return std::to_string(Load<int16_t>(v));
    case ftWord:
      return std::to_string(Load<uint16_t>(v));
    case ftInteger:
    case ftAutoInc:
      return std::to_string(Load<int32_t>(v));
    case ftLargeint:
      return std::to_string(Load<int64_t>(v));
    case ftBoolean:
      // Any non-zero value is true, which includes the -1 that SetAsString stores.
      return Load<int16_t>(v) != 0 ? "True" : "False";
    case ftFloat:
    case ftCurrency:
      return FormatDouble(Load<double>(v));
    case ftDate: {
      int y, m, d;
      CivilOfDay(Load<int32_t>(v), &y, &m, &d);
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
      return text;
    }
    // Types without a readable form here come out as two hex digits per byte, high half first, so
    // byte 58 gives "3a".
    default: {
      static const char digits[] = "0123456789abcdef";
      std::string hex;
      for (int i = 0; i < DataSize(); ++i) {
        hex += digits[v[static_cast<size_t>(i)] >> 4];
        hex += digits[v[static_cast<size_t>(i)] & 15];
      }
      return hex;
    }
  }
}

void TField::SetAsString(const std::string& value) {
  // Text fields store an empty string as a value, while for the other types empty text clears the
  // field.
  if (IsTextType(type_)) {
    std::vector<uint8_t> bytes(static_cast<size_t>(DataSize()), 0);
    // Longer text is cut to size_ bytes, which leaves the final zero byte in place: with size 5,
    // "abcdefg" is stored as "abcde".
    std::memcpy(bytes.data(), value.data(), std::min(value.size(), static_cast<size_t>(size_)));
    SetData(bytes.data());
    return;
  }
  if (value.empty()) {
    Clear();
    return;
  }
  switch (type_) {
    case ftFloat:
    case ftCurrency:
      try {
        SetAsFloat(std::stod(value));
      } catch (const std::exception&) {
        DatabaseError("'" + value + "' is not a valid floating point value for field '" + name_ +
                      "'");
      }
      return;
    case ftBoolean: {
      // Only "true" in any case and "1" count as true; all other non-empty text stores false.
      bool t = strcasecmp(value.c_str(), "true") == 0 || value == "1";
      int16_t v = t ? -1 : 0;
      SetData(&v);
      return;
    }
    default:
      try {
        size_t used = 0;
        long long v = std::stoll(value, &used);
        // stoll stops at the first character it cannot use, so "12x" would pass as 12; comparing
        // the used length (2) with the text length (3) rejects it.
        if (used != value.size()) throw std::invalid_argument(value);
        SetAsInteger(static_cast<int32_t>(v));
      } catch (const std::exception&) {
        DatabaseError("'" + value + "' is not a valid integer value for field '" + name_ + "'");
      }
  }
}

// No value reads as 0.
int32_t TField::AsInteger() const {
  bool has = false;
  std::vector<uint8_t> v = ReadValue(&has);
  if (!has) return 0;
  switch (type_) {
    case ftSmallint:
    case ftBoolean:
      return Load<int16_t>(v);
    case ftWord:
      return Load<uint16_t>(v);
    case ftInteger:
    case ftAutoInc:
    case ftDate:
      return Load<int32_t>(v);
    case ftFloat:
    case ftCurrency:
      // Rounds to the nearest whole number with halves away from zero: 2.5 gives 3 and -2.5 gives
      // -3.
      return static_cast<int32_t>(std::lround(Load<double>(v)));
    default: {
      std::string s = AsString();
      // Takes the leading digits of the text, so "12x" gives 12 and text without a leading number
      // gives 0.
      return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10));
    }
  }
}

void TField::SetAsInteger(int32_t value) {
  // At least 8 bytes, so that every copy below fits even where the field's own size is smaller.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max(DataSize(), 8)), 0);
  switch (type_) {
    case ftSmallint:
    case ftWord:
    case ftBoolean: {
      int16_t v = static_cast<int16_t>(value);
      std::memcpy(bytes.data(), &v, 2);
      break;
    }
    case ftFloat:
    case ftCurrency: {
      double v = value;
      std::memcpy(bytes.data(), &v, 8);
      break;
    }
    case ftString:
    case ftFixedChar:
      SetAsString(std::to_string(value));
      // SetAsString has already stored the value, so leaving here avoids a second store and a
      // second OnChange.
      return;
    default:
      std::memcpy(bytes.data(), &value, 4);
  }
  SetData(bytes.data());
}

// Float fields are read directly to keep their fraction, text is parsed, and the remaining types
// go through AsInteger.
double TField::AsFloat() const {
  if (type_ == ftFloat || type_ == ftCurrency) {
    bool has = false;
    std::vector<uint8_t> v = ReadValue(&has);
    return has ? Load<double>(v) : 0.0;
  }
  if (IsTextType(type_)) return std::strtod(AsString().c_str(), nullptr);
  return AsInteger();
}

void TField::SetAsFloat(double value) {
  if (type_ == ftFloat || type_ == ftCurrency) {
    SetData(&value);
    return;
  }
  if (IsTextType(type_)) {
    SetAsString(FormatDouble(value));
    return;
  }
  // Types that are neither float nor text receive the rounded value, so 2.6 is stored as 3.
  SetAsInteger(static_cast<int32_t>(std::lround(value)));
}

bool TField::AsBoolean() const { return AsInteger() != 0; }

// OnGetText receives the plain text and may change it for display; the stored value is not
// touched.
std::string TField::DisplayText() const {
  std::string text = AsString();
  if (OnGetText) OnGetText(*this, text);
  return text;
}
