// A record's values at once: each field's way of reading chosen once per table,
// then every record decoded in one pass over its fields; a block's live
// records decoded where they lie in the block held.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/dbase_text.h"
#include "engine/family.h"
#include "engine/foxpro.h"
#include "engine/tbl.h"

namespace {

// How a field is read. The plain dBASE forms are read by their one-pass
// readers; a value not of the plain form by TblGetField. Of the other families,
// the stored bytes that are the value as they stand, and the Paradox numbers,
// are read here; the rest by TblGetField.
enum TValueReader : uint8_t {
  vrGeneral,
  vrText,
  vrRawText,  // FoxPro text: the bytes as stored
  vrSmallint,
  vrInteger,
  vrFloat,
  vrDate,
  vrLogical,
  vrNumber,     // a dBASE number whole, as a TNumberValue (WholeNumbers asked for)
  vrCurrency,   // a FoxPro currency whole, by TblGetNumber (WholeNumbers asked for)
  vrStored,     // the stored bytes as they stand, zero bytes up to the value's end
  vrPdxShort,   // Paradox 16-bit integer: big-endian, sign bit flipped
  vrPdxLong,    // Paradox 32-bit integer, date or time: big-endian, sign bit flipped
  vrPdxNumber,  // Paradox double: big-endian, sign bit flipped, a negative's bits inverted
};

// The one-pass reader of a dBASE field, under the conditions those readers
// need of the field's value size; vrGeneral when there is none.
TValueReader DBaseReader(const TTableHandle* h, const TFieldDesc& d) {
  const size_t w = d.FileWidth;
  const bool fox = IsFoxProFamily(h->Format);
  if (fox && FoxHasOwnReading(d)) return vrGeneral;
  switch (d.Kind) {
    case ftString:
      return d.ValueSize == w ? (fox ? vrRawText : vrText) : vrGeneral;
    case ftSmallint:
      return w >= d.ValueSize ? vrSmallint : vrGeneral;
    case ftInteger:
      return w >= d.ValueSize ? vrInteger : vrGeneral;
    case ftFloat:
      return d.ValueSize == sizeof(double) ? vrFloat : vrGeneral;
    case ftDate:
      return d.ValueSize == sizeof(int32_t) ? vrDate : vrGeneral;
    case ftBoolean:
      return w > 0 && d.ValueSize == sizeof(int16_t) ? vrLogical : vrGeneral;
    default:
      return vrGeneral;
  }
}

// The reader of a Paradox, Clarion or EJM field: one of those TblDecodeValue
// leaves the stored bytes of as they stand, or a Paradox number; vrGeneral for
// the rest (and whenever the value is narrower than the stored bytes).
TValueReader StoredReader(const TTableHandle* h, const TFieldDesc& d) {
  const size_t w = d.FileWidth;
  if (d.ValueSize < w || w == 0) return vrGeneral;
  if (IsParadoxFamily(h->Format)) {
    switch (d.Kind) {
      case ftSmallint:
        return w == 2 ? (d.ValueSize == 2 ? vrPdxShort : vrGeneral) : vrStored;
      case ftInteger:
      case ftAutoInc:
      case ftDate:
      case ftTime:
        return w == 4 ? (d.ValueSize == 4 ? vrPdxLong : vrGeneral) : vrStored;
      case ftFloat:
      case ftCurrency:
      case ftDateTime:
        return w == 8 ? (d.ValueSize == 8 ? vrPdxNumber : vrGeneral) : vrStored;
      case ftBoolean:
        return w == 1 ? vrGeneral : vrStored;
      default:
        return vrStored;
    }
  }
  if (IsClarionFamily(h->Format)) {
    const bool decoded =
        d.Kind == ftString || d.Kind == ftDate || (d.Kind == ftFloat && d.SubKind == 2);
    return decoded ? vrGeneral : vrStored;
  }
  return IsEjmFamily(h->Format) ? vrStored : vrGeneral;
}

// Room for a field's value: its ValueSize and a zero byte, or a whole number,
// kept 8-aligned.
size_t ValueRoom(const TFieldDesc& d, bool whole) {
  const size_t bytes = whole ? sizeof(TNumberValue) : size_t{d.ValueSize} + 1;
  return (bytes + 7) & ~size_t{7};
}

// Lays a record's values out for h's fields in values (TRecordValues or
// TBlockValues); false when a field does not lie inside the record image.
// Returns the bytes of one record's values in *rowSize.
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
    const bool whole = v->WholeNumbers && TblHasWholeNumber(h, d);
    v->Offsets[i] = static_cast<uint32_t>(at);
    at += ValueRoom(d, whole);
    v->Readers[i] = whole && TblIsFoxCurrency(h, d) ? vrCurrency
                    : whole                         ? vrNumber
                    : IsDBaseFamily(h->Format)      ? DBaseReader(h, d)
                                                    : StoredReader(h, d);
  }
  *rowSize = at;
  v->LaidOutFor = h;
  v->LaidOutWhole = v->WholeNumbers;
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
  return v->LaidOutFor == h && v->Offsets.size() == h->Fields.size() &&
         v->LaidOutWhole == v->WholeNumbers;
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
  return v->LaidOutFor == h && v->Offsets.size() == h->Fields.size() &&
         v->LaidOutWhole == v->WholeNumbers;
}

