// TALPTable: opening and closing, field definitions, record fetching,
// field values and bookmarks over the engine.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "dataset/alp_table.h"


namespace {

constexpr int kBookmarkSize = 4;

int32_t LoadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void StoreI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// Size and precision of a definition by data type; the descriptor's widths.
void SizeOfDef(const TFieldDesc& d, int* size, int* precision) {
  *size = 0;
  *precision = 0;
  switch (d.Kind) {
    case ftString:
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftADT:
    case ftArray:
    case ftReference:
      *size = d.Width;
      break;
    case ftBCD:
      *size = d.Precision;
      *precision = d.Decimals;
      break;
    default:
      break;
  }
}

// The number as its text says: an integer's digits, or a double shortest
// round-trip (a whole one in plain digits).
std::string NumberText(const TNumberValue& n) {
  if (n.Form == nfInteger) return std::to_string(n.Integer);
  char text[400];
  const bool whole = std::fabs(n.Real) < 1e21 && n.Real == std::trunc(n.Real);
  auto [end, ec] = whole ? std::to_chars(text, text + sizeof text, n.Real, std::chars_format::fixed)
                         : std::to_chars(text, text + sizeof text, n.Real);
  return std::string(text, end);
}

}  // namespace

TALPTable::~TALPTable() {
  // Destroying an open dataset closes it, which closes the table file.
  BeginDestroy();
  try {
    if (Active()) Close();
  } catch (...) {
  }
  if (FHandle) CloseEngineTable();
}

// ---- Properties -------------------------------------------------------------

void TALPTable::SetDatabaseName(const std::string& value) {
  CheckInactive();
  FDatabaseName = value;
}

void TALPTable::SetTableName(const std::string& value) {
  CheckInactive();
  FTableName = value;
  DataEvent(dePropertyChange, 0);
}

void TALPTable::SetExclusive(bool value) {
  CheckInactive();
  FExclusive = value;
}

// ---- Open and close -----------------------------------------------------------

void TALPTable::BuildFullPath() {
  if (IsPathLike(FDatabaseName)) FFullPath = AppendPathSeparator(FDatabaseName) + FTableName;
}

// The side index is named after TableName and looked for from the current folder.
// When that folder is the one the table was opened from, the index is named
// beside the file the table resolved to at open (TTableHandle::Path), so that
// it is of the table's own build even while a new build is put in place.
std::string TALPTable::IndexPath() const {
  namespace fs = std::filesystem;
  const std::string named = IndexFileName(FTableName);
  if (!FHandle || FHandle->Path.empty()) return named;
  auto folderOf = [](const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
  };
  std::error_code ec;
  if (!fs::equivalent(folderOf(named), folderOf(FFullPath), ec)) return named;
  return IndexFileName(FHandle->Path);
}

void TALPTable::OpenEngineTable() {
  FHandle.reset();
  BuildFullPath();
  std::string detail;
  TResult r = TblOpen(FFullPath, FReadOnly, FExclusive, FHandle, &detail);
  if (r != tblOk) {
    FHandle.reset();
    // The cause of a refused open is told (not a regular file, held by another program...).
    if (r == tblCannotOpen && !detail.empty() && detail != "no such file")
      throw ZARERazidovaz(std::string(TblResultMessage(r)) + ": " + detail);
    RaiseOnEngineError(r);
  }
  if (FWatchChanges) TblWatchChanges(FHandle.get());
}

// A damaged block chain met by a walk is raised with its check and block, so
// that it is never shown as a shorter list; other failures as their result's message.
void TALPTable::RaiseOnWalkError(TResult code) const {
  if (code == tblInvalidFile && FHandle && !FHandle->ChainDamage.empty())
    throw ZARERazidovaz(std::string(TblResultMessage(code)) + ": " + FHandle->ChainDamage);
  RaiseOnEngineError(code);
}

void TALPTable::CloseEngineTable() {
  (void)TblClose(FHandle);  // fails only without a handle; the caller has one
  FHandle.reset();
}

void TALPTable::OpenCursor(bool infoQuery) {
  if (!FHandle) OpenEngineTable();
  TDataSet::OpenCursor(infoQuery);
}

