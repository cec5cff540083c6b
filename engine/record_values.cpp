// A record's values at once: each field's way of reading chosen once per table,
// then every record decoded in one pass over its fields; a block's live
// records decoded where they lie in the block held.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/dbase_text.h"
#include "engine/family.h"
#include "engine/tbl.h"

namespace {

// How a field is read. The plain dBASE forms are read by their one-pass
// readers; a value not of the plain form, and every other field, by TblGetField.
enum TValueReader : uint8_t {
  vrGeneral,
  vrText,
  vrSmallint,
  vrInteger,
  vrFloat,
  vrDate,
  vrLogical,
};

// The one-pass reader of a dBASE field, under the conditions those readers
// need of the field's value size; vrGeneral when there is none.
TValueReader DBaseReader(const TTableHandle* h, const TFieldDesc& d) {
  const size_t w = d.FileWidth;
  const bool textDates = h->Format <= fmtDBase7;
  switch (d.Kind) {
    case ftString:
      return d.ValueSize == w ? vrText : vrGeneral;
    case ftSmallint:
      return w >= d.ValueSize ? vrSmallint : vrGeneral;
    case ftInteger:
      return w >= d.ValueSize ? vrInteger : vrGeneral;
    case ftFloat:
      return textDates && d.ValueSize == sizeof(double) ? vrFloat : vrGeneral;
    case ftDate:
      return textDates && d.ValueSize == sizeof(int32_t) ? vrDate : vrGeneral;
    case ftBoolean:
      return w > 0 && d.ValueSize == sizeof(int16_t) ? vrLogical : vrGeneral;
    default:
      return vrGeneral;
  }
}

// Room for a field's value: its ValueSize and a zero byte, kept 8-aligned.
size_t ValueRoom(const TFieldDesc& d) { return (size_t{d.ValueSize} + 1 + 7) & ~size_t{7}; }

// Lays a record's values out for h's fields in values (TRecordValues or
// TBlockValues); false when a field does not lie inside the record image.
// Answers the bytes of one record's values in *rowSize.
template <typename TValues>
bool LayOut(const TTableHandle* h, TValues* v, size_t* rowSize) {
  const size_t n = h->Fields.size();
  v->Offsets.assign(n, 0);
  v->Readers.assign(n, vrGeneral);
  v->LaidOutFor = nullptr;
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    const TFieldDesc& d = h->Fields[i];
    if (size_t{d.Offset} + d.FileWidth > h->DataSize) return false;
    v->Offsets[i] = static_cast<uint32_t>(at);
    at += ValueRoom(d);
    if (IsDBaseFamily(h->Format)) v->Readers[i] = DBaseReader(h, d);
  }
  *rowSize = at;
  v->LaidOutFor = h;
  return true;
}

bool LayOut(const TTableHandle* h, TRecordValues* v) {
  size_t rowSize = 0;
  v->Blanks.assign(h->Fields.size(), 0);
  // The image's slack lets its last field be read a word at a time.
  v->Image.assign(size_t{h->DataSize} + kBufferSlack, 0);
  if (!LayOut(h, v, &rowSize)) return false;
  v->Values.assign(rowSize, 0);
  return true;
}

bool LaidOut(const TTableHandle* h, const TRecordValues* v) {
  return v->LaidOutFor == h && v->Offsets.size() == h->Fields.size();
}

bool LayOut(const TTableHandle* h, TBlockValues* v) {
  v->Count = 0;
  v->Values.clear();
  v->Blanks.clear();
  v->Images.clear();
  v->RecNos.clear();
  v->Image.assign(size_t{h->DataSize} + kBufferSlack, 0);
  return LayOut(h, v, &v->RowSize);
}

bool LaidOut(const TTableHandle* h, const TBlockValues* v) {
  return v->LaidOutFor == h && v->Offsets.size() == h->Fields.size();
}

template <typename T>
void PutValue(uint8_t* value, T v) {
  std::memcpy(value, &v, sizeof v);
}

// One field by its one-pass reader; dtOther when it is to be read by TblGetField.
// stored[0, reach) may be read, reach >= the field's width.
TDBaseTextRead ReadPlain(TValueReader reader, const TFieldDesc& d, const uint8_t* stored,
                         size_t reach, uint8_t* value) {
  const size_t w = d.FileWidth;
  TDBaseTextRead r = dtOther;
  switch (reader) {
    case vrText:
      return ReadDBaseText(stored, w, OemToAnsiTable, value, reach);
    case vrSmallint:
    case vrInteger: {
      int32_t v = 0;
      r = ReadDBaseInteger(stored, w, &v, reach);
      if (r == dtValue && reader == vrSmallint) PutValue(value, static_cast<int16_t>(v));
      else if (r == dtValue) PutValue(value, v);
      return r;
    }
    case vrFloat: {
      double v = 0;
      r = ReadDBaseFloat(stored, w, &v, reach);
      if (r == dtValue) PutValue(value, v);
      return r;
    }
    case vrDate: {
      int32_t v = 0;
      r = ReadDBaseDate(stored, w, &v);
      if (r == dtValue) PutValue(value, v);
      return r;
    }
    case vrLogical: {
      const TDBaseLogical v = DBaseLogical(stored[0]);
      if (v == dlNotSet) return dtBlank;
      PutValue(value, static_cast<int16_t>(v == dlTrue ? -1 : 0));
      return dtValue;
    }
    case vrGeneral:
      break;
  }
  return dtOther;
}