template <typename T>
void PutValue(uint8_t* value, T v) {
  std::memcpy(value, &v, sizeof v);
}

// A TNumberValue at value, member by member: no copy of a whole one made on the
// stack first (its form byte would stall the wider load that copies it).
void PutNumber(uint8_t* value, int64_t integer, double real, TNumberForm form) {
  std::memcpy(value + offsetof(TNumberValue, Integer), &integer, sizeof integer);
  std::memcpy(value + offsetof(TNumberValue, Real), &real, sizeof real);
  value[offsetof(TNumberValue, Form)] = form;
}

// One field by its one-pass reader; dtOther when it is to be read by TblGetField.
// stored[0, reach) may be read, reach >= the field's width.
// Whether the w stored bytes are all zero, the blank of the families other than dBASE.
inline bool AllZero(const uint8_t* stored, size_t w) {
  uint8_t any = 0;
  for (size_t i = 0; i < w; ++i) any |= stored[i];
  return any == 0;
}

template <typename T>
T LoadBigEndian(const uint8_t* stored) {
  T v = 0;
  for (size_t i = 0; i < sizeof v; ++i) v = static_cast<T>((v << 8) | stored[i]);
  return v;
}

// A field's widths: stored, and of the value's defined bytes (ValueSize, and
// text's zero byte).
struct TColumnShape {
  size_t Width, ValueBytes;
  size_t Decimals;  // digits after a number's point
};

template <TValueReader kReader>
TDBaseTextRead ReadPlainAs(TColumnShape c, const uint8_t* stored, size_t reach, uint8_t* value) {
  const size_t w = c.Width;
  TDBaseTextRead r = dtOther;
  if constexpr (kReader >= vrStored) {
    // The families other than dBASE: blank when every stored byte is zero.
    if (AllZero(stored, w)) return dtBlank;
    if constexpr (kReader == vrStored) {
      std::memcpy(value, stored, w);
      std::memset(value + w, 0, c.ValueBytes - w);
    } else if constexpr (kReader == vrPdxShort) {
      PutValue(value, static_cast<uint16_t>(LoadBigEndian<uint16_t>(stored) ^ 0x8000u));
    } else if constexpr (kReader == vrPdxLong) {
      PutValue(value, LoadBigEndian<uint32_t>(stored) - 0x80000000u);
    } else {
      const uint64_t bits = LoadBigEndian<uint64_t>(stored);
      PutValue(value, stored[0] >= 0x80 ? bits & ~(uint64_t{1} << 63) : ~bits);
    }
    return dtValue;
  } else if constexpr (kReader == vrText) {
    return ReadDBaseText(stored, w, OemToAnsiTable, value, reach);
  } else if constexpr (kReader == vrRawText) {
    return ReadDBaseText(stored, w, FoxIdentityTable, value, reach);
  } else if constexpr (kReader == vrSmallint || kReader == vrInteger) {
    int32_t v = 0;
    r = ReadDBaseInteger(stored, w, &v, reach);
    // A number past 16 bits is refused by TblGetField.
    if (kReader == vrSmallint && r == dtValue && v != static_cast<int16_t>(v)) r = dtOther;
    if (r == dtValue && kReader == vrSmallint) PutValue(value, static_cast<int16_t>(v));
    else if (r == dtValue) PutValue(value, v);
  } else if constexpr (kReader == vrNumber) {
    double real = 0;
    int32_t v = 0;
    if (c.Decimals > 0 && dbase_text::ReadFixedPoint(stored, w, c.Decimals, reach, &real)) {
      PutNumber(value, 0, real, nfReal);
      r = dtValue;
    } else if ((r = ReadDBaseInteger(stored, w, &v, reach)) == dtValue) {
      PutNumber(value, v, 0, nfInteger);
    }
  } else if constexpr (kReader == vrFloat) {
    double v = 0;
    r = ReadDBaseFloat(stored, w, &v, reach, c.Decimals);
    if (r == dtValue) PutValue(value, v);
  } else if constexpr (kReader == vrDate) {
    int32_t v = 0;
    r = ReadDBaseDate(stored, w, &v);
    if (r == dtValue) PutValue(value, v);
  } else if constexpr (kReader == vrLogical) {
    const TDBaseLogical v = DBaseLogical(stored[0]);
    if (v == dlNotSet) return dtBlank;
    PutValue(value, static_cast<int16_t>(v == dlTrue ? -1 : 0));
    r = dtValue;
  }
  return r;
}