void TALPTable::CloseCursor() {
  CloseFoldedTable();
  TDataSet::CloseCursor();
  if (FHandle) CloseEngineTable();
}

void TALPTable::InternalOpen() {
  FRecordDataSize = FHandle->DataSize;
  SetBookmarkSize(kBookmarkSize);
  FieldDefs().SetUpdated(false);
  FieldDefs().Update();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  ComputeBufferLayout();
  // A cut headword shows whole wherever the first column's text is shown.
  if (FieldCount() > 0 && Fields(0)->DataType() == ftString && !Fields(0)->OnGetText)
    Fields(0)->OnGetText = [this](const TField&, std::string& text) {
      text = WholeHeadwordOf(GetStateBuffer(), text);
    };
  (void)TblFirst(FHandle.get());  // fails only without an open handle; OpenCursor made one
}

void TALPTable::ComputeBufferLayout() {
  // Computed wide and checked, so a layout can never wrap around 16 bits.
  int64_t blob = int64_t{FRecordDataSize} + CalcFieldsSize();
  int64_t info = blob + 4 * int64_t{BlobFieldCount()};
  int64_t bookmark = info + 6;
  int64_t size = bookmark + BookmarkSize();
  if (size > UINT16_MAX) DatabaseError("Record buffer too large", Name);
  FBlobAreaOffset = static_cast<uint16_t>(blob);
  FRecordInfoOffset = static_cast<uint16_t>(info);
  FBookmarkOffset = static_cast<uint16_t>(bookmark);
  FRecordBufferSize = static_cast<uint16_t>(size);
  FScanImage.assign(FRecordDataSize, 0);
}

void TALPTable::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
}

void TALPTable::InternalHandleException() { ApplicationHandleException(std::current_exception()); }

// ---- Field definitions --------------------------------------------------------

void TALPTable::InitFieldDefs() {
  BuildFullPath();
  THandlePtr second;  // closed when it goes, also when an exception passes
  // While the table is open, the file it resolved to: the field definitions of its build.
  const std::string& path = FHandle && !FHandle->Path.empty() ? FHandle->Path : FFullPath;
  if (TblOpen(path, true, false, second) != tblOk) return;
  TFieldDefsUpdate update(FieldDefs());
  FieldDefs().Clear();
  for (uint16_t i = 0; i < second->FieldCount && i < second->Fields.size(); ++i)
    AddFieldDefFromDesc(second->Fields[i]);
}

void TALPTable::InternalInitFieldDefs() {
  FieldDefs().Clear();
  for (uint16_t i = 0; i < FHandle->FieldCount && i < FHandle->Fields.size(); ++i)
    AddFieldDefFromDesc(FHandle->Fields[i]);
}

void TALPTable::AddFieldDefFromDesc(const TFieldDesc& desc) {
  const std::string base(desc.Name, strnlen(desc.Name, kMaxFieldName));
  std::string name = base;
  for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%d", n);
    name = base + suffix;
  }
  TFieldDef& def = FieldDefs().AddFieldDef();
  def.Name = name;
  def.DataType = static_cast<TFieldType>(desc.Kind);
  SizeOfDef(desc, &def.Size, &def.Precision);
  if (desc.Kind == ftAutoInc) def.Attributes |= faReadonly;
}

const TFieldDesc* TALPTable::DescOf(const TField* field) const {
  int no = field->FieldNo();
  if (!FHandle || no < 1 || no > FHandle->FieldCount ||
      static_cast<size_t>(no) > FHandle->Fields.size())
    return nullptr;
  return &FHandle->Fields[static_cast<size_t>(no - 1)];
}

// ---- Record buffers ---------------------------------------------------------------

std::unique_ptr<uint8_t[]> TALPTable::AllocRecordBuffer() {
  return std::unique_ptr<uint8_t[]>(new uint8_t[FRecordBufferSize]());
}

void TALPTable::GetBookmarkData(TRecordBuffer buffer, void* data) {
  std::memcpy(data, buffer + FBookmarkOffset, kBookmarkSize);
}

void TALPTable::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  std::memcpy(buffer + FBookmarkOffset, data, kBookmarkSize);
}