// Every field of image into base (laid out by offsets) and blanks. image[0,
// DataSize + slack) may be read.
TResult DecodeRecord(TTableHandle* h, const uint8_t* readers, const uint32_t* offsets,
                     const uint8_t* image, size_t slack, uint8_t* base, uint8_t* blanks) {
  const size_t n = h->Fields.size();
  const TFieldDesc* fields = h->Fields.data();
  const size_t imageEnd = size_t{h->DataSize} + slack;
  for (size_t i = 0; i < n; ++i) {
    const TFieldDesc& d = fields[i];
    uint8_t* value = base + offsets[i];
    // Laid out: the field lies inside the image, d.Offset + FileWidth <= DataSize.
    const TDBaseTextRead r = ReadPlain(static_cast<TValueReader>(readers[i]), d,
                                       image + d.Offset, imageEnd - d.Offset, value);
    if (r != dtOther) {
      blanks[i] = r == dtBlank ? 1 : 0;
    } else if (TResult g = TblGetField(h, d.Number, image, value, &blanks[i])) {
      return g;
    }
  }
  return tblOk;
}

// Makes the block's record in slot current, as stepping onto it does.
void GoToSlot(TTableHandle* h, int32_t slot) {
  IBuffer& b = *h->Buffer;
  if (slot == b.Slot) return;
  b.Slot = slot;
  b.Current = b.Records.data() + static_cast<size_t>(slot - 1) * static_cast<size_t>(b.RecSize);
  TblUpdateRecordNumber(h);
}

// Rows for up to count records.
void MakeRoom(TBlockValues* v, size_t count) {
  if (v->Images.size() >= count) return;
  v->Values.resize(count * v->RowSize);
  v->Blanks.resize(count * v->Offsets.size());
  v->Images.resize(count);
  v->RecNos.resize(count);
}

// Decodes the current record (just stepped onto) as row v->Count.
TResult DecodeRow(TTableHandle* h, TBlockValues* v, const uint8_t* image, size_t slack,
                  int32_t recNo) {
  const size_t row = v->Count;
  MakeRoom(v, row + 1);
  if (TResult r = DecodeRecord(h, v->Readers.data(), v->Offsets.data(), image, slack,
                               v->Values.data() + row * v->RowSize,
                               v->Blanks.data() + row * v->Offsets.size()))
    return r;
  v->Images[row] = image;
  v->RecNos[row] = recNo;
  ++v->Count;
  return tblOk;
}

}  // namespace

TResult TblGetRecordValues(TTableHandle* h, const uint8_t* image, TRecordValues* values) {
  if (!h || !values) return tblInvalidHandle;
  if (!image) return tblInvalidFieldDesc;
  if (!LaidOut(h, values) && !LayOut(h, values)) return tblInvalidFieldDesc;
  // The image's own slack, when it is values->Image; a caller's image is read to its end only.
  const size_t slack = image == values->Image.data() ? size_t{kBufferSlack} : 0;
  return DecodeRecord(h, values->Readers.data(), values->Offsets.data(), image, slack,
                      values->Values.data(), values->Blanks.data());
}

TResult TblNextValues(TTableHandle* h, TRecordValues* values, TRecordInfo* info) {
  if (!h || !values) return tblInvalidHandle;
  if (!LaidOut(h, values) && !LayOut(h, values)) return tblInvalidFieldDesc;
  if (TResult r = TblNext(h, values->Image.data(), info)) return r;
  return TblGetRecordValues(h, values->Image.data(), values);
}

TResult TblNextBlockValues(TTableHandle* h, TBlockValues* values) {
  if (!h || !values || !h->Buffer) return tblInvalidHandle;
  values->Count = 0;
  if (!LaidOut(h, values) && !LayOut(h, values)) return tblInvalidFieldDesc;
  IBuffer& b = *h->Buffer;
  TRecordInfo info;
  const size_t prefix = h->PrefixSize;
  // A record shorter than its image is copied out (the rest zero), one a call.
  if (b.RecSize < 0 || static_cast<size_t>(b.RecSize) < prefix + h->DataSize) {
    if (TResult r = TblNext(h, values->Image.data(), &info)) return r;
    return DecodeRow(h, values, values->Image.data(), kBufferSlack, info.RecNo);
  }
  if (TResult r = TblNext(h, nullptr, &info)) return r;
  // The records behind it in the block held are read where they lie; the
  // buffer's slack lets the last one's last field be read a word at a time.
  const int32_t first = b.Slot;
  int32_t last = first;
  MakeRoom(values, static_cast<size_t>(std::max(b.Count - first + 1, 1)));
  const uint8_t* record = b.Current;
  for (int32_t slot = first; slot <= b.Count; ++slot, record += b.RecSize) {
    if (slot > first && IsMarkedDeleted(h->Format, record)) continue;
    const int64_t recNo = int64_t{info.RecNo} + (slot - first);
    last = slot;
    const TResult r = DecodeRow(h, values, record + prefix, kBufferSlack,
                                static_cast<int32_t>(std::min<int64_t>(recNo, INT32_MAX)));
    if (r != tblOk) {
      GoToSlot(h, slot);
      return r;
    }
  }
  GoToSlot(h, last);
  return tblOk;
}