TColumnShape Shape(const TFieldDesc& d) {
  return {d.FileWidth, d.Kind == ftString ? size_t{d.ValueSize} + 1 : d.ValueSize, d.Decimals};
}

TDBaseTextRead ReadPlain(TValueReader reader, const TFieldDesc& d, const uint8_t* stored,
                         size_t reach, uint8_t* value) {
  switch (reader) {
    case vrStored:
      return ReadPlainAs<vrStored>(Shape(d), stored, reach, value);
    case vrPdxShort:
      return ReadPlainAs<vrPdxShort>(Shape(d), stored, reach, value);
    case vrPdxLong:
      return ReadPlainAs<vrPdxLong>(Shape(d), stored, reach, value);
    case vrPdxNumber:
      return ReadPlainAs<vrPdxNumber>(Shape(d), stored, reach, value);
    case vrText:
      return ReadPlainAs<vrText>(Shape(d), stored, reach, value);
    case vrRawText:
      return ReadPlainAs<vrRawText>(Shape(d), stored, reach, value);
    case vrSmallint:
      return ReadPlainAs<vrSmallint>(Shape(d), stored, reach, value);
    case vrInteger:
      return ReadPlainAs<vrInteger>(Shape(d), stored, reach, value);
    case vrFloat:
      return ReadPlainAs<vrFloat>(Shape(d), stored, reach, value);
    case vrDate:
      return ReadPlainAs<vrDate>(Shape(d), stored, reach, value);
    case vrLogical:
      return ReadPlainAs<vrLogical>(Shape(d), stored, reach, value);
    case vrNumber:
      return ReadPlainAs<vrNumber>(Shape(d), stored, reach, value);
    case vrCurrency:
    case vrGeneral:
      break;
  }
  return dtOther;
}

// Whether the reader hands out a TNumberValue.
constexpr bool ReadsWhole(uint8_t reader) { return reader == vrNumber || reader == vrCurrency; }