TBookmarkFlag TALPTable::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer[FRecordInfoOffset + 5]);
}

void TALPTable::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  buffer[FRecordInfoOffset + 5] = value;
}

void TALPTable::InitRecord(TRecordBuffer buffer) {
  TDataSet::InitRecord(buffer);
  StoreI32(buffer + FRecordInfoOffset, -1);
  buffer[FRecordInfoOffset + 4] = usInserted;
  buffer[FRecordInfoOffset + 5] = bfInserted;
}

// TblBlankRecord fails only without a handle; the framework calls this only while open.
void TALPTable::InternalInitRecord(TRecordBuffer buffer) {
  (void)TblBlankRecord(FHandle.get(), buffer);
}

TGetResult TALPTable::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  TResult r;
  switch (mode) {
    case gmCurrent:
      r = TblCurrent(FHandle.get(), buffer, &FRecordInfo);
      break;
    case gmNext:
      r = TblNext(FHandle.get(), buffer, &FRecordInfo);
      break;
    default:
      r = TblPrior(FHandle.get(), buffer, &FRecordInfo);
      break;
  }
  if (r == tblOk) {
    StoreI32(buffer + FRecordInfoOffset, FRecordInfo.RecNo);
    buffer[FRecordInfoOffset + 4] = usUnmodified;
    buffer[FRecordInfoOffset + 5] = bfCurrent;
    int32_t position = 0;
    RaiseOnEngineError(TblGetPosition(FHandle.get(), &position));
    StoreI32(buffer + FBookmarkOffset, position);
    return grOK;
  }
  if (r == tblAtBegin) return grBOF;
  if (r == tblAtEnd) return grEOF;
  if (doCheck || r == tblInvalidFile) RaiseOnWalkError(r);
  return grError;
}

// ---- Cursor moves -------------------------------------------------------------------

// TblFirst and TblLast only reset the cursor; they fail only without an open
// handle, and the framework moves only an open dataset.
void TALPTable::InternalFirst() { (void)TblFirst(FHandle.get()); }
void TALPTable::InternalLast() { (void)TblLast(FHandle.get()); }

void TALPTable::InternalGotoBookmark(const void* bookmark) {
  int32_t position;
  std::memcpy(&position, bookmark, 4);
  RaiseOnWalkError(TblGotoPosition(FHandle.get(), position));
  // The engine keeps the number of its last step; the record now current gets its own.
  TblUpdateRecordNumber(FHandle.get());
}

void TALPTable::InternalSetToRecord(TRecordBuffer buffer) {
  InternalGotoBookmark(buffer + FBookmarkOffset);
}

int TALPTable::GetRecordCount() {
  CheckActive();
  int32_t count = 0;
  return TblRecordCount(FHandle.get(), &count) == tblOk ? count : -1;
}

int TALPTable::GetRecNo() {
  CheckActive();
  TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  return buffer ? LoadI32(buffer + FRecordInfoOffset) : -1;
}

void TALPTable::DoSetRecNo(int value) {
  TControlsDisabled disabled(*this);
  if (!SeekRecNo(value)) WalkToRecNo(value);
}

// The walk: record by record from the current record, or from the first when
// the target lies nearer to the start.
void TALPTable::WalkToRecNo(int value) {
  int cur = GetRecNo();
  if (value > cur) {
    while (!Eof() && GetRecNo() < value) Next();
  } else if (value < cur && value < cur - value) {
    First();
    while (!Eof() && GetRecNo() < value) Next();
    Next();
    Prior();
  } else if (value < cur) {
    while (!Bof() && GetRecNo() > value) Prior();
  }
}

