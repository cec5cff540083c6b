// FoxBASE, FoxPro 2 and Visual FoxPro tables: dBASE-family files (engine/dbase.h)
// with their own version bytes, column kinds, null flags and memo file (.fpt).
//
// Version byte (offset 0) and format:
//   FB  FOXPRO1  FoxBASE
//   F5  FOXPRO2  FoxPro 2.x
//   30  FOXPRO3  Visual FoxPro
//   31  FOXPRO4  Visual FoxPro with an autoincrement column
//   32  FOXPRO4  Visual FoxPro with varchar or varbinary columns
//
// Header, little-endian, beyond the dBASE fields:
//   OFFSET  SIZE  MEANING
//   28      1     table flags: 01 a .cdx index goes with it, 02 a memo file, 04 a database
//                 (.dbc) owns it (detection only; neither the index nor the database is read)
//   29      1     language driver: the code page of the text (TblFoxProCodePage)
//   32      32*n  field descriptors, ended by 0D; Visual FoxPro puts 263 bytes of the
//                 owning database's name behind the 0D, inside the stated header length
// Field descriptor (32 bytes):
//   0       11    name, up to the first 00
//   11      1     type character (below)
//   16      1     length in bytes
//   17      1     decimals
//   18      1     Visual FoxPro flags: 01 system column, 02 may be null, 04 binary text
//
// Column kinds (type character: kind, stored form):
//   C       ftString     text, blank-filled
//   V       ftString     varchar: text; when its length bit is set, its length is its last byte
//   Q       ftVarBytes   varbinary: bytes, the length rule of V; handed out as a 16-bit
//                        length followed by the bytes
//   N F     as dBASE     number text
//   D       ftDate       "yyyymmdd", years 1 to 9999 (all zeros, or no calendar date: blank)
//   L       ftBoolean    one character
//   M       ftMemo       text memo; G ftDBaseOle, P ftGraphic, W ftBlob and (not Visual
//                        FoxPro) B ftBlob: binary memos. The reference: 4 bytes little-endian
//                        in Visual FoxPro, else 10 characters of block number
//   I +     ftInteger, ftAutoInc   32-bit little-endian integer
//   B       ftFloat      Visual FoxPro: 64-bit little-endian double
//   Y       ftCurrency   64-bit little-endian integer, ten-thousandths
//   T @     ftDateTime   32-bit Julian day number (0: blank), 32-bit milliseconds since midnight
//   0       _NullFlags   the system column of flag bits; not a field of the table
//
// _NullFlags: bits counted from bit 0 of its first byte. Going through the fields in
// order, a varchar or varbinary field takes one bit (set: shorter than its width, its
// length in its last byte), then a field that may be null takes one (set: null).
//
// Memo file (.fpt), big-endian:
//   OFFSET  SIZE  MEANING
//   0       4     next free block
//   6       2     block size in bytes
//   n*B     4     the memo's type: 0 picture, 1 text, 2 object
//   n*B+4   4     the memo's length, its 8 header bytes not included
//   n*B+8   len   the memo
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/tbl.h"

constexpr size_t kFoxFlagsAt = 18;
constexpr size_t kFoxLanguageAt = 29;
constexpr uint8_t kFoxNullable = 0x02;
constexpr uint8_t kFoxNullFlagsType = '0';
// Julian day number of 1 January 0001 minus one: day number = Julian day - this.
constexpr int64_t kFoxJulianOffset = 1721425;
constexpr double kFoxMsPerDay = 86400000.0;

// The kind of a FoxPro column (table above); ftUnknown for a type it does not list.
TColumnType FoxMapFieldType(TFormatKind format, uint8_t type, uint8_t width);
// SubKind, ValueSize and memo rules that follow from a column's type character.
void FoxSetColumnForm(uint8_t type, TFieldDesc& d);

// Gives each field its _NullFlags bits, from the descriptor flags (one a field, in
// order) and the type characters; tblInvalidFile (h->Refusal set) when the column has
// no room for them. A table without the column has none.
TResult FoxAssignFlagBits(TTableHandle* h, const uint8_t* types, const uint8_t* flags);

// The iconv name of the code page the header's language driver byte names; "ASCII"
// for 0 and for a byte it does not know.
const char* TblFoxProCodePage(const TTableHandle* h);

// Text bytes as stored: FoxPro text is handed out untranslated.
extern const std::array<uint8_t, 256> FoxIdentityTable;

// Whether field d is read by FoxGetField: it may be null, has a length bit, is
// binary, or is a date (any calendar date of years 1 to 9999; zeros or no date: blank).
inline bool FoxHasOwnReading(const TFieldDesc& d) {
  return d.NullBit >= 0 || d.VarLengthBit >= 0 || d.SubKind == kSubKindBinary ||
         d.Kind == ftDate;
}

// Whether the flag bit is set in the image's _NullFlags column.
bool FoxFlagSet(const TTableHandle* h, const uint8_t* image, int16_t bit);

// Reads field d of image as TblGetField does (value may be null: blank test only):
// true when it did; false when the field is of the plain dBASE form after all
// (not null, full length), for the dBASE reader to read.
bool FoxGetField(const TTableHandle* h, const TFieldDesc& d, const uint8_t* image,
                 uint8_t* value, uint8_t* blank);

// The count of ten-thousandths currency field d of image holds; blank as FoxGetField
// sets it (count untouched when blank; blank may be null).
void FoxGetCurrency(const TTableHandle* h, const TFieldDesc& d, const uint8_t* image,
                    int64_t* tenThousandths, uint8_t* blank);
// Stores the count of ten-thousandths into currency field d of image, not null.
void FoxPutCurrency(const TTableHandle* h, const TFieldDesc& d, uint8_t* image,
                    int64_t tenThousandths);

// Whether stored bytes of a binary column hold no value (a date-time of day 0, or blanks).
bool FoxIsBlankBinary(const TFieldDesc& d, const uint8_t* stored);

// Whether the value of field d fits its binary form: false for a currency past the
// 64 bits of its count and a date-time outside the days it stores (or not finite);
// true for every other field.
bool FoxBinaryFits(const TFieldDesc& d, const uint8_t* value);

// Stores value (null: blank, and null where the field may be) into field d of image,
// with its flag bits; false when the field is of the plain dBASE form, for the dBASE
// writer to store (its null bit is then cleared already).
bool FoxEncodeIntoImage(const TTableHandle* h, const TFieldDesc& d, uint8_t* image,
                        const uint8_t* value);

// The blank record image: blanks, binary columns and 4-byte memo references zero,
// nullable fields null.
void FoxBlankRecord(const TTableHandle* h, uint8_t* image);

// Marks field d of image null or not, where it may be null.
void FoxSetNull(const TTableHandle* h, const TFieldDesc& d, uint8_t* image, bool null);