// Field d of image by the engine's general readers: whole (a TNumberValue) or
// as TblGetField gives it.
TResult ReadByEngine(TTableHandle* h, const TFieldDesc& d, bool whole, const uint8_t* image,
                     uint8_t* value, uint8_t* blank) {
  if (!whole) return TblGetField(h, d.Number, image, value, blank);
  TNumberValue n;
  const TResult r = TblGetNumber(h, d.Number, image, &n, blank);
  if (r == tblOk && !*blank) PutNumber(value, n.Integer, n.Real, n.Form);
  return r;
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
    } else if (TResult g = ReadByEngine(h, d, ReadsWhole(readers[i]), image, value, &blanks[i])) {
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

// Where a block's rows are: each row's record image, and the room of its values.
struct TRows {
  const uint8_t* const* Images;
  uint8_t* Values;
  uint8_t* Blanks;
  size_t RowSize, FieldCount;
};

// Field i of rows [0, *limit), each image readable to DataSize + kBufferSlack. A
// value TblGetField fails on lowers *limit to its row, and its result is returned.
template <TValueReader kReader>
TResult DecodeColumn(TTableHandle* h, size_t i, const TRows& rows, uint32_t offset,
                     size_t* limit) {
  const TFieldDesc& d = h->Fields[i];
  // Held apart from what the loop writes (byte stores may alias anything).
  const size_t at = d.Offset, count = *limit;
  const TColumnShape shape = Shape(d);
  const size_t rowSize = rows.RowSize, fieldCount = rows.FieldCount;
  const uint8_t* const* images = rows.Images;
  // Laid out: the field lies inside the image, d.Offset + FileWidth <= DataSize.
  const size_t reach = size_t{h->DataSize} + kBufferSlack - at;
  uint8_t* value = rows.Values + offset;
  uint8_t* blank = rows.Blanks + i;
  for (size_t row = 0; row < count; ++row, value += rowSize, blank += fieldCount) {
    const uint8_t* image = images[row];
    const TDBaseTextRead r = ReadPlainAs<kReader>(shape, image + at, reach, value);
    if (r != dtOther) {
      *blank = r == dtBlank ? 1 : 0;
    } else if (TResult g = ReadByEngine(h, d, ReadsWhole(kReader), image, value, blank)) {
      *limit = row;
      return g;
    }
  }
  return tblOk;
}

// Every field of rows [0, *limit), a field at a time over the rows. When a value
// cannot be read, *limit is the first row (in the walk's order) holding one,
// and the result is that of its first such field.
TResult DecodeRows(TTableHandle* h, const TBlockValues& v, const TRows& rows, size_t* limit) {
  TResult result = tblOk;
  for (size_t i = 0; i < v.Offsets.size(); ++i) {
    TResult r = tblOk;
    const uint32_t at = v.Offsets[i];
    switch (static_cast<TValueReader>(v.Readers[i])) {
      case vrText:
        r = DecodeColumn<vrText>(h, i, rows, at, limit);
        break;
      case vrRawText:
        r = DecodeColumn<vrRawText>(h, i, rows, at, limit);
        break;
      case vrSmallint:
        r = DecodeColumn<vrSmallint>(h, i, rows, at, limit);
        break;
      case vrInteger:
        r = DecodeColumn<vrInteger>(h, i, rows, at, limit);
        break;
      case vrFloat:
        r = DecodeColumn<vrFloat>(h, i, rows, at, limit);
        break;
      case vrDate:
        r = DecodeColumn<vrDate>(h, i, rows, at, limit);
        break;
      case vrLogical:
        r = DecodeColumn<vrLogical>(h, i, rows, at, limit);
        break;
      case vrNumber:
        r = DecodeColumn<vrNumber>(h, i, rows, at, limit);
        break;
      case vrStored:
        r = DecodeColumn<vrStored>(h, i, rows, at, limit);
        break;
      case vrPdxShort:
        r = DecodeColumn<vrPdxShort>(h, i, rows, at, limit);
        break;
      case vrPdxLong:
        r = DecodeColumn<vrPdxLong>(h, i, rows, at, limit);
        break;
      case vrPdxNumber:
        r = DecodeColumn<vrPdxNumber>(h, i, rows, at, limit);
        break;
      case vrCurrency:
        r = DecodeColumn<vrCurrency>(h, i, rows, at, limit);
        break;
      case vrGeneral:
        r = DecodeColumn<vrGeneral>(h, i, rows, at, limit);
        break;
    }
    // A later field fails only on an earlier row than any before it.
    if (r != tblOk) result = r;
  }
  return result;
}

// Decodes rows [0, count) of v, whose Images and RecNos are set: Count is the
// rows decoded; the current record is the last of them, or the one that failed.
TResult DecodeBlockRows(TTableHandle* h, TBlockValues* v, size_t count) {
  const TRows rows{v->Images.data(), v->Values.data(), v->Blanks.data(), v->RowSize,
                   v->Offsets.size()};
  size_t limit = count;
  const TResult r = DecodeRows(h, *v, rows, &limit);
  v->Count = limit;
  const size_t current = r != tblOk ? limit : count - 1;
  // A row read where it lies in the block: its slot follows from where it lies.
  IBuffer& b = *h->Buffer;
  const uint8_t* image = v->Images[current];
  const uint8_t* records = b.Records.data() + h->PrefixSize;
  if (image != v->Image.data() && b.RecSize > 0 && image >= records)
    GoToSlot(h, static_cast<int32_t>((image - records) / b.RecSize) + 1);
  return r;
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
    MakeRoom(values, 1);
    values->Images[0] = values->Image.data();
    values->RecNos[0] = info.RecNo;
    return DecodeBlockRows(h, values, 1);
  }
  if (TResult r = TblNext(h, nullptr, &info)) return r;
  // The live records from it to the block's end are read where they lie; the
  // buffer's slack lets the last one's last field be read a word at a time.
  const int32_t first = b.Slot;
  MakeRoom(values, static_cast<size_t>(std::max(b.Count - first + 1, 1)));
  size_t count = 0;
  const uint8_t* record = b.Current;
  for (int32_t slot = first; slot <= b.Count; ++slot, record += b.RecSize) {
    if (slot > first && IsMarkedDeleted(h->Format, record)) continue;
    const int64_t recNo = int64_t{info.RecNo} + (slot - first);
    values->Images[count] = record + prefix;
    values->RecNos[count] = static_cast<int32_t>(std::min<int64_t>(recNo, INT32_MAX));
    ++count;
  }
  return DecodeBlockRows(h, values, count);
}