// Ends where the walk ends, with the same records in the buffer window, but
// steps only through the records the window holds already; past them the
// engine finds the target from the numbering and the window is fetched around
// it. False when the numbering does not allow that (the walk must run).
bool TALPTable::SeekRecNo(int value) {
  const int cur = GetRecNo();
  if (value == cur) return true;
  if (cur < 0 || State() != dsBrowse || !TblRecNoAscends(FHandle.get())) return false;
  if (value > cur) {
    for (int rows = BufferedRecordCount() - 1 - ActiveRecord(); rows > 0; --rows) {
      if (Eof() || GetRecNo() >= value) return true;
      Next();
    }
    return Eof() || GetRecNo() >= value || LandOnRecNo(value, +1);
  }
  if (value < cur - value) {
    First();
    for (int rows = BufferedRecordCount() - 1; rows > 0 && !Eof() && GetRecNo() < value; --rows)
      Next();
    if ((Eof() || GetRecNo() < value) && !LandOnRecNo(value, +1))
      while (!Eof() && GetRecNo() < value) Next();
    Next();
    Prior();
    return true;
  }
  for (int rows = ActiveRecord(); rows > 0; --rows) {
    if (Bof() || GetRecNo() <= value) return true;
    Prior();
  }
  return Bof() || GetRecNo() <= value || LandOnRecNo(value, -1);
}

// Makes the engine's record for value the active one, in the row where the
// walk would leave it: the last row going forward, the first going back. A
// target beyond the data ends on the last (first) record with Eof (Bof) set,
// as the walk's last step leaves it.
bool TALPTable::LandOnRecNo(int value, int direction) {
  TTableHandle* h = FHandle.get();
  CursorPosChanged();
  const TResult r = TblSeekRecNo(h, value, direction);
  if (r != tblOk && r != tblAtEnd && r != tblAtBegin) return false;
  SetActiveRecord(direction > 0 ? std::max(BufferCount() - 1, 0) : 0);
  Resync(0);
  if (r == tblAtEnd) Next();
  if (r == tblAtBegin) Prior();
  return true;
}

// ---- Writing ------------------------------------------------------------------------

// Every write is one change of the table, whole or not at all (TblChangeWhole).
void TALPTable::InternalAddRecord(TRecordBuffer buffer, bool append) {
  TTableHandle* h = FHandle.get();
  RaiseOnEngineError(TblChangeWhole(
      h, [&] { return append ? TblAppendRecord(h, buffer) : TblInsertRecord(h, buffer); }));
}

void TALPTable::InternalDelete() {
  TTableHandle* h = FHandle.get();
  RaiseOnEngineError(TblChangeWhole(h, [&] { return TblDeleteRecord(h); }));
}

// The engine keeps assigned values in its buffered copy of the record it
// stands on, also while a new record is filled in; a cancelled edit or insert
// reads that record again from the file so they do not show.
void TALPTable::InternalCancel() {
  if (State() != dsEdit && State() != dsInsert) return;
  TTableHandle* h = FHandle.get();
  // No record buffered (an appended record stands after the last): none to read again.
  if (h->Buffer->IsEmpty()) return;
  int32_t position = 0;
  // Neither fails on the open handle; a failed return to the position leaves
  // the record unread, as when none is buffered.
  (void)TblGetPosition(h, &position);
  (void)TblFirst(h);  // empties the block buffer
  if (TblGotoPosition(h, position) == tblOk) TblUpdateRecordNumber(h);
}

void TALPTable::InternalPost() {
  TRecordBuffer buffer = ActiveBuffer();
  TTableHandle* h = FHandle.get();
  const bool edit = State() == dsEdit;
  RaiseOnEngineError(TblChangeWhole(
      h, [&] { return edit ? TblWriteRecord(h, buffer) : TblInsertRecord(h, buffer); }));
}

// ---- Field values ---------------------------------------------------------------------

TRecordBuffer TALPTable::GetStateBuffer() {
  switch (State()) {
    case dsBrowse:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
      return ActiveBuffer();
    case dsCalcFields:
      return CalcBuffer();
    default:
      return nullptr;
  }
}

