// A record's values at once: each field's way of reading chosen once per table,
// then every record decoded in one pass over its fields.
#include <cstring>

#include "engine/dbase_text.h"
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

// Lays values out for h's fields; false when a field does not lie inside the record image.
bool LayOut(const TTableHandle* h, TRecordValues* v) {
  const size_t n = h->Fields.size();
  v->Offsets.assign(n, 0);
  v->Blanks.assign(n, 0);
  v->Readers.assign(n, vrGeneral);
  v->Image.assign(size_t{h->DataSize} + 1, 0);
  v->LaidOutFor = nullptr;
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    const TFieldDesc& d = h->Fields[i];
    if (size_t{d.Offset} + d.FileWidth > h->DataSize) return false;
    v->Offsets[i] = static_cast<uint32_t>(at);
    at += ValueRoom(d);
    if (IsDBaseFamily(h->Format)) v->Readers[i] = DBaseReader(h, d);
  }
  v->Values.assign(at, 0);
  v->LaidOutFor = h;
  return true;
}

template <typename T>
void PutValue(uint8_t* value, T v) {
  std::memcpy(value, &v, sizeof v);
}

// One field by its one-pass reader; dtOther when it is to be read by TblGetField.
TDBaseTextRead ReadPlain(TValueReader reader, const TFieldDesc& d, const uint8_t* stored,
                         uint8_t* value) {
  const size_t w = d.FileWidth;
  TDBaseTextRead r = dtOther;
  switch (reader) {
    case vrText:
      return ReadDBaseText(stored, w, OemToAnsiTable, value);
    case vrSmallint:
    case vrInteger: {
      int32_t v = 0;
      r = ReadDBaseInteger(stored, w, &v);
      if (r == dtValue && reader == vrSmallint) PutValue(value, static_cast<int16_t>(v));
      else if (r == dtValue) PutValue(value, v);
      return r;
    }
    case vrFloat: {
      double v = 0;
      r = ReadDBaseFloat(stored, w, &v);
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

}  // namespace

TResult TblGetRecordValues(TTableHandle* h, const uint8_t* image, TRecordValues* values) {
  if (!h || !values) return tblInvalidHandle;
  if (!image) return tblInvalidFieldDesc;
  if (values->LaidOutFor != h || values->Offsets.size() != h->Fields.size()) {
    if (!LayOut(h, values)) return tblInvalidFieldDesc;
  }
  const size_t n = h->Fields.size();
  const TFieldDesc* fields = h->Fields.data();
  const uint8_t* readers = values->Readers.data();
  const uint32_t* offsets = values->Offsets.data();
  uint8_t* blanks = values->Blanks.data();
  uint8_t* base = values->Values.data();
  for (size_t i = 0; i < n; ++i) {
    const TFieldDesc& d = fields[i];
    uint8_t* value = base + offsets[i];
    const TDBaseTextRead r =
        ReadPlain(static_cast<TValueReader>(readers[i]), d, image + d.Offset, value);
    if (r != dtOther) {
      blanks[i] = r == dtBlank ? 1 : 0;
    } else if (TResult g = TblGetField(h, d.Number, image, value, &blanks[i])) {
      return g;
    }
  }
  return tblOk;
}

TResult TblNextValues(TTableHandle* h, TRecordValues* values, TRecordInfo* info) {
  if (!h || !values) return tblInvalidHandle;
  if (values->LaidOutFor != h || values->Offsets.size() != h->Fields.size()) {
    if (!LayOut(h, values)) return tblInvalidFieldDesc;
  }
  if (TResult r = TblNext(h, values->Image.data(), info)) return r;
  return TblGetRecordValues(h, values->Image.data(), values);
}