void TALPTable::ReadEngineField(TField* field, TRecordBuffer record, uint8_t* value,
                                uint8_t* blank) {
  const auto fieldNo = static_cast<uint16_t>(field->FieldNo());
  const TResult r = TblGetField(FHandle.get(), fieldNo, record, value, blank);
  if (r != tblValueOutOfRange) return RaiseOnEngineError(r);
  TNumberValue number;
  RaiseOnEngineError(TblGetNumber(FHandle.get(), fieldNo, record, &number, blank));
  const TFieldDesc* desc = DescOf(field);
  const bool small = desc && desc->Kind == ftSmallint;
  const bool whole = number.Form == nfInteger || number.Real == std::trunc(number.Real);
  DatabaseError("Field '" + field->FieldName() + "' of record " +
                    std::to_string(LoadI32(record + FRecordInfoOffset)) + " holds " +
                    NumberText(number) + ", which " +
                    (whole ? std::string("is outside the range of a ") +
                                 (small ? "16-bit integer field (-32768 to 32767)"
                                        : "32-bit integer field (-2147483648 to 2147483647)")
                           : std::string("is not the whole number an integer field holds")),
                Name);
}

bool TALPTable::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer record = GetStateBuffer();
  if (!record) return false;
  if (field->FieldNo() < 1) {
    const uint8_t* at = record + FRecordDataSize + field->Offset();
    if (at[0] == 0) return false;
    if (buffer) std::memcpy(buffer, at + 1, static_cast<size_t>(field->DataSize()));
    return true;
  }
  const TFieldDesc* desc = DescOf(field);
  if (!desc) RaiseOnEngineError(tblInvalidFieldDesc);
  uint8_t blank = 0;
  if (!buffer) {
    ReadEngineField(field, record, nullptr, &blank);
    return blank == 0;
  }
  // The engine writes its value size (+1 for text); the caller's buffer holds
  // the field's DataSize. A buffer with room for the engine's value takes it
  // directly, the rest of it zero; otherwise the value goes through room for both.
  const size_t engineBytes = size_t{desc->ValueSize} + (desc->Kind == ftString ? 1 : 0);
  const size_t dataSize = static_cast<size_t>(field->DataSize());
  if (dataSize >= engineBytes) {
    auto* out = static_cast<uint8_t*>(buffer);
    ReadEngineField(field, record, out, &blank);
    if (blank) return false;
    std::memset(out + engineBytes, 0, dataSize - engineBytes);
    return true;
  }
  size_t need =
      std::max<size_t>(size_t{desc->ValueSize} + 1, static_cast<size_t>(field->DataSize()));
  std::array<uint8_t, 512> small{};
  std::vector<uint8_t> large;
  uint8_t* value = small.data();
  if (need > small.size()) {
    large.assign(need, 0);
    value = large.data();
  }
  ReadEngineField(field, record, value, &blank);
  if (blank) return false;
  std::memcpy(buffer, value, static_cast<size_t>(field->DataSize()));
  return true;
}

void TALPTable::SetFieldData(TField* field, const void* buffer) {
  TRecordBuffer record = GetStateBuffer();
  if (!record) DatabaseError("Dataset not in edit or insert mode", Name);
  if (field->FieldNo() < 1) {
    uint8_t* at = record + FRecordDataSize + field->Offset();
    at[0] = buffer ? 1 : 0;
    if (buffer) std::memcpy(at + 1, buffer, static_cast<size_t>(field->DataSize()));
  } else {
    const TFieldDesc* desc = DescOf(field);
    if (!desc) RaiseOnEngineError(tblInvalidFieldDesc);
    field->Validate(buffer);
    if (field->FieldKind() != fkInternalCalc) {
      // The engine reads its value size (+1 for text); an absent value goes to
      // the engine absent, which clears the field with the family's blank byte.
      std::vector<uint8_t> value;
      if (buffer) {
        value.assign(
            std::max<size_t>(size_t{desc->ValueSize} + 1, static_cast<size_t>(field->DataSize())),
            0);
        std::memcpy(value.data(), buffer, static_cast<size_t>(field->DataSize()));
      }
      // A new record is the dataset's own image; an edited one is also the engine's current record.
      const auto set = State() == dsInsert ? &TblSetImageField : &TblSetField;
      const TResult r = set(FHandle.get(), static_cast<uint16_t>(field->FieldNo()), record,
                            buffer ? value.data() : nullptr);
      if (r == tblValueOutOfRange)
        DatabaseError("Field '" + field->FieldName() + "' holds " +
                          std::to_string(desc->FileWidth) +
                          " characters; the number does not fit in them",
                      Name);
      RaiseOnEngineError(r);
    }
  }
  if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}
