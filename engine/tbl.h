// Public interface of the table engine: the handle, result codes, format kinds,
// field descriptors, the block buffer and every Tbl routine.
// The engine never throws: each routine returns a TResult and hands data out
// through out-parameters. A null handle returns tblInvalidHandle.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/column_type.h"
#include "engine/block_cache.h"
#include "engine/change_watch.h"
#include "engine/file_stamp.h"
#include "engine/memo_file.h"
#include "engine/pdx_index.h"
#include "engine/table_change.h"
#include "base/file/os_file.h"

// ---- Result codes -------------------------------------------------------
using TResult = uint16_t;
enum : TResult {
  tblOk = 0,
  tblUnsupportedFormat = 1,
  tblCannotOpen = 2,
  tblCannotClose = 3,
  tblInvalidFile = 4,
  tblInvalidHandle = 5,
  tblInvalidFileName = 6,
  tblFileNotFound = 7,
  tblCannotSeek = 8,
  tblCannotRead = 9,
  tblCannotWrite = 10,
  tblAtBegin = 11,
  tblAtEnd = 12,
  tblBufferEmpty = 13,
  tblInvalidFieldDesc = 14,
  tblInvalidIndexDesc = 15,
  tblRecordDeleted = 16,
  // A stored number that the field's value form cannot hold whole (a dBASE
  // number past 16 or 32 bits, or with a fraction, in an integer kind).
  tblValueOutOfRange = 17,
};
// The fixed message of codes 1..17; empty text for 0 and anything above 17.
const char* TblResultMessage(TResult code);

// ---- Formats --------------------------------------------------------------
enum TFormatKind : uint8_t {
  fmtUnknown = 0,
  fmtDBase3 = 1,
  fmtDBase4 = 2,
  fmtDBase5 = 3,
  fmtDBase7 = 4,
  fmtFoxPro1 = 5,
  fmtFoxPro2 = 6,
  fmtFoxPro3 = 7,
  fmtFoxPro4 = 8,
  fmtParadox3 = 9,
  fmtParadox4 = 10,
  fmtParadox5 = 11,
  fmtParadox7 = 12,
  fmtClarion1 = 13,
  fmtClarion2 = 14,
  fmtExcel = 15,
  fmtEJM = 16,
};
constexpr int kFormatCount = 17;

inline bool IsDBaseFamily(TFormatKind f) { return f >= fmtDBase3 && f <= fmtFoxPro4; }
// FoxBASE, FoxPro 2 and Visual FoxPro tables (engine/foxpro.h): dBASE family members
// with binary column kinds, null flags and .fpt memo files.
inline bool IsFoxProFamily(TFormatKind f) { return f >= fmtFoxPro1 && f <= fmtFoxPro4; }
// Visual FoxPro: a descriptor's flags, the _NullFlags column and the binary kinds.
inline bool IsVisualFoxPro(TFormatKind f) { return f == fmtFoxPro3 || f == fmtFoxPro4; }
inline bool IsParadoxFamily(TFormatKind f) { return f >= fmtParadox3 && f <= fmtParadox7; }
inline bool IsClarionFamily(TFormatKind f) { return f == fmtClarion1 || f == fmtClarion2; }
inline bool IsEjmFamily(TFormatKind f) { return f == fmtEJM; }
// Records back to back from DataStart: every family but Paradox.
inline bool IsSequentialFamily(TFormatKind f) {
  return IsDBaseFamily(f) || IsClarionFamily(f) || IsEjmFamily(f);
}

struct TBytePattern {
  uint16_t Offset;
  std::array<uint64_t, 4> Allowed;  // bit v set: byte value v is allowed
};
struct TFormatSignature {
  const char* Name;
  uint8_t PatternCount;
  std::array<TBytePattern, 7> Patterns;
};
extern const std::array<TFormatSignature, kFormatCount> FormatSignatures;

// ---- Field descriptors ---------------------------------------------------
// Value size per kind for 0..35; 0 = as long as the stored column.
extern const std::array<uint8_t, 36> KindValueSize;

constexpr size_t kMaxFieldName = 36;

struct TFieldDesc {
  uint16_t Number = 0;
  char Name[kMaxFieldName + 1] = {};
  uint8_t Kind = ftUnknown;  // TColumnType, 0..37 (an EJM kind byte above 37 is ftUnknown)
  uint8_t SubKind = 0;       // 0 plain, 1 one-byte integer, 2 packed decimal, 3 binary (kSubKindBinary)
  uint16_t Width = 0;
  uint8_t Precision = 0;
  uint8_t Decimals = 0;
  uint16_t Offset = 0;
  uint16_t FileWidth = 0;
  uint16_t ValueSize = 0;
  // Visual FoxPro: the bit of the _NullFlags column that marks the field null,
  // and (varchar, varbinary) the one that says its length is in its last byte;
  // -1 when the field has none.
  int16_t NullBit = -1;
  int16_t VarLengthBit = -1;
};
// SubKind of a FoxPro column held as a little-endian binary number (I, B, Y, T).
constexpr uint8_t kSubKindBinary = 3;

struct TTableHandle;
TColumnType TblMapFieldType(const TTableHandle* h, uint8_t code, uint8_t width, uint8_t decimals);
void TblSetValueSize(TFieldDesc& d);

// ---- Block buffer --------------------------------------------------------
// One block of the file and a cursor on one record inside it.
// Bytes readable behind the AreaSize bytes of each of a buffer's areas (zero
// bytes), so that the last field of the last record can be read a word at a time.
constexpr int32_t kBufferSlack = 8;
class IBuffer {
 public:
  explicit IBuffer(TTableHandle* table);
  TTableHandle* Table = nullptr;
  std::vector<uint8_t> Records;  // held records back to back, AreaSize bytes (+ slack)
  // Raw block as last read, AreaSize bytes (+ slack); in the families without block
  // headers the read lands here and is then swapped into Records.
  std::vector<uint8_t> Block;
  uint8_t* Current = nullptr;
  int32_t BlockStart = 0;
  int32_t AreaSize = 0;
  int32_t Slot = 1;
  int32_t SlotBase = 0;
  int32_t RecSize = 0;
  int32_t Count = 0;

  void GoFirst();
  void GoLast();
  bool AtFirst() const;
  bool AtLast() const;
  void Next();
  void Prior();
  void Clear();
  bool IsEmpty() const { return Count == 0; }
  int32_t GetPosition() const;
  bool SeekPosition(int32_t position);
  void DeleteCurrent();
};

// ---- Record-number map ----------------------------------------------------
// A Paradox data block as the walk forward meets it: its number and the records it serves.
struct TBlockMapEntry {
  uint16_t Block = 0;
  uint16_t Count = 0;
};
// What positioning by record number knows of the table's layout, taken on
// first need from the block headers and dropped when the table is written or
// the file's stamp changes. Four bytes per Paradox block; nothing per record.
// Within a search (TblSearchScope) the map found current at the watch's epoch is
// served without asking the file's stamp again while the epoch stays.
struct TRecNoMap {
  bool Built = false;
  bool Ascending = false;  // record numbers rise along the walk forward
  TFileStamp Stamp;
  bool Trusted = false;    // found current at TrustedEpoch, with the table watched
  uint64_t TrustedEpoch = 0;
  std::vector<TBlockMapEntry> Blocks;
};

// ---- The handle -----------------------------------------------------------
constexpr int32_t kHeadSize = 2048;

struct TTableHandle {
  TOsFile FileHandle;
  // The table file's path with every link resolved, taken once by TblOpen; the
  // file opened is the one at this path, and its companions (memo file, side
  // index, folded side index, search index) are named beside it, so that a
  // reader never pairs the table with the files of another build put in place
  // while it reads (see dictionary/file_set.h).
  std::string Path;
  TFormatKind Format = fmtUnknown;
  char FormatName[17] = {};
  int32_t RecNo = 0;
  int32_t RecPos = 0;
  int32_t DataStart = 0;
  int32_t NamesOffset = 0;
  int32_t RecordCount = 0;
  int32_t DeletedCount = 0;
  uint16_t FieldCount = 0;
  uint16_t RecordSize = 0;
  uint16_t DataSize = 0;
  uint8_t PrefixSize = 0;
  int32_t BufferPos = 0;
  int32_t FirstBlock = 0;
  int32_t LastBlock = 0;
  int32_t CurBlock = 0;
  int32_t NextBlock = 0;
  int32_t PrevBlock = 0;
  int32_t BlockSize = 0;
  int32_t BufferSize = 0;
  int32_t BytesRead = 0;
  uint16_t TrailerSize = 0;
  // Visual FoxPro: where the _NullFlags column lies in the record image; width 0 when none.
  uint16_t NullFlagsOffset = 0;
  uint16_t NullFlagsWidth = 0;
  std::vector<TFieldDesc> Fields;
  std::unique_ptr<IBuffer> Buffer;
  // The file's header: at least kHeadSize bytes (zero past the end of the file);
  // longer when the stated header does not fit the first 2048 bytes.
  std::vector<uint8_t> Head;
  TSideIndex Index;  // the side index file and its state
  // Why the open refused the file, in words, while TblOpen runs (empty when it did not).
  std::string Refusal;
  // Why the last walk refused the table's block chain, in words (engine/block_chain.h);
  // set with its tblInvalidFile, empty until a walk meets damage.
  std::string ChainDamage;
  // Blocks read by consecutive steps in one direction: positive forward, negative
  // back; 0 after TblFirst, TblLast and TblGotoPosition. A Paradox walk that would
  // read as many blocks as the file holds goes round a loop and is refused
  // (engine/block_chain.h); a walk of another family ends there.
  int32_t WalkReads = 0;
  // The most blocks a walk may read as of the file's size last asked (0: not
  // asked yet); asked again only when a walk reaches it, so that a walk asks the
  // system for the size once, not at every block.
  int64_t WalkLimit = 0;
  TRecNoMap RecNoMap;
  // The sharing the table was opened with; its memo file is opened with the same.
  bool Exclusive = false;
  bool ReadOnly = false;
  // A change under way (TblBeginChange): the copy the writes go to.
  TTableChange Change;
  // The table's memo file (.MB, .dbt), found and opened by TblOpenMemo (engine/memo.h).
  TMemoFile Memo;
  // The data blocks positioning has landed on (TblGotoPosition), for the file's
  // state in their stamp; every write drops them (TblForgetRecNoMap).
  TBlockCache DataBlocks;
  // Changes to the table file and its side index, polled once per search (TblSearchScope);
  // set up from the handle's second search on, or from TblWatchChanges.
  TChangeWatch Watch;
  int32_t SearchDepth = 0;  // searches under way (TblSearchScope)
  int32_t Searches = 0;     // outermost searches begun, counted up to 2
};
using THandlePtr = std::unique_ptr<TTableHandle>;

// One search on a table: the watch of its files is polled once as it starts,
// and within it the side index, the data blocks kept and the record-number map
// are served without asking the system again when nothing changed; the blocks
// it steps onto are kept as well. Searches may nest; only the outermost polls.
// A handle's first search sets up no watch (a command that searches once never
// pays for one): it asks the files' stamps; the second sets the watch up.
class TblSearchScope {
 public:
  explicit TblSearchScope(TTableHandle* h);
  ~TblSearchScope();
  TblSearchScope(const TblSearchScope&) = delete;
  TblSearchScope& operator=(const TblSearchScope&) = delete;

 private:
  TTableHandle* h_;
};

// Sets the watch of h's files up at its next search, the first one included
// (for a window, which searches for as long as it is open).
void TblWatchChanges(TTableHandle* h);

struct TRecordInfo {
  int32_t RecNo = 0;
  uint8_t Flag1 = 0;
  uint8_t Flag2 = 0;
};

// ---- Open and close -----------------------------------------------------
// handle must be empty on entry (else tblInvalidHandle); it is set only on success. On a
// refusal, detail (when given) receives what was wrong and where, e.g.
// "dBASE: field descriptor 3 ends at byte 97, past the stated header length
// 65"; it may be empty when there is nothing to add to the result's message.
TResult TblOpen(const std::string& path, bool readOnly, bool exclusive, THandlePtr& handle,
                std::string* detail = nullptr);
// Closes the files and frees the handle; empties the caller's variable.
TResult TblClose(THandlePtr& handle);

// ---- Code page -------------------------------------------------------------
extern const std::array<uint8_t, 256> OemToAnsiTable;
void TblOemToAnsi(char* text, size_t length);

// ---- Paradox value encodings (in place) ----------------------------------
// The value forms the engine hands out and takes in (integers, doubles) are the
// host's own, copied with memcpy, and are little-endian by definition: the
// engine is built for little-endian hosts only. File fields are decoded byte by
// byte (engine/bytes.h).
static_assert(std::endian::native == std::endian::little,
              "the engine's value forms are little-endian: build on a little-endian host");
void TblReverseBytes(uint8_t* p, size_t n);
void TblDecodePdxShort(uint8_t* p);
void TblEncodePdxShort(uint8_t* p);
void TblDecodePdxLong(uint8_t* p);
void TblEncodePdxLong(uint8_t* p);
void TblDecodePdxNumber(uint8_t* p);
void TblEncodePdxNumber(uint8_t* p);

// ---- Block layout --------------------------------------------------------
void TblComputeBlockLayout(TTableHandle* h);
// The file offset of data block `block` (numbered from 1): DataStart + (block - 1) * BlockSize.
// Not clamped: a caller checks it against the file and the 32-bit positions.
int64_t TblBlockOffset(const TTableHandle* h, int32_t block);
// Records of recordSize bytes that one Paradox data block of blockSize bytes holds behind
// its block header (0 when not one fits).
int32_t TblRecordsPerBlock(int32_t blockSize, int32_t recordSize);
// Blocks a walk in one direction may read: every block of a file of fileSize bytes,
// and the one behind (1 for an unknown size).
int64_t TblWalkLimit(const TTableHandle* h, int64_t fileSize);
void TblLoadBlock(TTableHandle* h);

// ---- Navigation (image: DataSize bytes, may be null; info may be null) ----
// A walk that meets a damaged Paradox block chain returns tblInvalidFile with
// the check and the block in h->ChainDamage (engine/block_chain.h).
TResult TblFirst(TTableHandle* h);
TResult TblLast(TTableHandle* h);
TResult TblNext(TTableHandle* h, uint8_t* image, TRecordInfo* info);
TResult TblPrior(TTableHandle* h, uint8_t* image, TRecordInfo* info);
TResult TblCurrent(TTableHandle* h, uint8_t* image, TRecordInfo* info);
TResult TblGetPosition(TTableHandle* h, int32_t* position);
TResult TblGotoPosition(TTableHandle* h, int32_t position);
TResult TblRecordCount(TTableHandle* h, int32_t* count);
void TblUpdateRecordNumber(TTableHandle* h);
// Within the block held, moves the current record forward over the deleted
// records and those whose image begins below key (n bytes compared as
// CompareKeyBytes does), to the first live record that does not, or to the
// block's last record; its number is brought up to date. A step forward by
// TblNext at a time ends on the same record; nothing is read or copied. Does
// nothing when no record is held or key is longer than a record's image.
void TblSkipBelowInBlock(TTableHandle* h, const uint8_t* key, size_t n);

// ---- Prefix seek ------------------------------------------------------------
// Makes current the first live record, in storage order, whose image is not below key
// (its first n bytes compared with CompareKeyBytes). With the side index open the scan
// starts at the first record of the data block the index leads to (key padded with zero
// bytes to keyWidth for the walk), else at the table's first block; the records of that
// block below key are passed over in place, the rest stepped over with TblNext. On tblOk
// image (DataSize bytes, may be null) holds the record and *begins says whether its first
// n bytes equal key. tblAtEnd when no record is not below key, or when key is longer than
// a record image or an index entry;
// another code when a block cannot be read. The current record is then undefined: the
// caller restores its saved position.
TResult TblSeekKey(TTableHandle* h, const uint8_t* key, size_t n, size_t keyWidth, uint8_t* image,
                   bool* begins);

// ---- Positioning by record number (a walk's end without the walk) ----------
// Whether record numbers rise along the walk forward, and the walk back meets
// the same records in reverse, so that a number's record can be found without
// stepping. Builds the record-number map when it is missing or stale; within a
// search (TblSearchScope) on a watched handle, the map found current is served
// without asking the file's stamp again until the watch sees a change.
bool TblRecNoAscends(TTableHandle* h);
// Makes current, with its RecNo, the live record on which a walk toward value
// ends: direction > 0 the first whose number is at least value, else the last
// whose number is at most value. tblOk when there is one; when there is none, tblAtEnd
// (forward) or 11 (back) with the last or the first live record current;
// tblBufferEmpty when the table holds no live record; tblCannotSeek when numbers do not ascend
// (TblRecNoAscends false) or the record cannot be reached. Reads only the blocks
// it lands on and those of the deleted records it steps over.
TResult TblSeekRecNo(TTableHandle* h, int32_t value, int direction);
// Drops the record-number map and the kept data blocks; every write to the table calls it.
void TblForgetRecNoMap(TTableHandle* h);

// ---- Field values ----------------------------------------------------------
// fieldNo 1..FieldCount; value may be null (blank test only).
// A dBASE number that an integer kind cannot hold whole returns
// tblValueOutOfRange with the value buffer untouched (TblGetNumber reads it whole).
TResult TblGetField(TTableHandle* h, uint16_t fieldNo, const uint8_t* image, uint8_t* value,
                    uint8_t* blank);
// A dBASE number column whose stored text is only spaces and "*" marks is blank.
bool TblIsBlankField(const TTableHandle* h, const TFieldDesc& d, const uint8_t* stored);
// 0, or tblValueOutOfRange as TblGetField.
TResult TblDecodeValue(const TTableHandle* h, const TFieldDesc& d, uint8_t* scratch);

// ---- Numbers whole, as their text says -------------------------------------
// dBASE stores numbers as text, whatever kind its column maps to. Read whole, a
// number written without point or exponent that fits 64 bits is nfInteger;
// any other the nearest double, nfReal. Text that is no number reads as the
// integer 0, as TblGetField reads it. A FoxPro currency (Y) is read whole as
// its stored count of ten-thousandths, nfTenThousandths: exact where the
// double TblGetField gives is not (past about 15 digits).
enum TNumberForm : uint8_t { nfInteger, nfReal, nfTenThousandths };
struct TNumberValue {
  int64_t Integer = 0;  // the value when Form is nfInteger; 10000 times it when nfTenThousandths
  double Real = 0;      // the value when Form is nfReal
  TNumberForm Form = nfInteger;
};
// Whether field d of h holds number text: the dBASE and FoxPro N and F columns
// (ftSmallint, ftInteger, ftFloat), not the FoxPro binary numbers.
inline bool TblIsNumberText(const TTableHandle* h, const TFieldDesc& d);
// Whether field d of h is a FoxPro currency column: a 64-bit count of ten-thousandths.
inline bool TblIsFoxCurrency(const TTableHandle* h, const TFieldDesc& d);
// Whether field d of h is read and written whole (TblGetNumber, TblSetNumber):
// number text, or a FoxPro currency.
inline bool TblHasWholeNumber(const TTableHandle* h, const TFieldDesc& d) {
  return TblIsNumberText(h, d) || TblIsFoxCurrency(h, d);
}
// The number field fieldNo of image holds, whole; blank as TblGetField sets it
// (number untouched when blank; number may be null). tblInvalidHandle without a handle;
// tblInvalidFieldDesc for a field that is not there, does not lie inside the image, or is not read
// whole (TblHasWholeNumber).
TResult TblGetNumber(TTableHandle* h, uint16_t fieldNo, const uint8_t* image,
                     TNumberValue* number, uint8_t* blank);

// ---- A record's values at once ----------------------------------------------
// Every field of one record decoded in one call, each value exactly as
// TblGetField gives it: field n's value at Value(n) (ValueSize bytes, text
// followed by its zero byte), Blanks[n - 1] 1 when the field is blank (its
// value bytes are then left as they were, as TblGetField leaves them). Laid
// out for a table by the first call with it, and reused record after record.
struct TRecordValues {
  std::vector<uint8_t> Values;
  std::vector<uint32_t> Offsets;  // of each field's value in Values
  std::vector<uint8_t> Blanks;
  std::vector<uint8_t> Readers;  // how each field is read (engine/record_values.cpp)
  std::vector<uint8_t> Image;    // the record image TblNextValues stepped onto
  // Set by the caller: every field read whole (TblHasWholeNumber) hands out its
  // number whole, a TNumberValue as TblGetNumber gives it, in place of the
  // value TblGetField gives. Changing it lays the values out anew.
  bool WholeNumbers = false;
  const TTableHandle* LaidOutFor = nullptr;
  bool LaidOutWhole = false;

  const uint8_t* Value(uint16_t fieldNo) const { return Values.data() + Offsets[fieldNo - 1]; }
};
// The values of every field of image (DataSize bytes). 5 without a handle or
// values; tblInvalidFieldDesc when image is null or a field does not lie inside the record image.
TResult TblGetRecordValues(TTableHandle* h, const uint8_t* image, TRecordValues* values);
// TblNext into values->Image, then TblGetRecordValues of it: the step's result
// when it does not land on a record (nothing decoded), else the decoding's.
TResult TblNextValues(TTableHandle* h, TRecordValues* values, TRecordInfo* info);

// The live records of one block decoded at once, in rows laid out as
// TRecordValues lays out one record: row r (0 <= r < Count) is, value for
// value, what TblNextValues gives for the r-th record of the call's walk. A
// blank field's value bytes are unspecified. Images[r] points at row r's record
// image (DataSize bytes) inside the block the table holds: it stays valid until
// the table is next stepped, positioned, written or closed.
struct TBlockValues {
  std::vector<uint8_t> Values;  // row after row, RowSize bytes each
  std::vector<uint8_t> Blanks;  // row after row, one flag a field
  std::vector<const uint8_t*> Images;
  std::vector<int32_t> RecNos;
  std::vector<uint32_t> Offsets;  // of each field's value in a row
  std::vector<uint8_t> Readers;   // how each field is read (engine/record_values.cpp)
  std::vector<uint8_t> Image;     // a record copied out when the block cannot be read in place
  size_t RowSize = 0;
  size_t Count = 0;
  bool WholeNumbers = false;  // as in TRecordValues
  const TTableHandle* LaidOutFor = nullptr;
  bool LaidOutWhole = false;

  const uint8_t* Value(size_t row, uint16_t fieldNo) const {
    return Values.data() + row * RowSize + Offsets[fieldNo - 1];
  }
  bool Blank(size_t row, uint16_t fieldNo) const {
    return Blanks[row * Offsets.size() + fieldNo - 1] != 0;
  }
};
// Steps as TblNext does onto the next live record, then on over the live
// records behind it in the same block, decoding each; the last one decoded is
// the current record, so that TblNext and this call go on behind it. The step's
// result when it lands on no record (Count 0); tblInvalidHandle without a handle or values,
// tblInvalidFieldDesc when a field does not lie inside the record image. When a record cannot be
// decoded it is the current one, the rows before it stand, and the decoding's
// result is given.
TResult TblNextBlockValues(TTableHandle* h, TBlockValues* values);

// ---- Writing -------------------------------------------------------------
// Routines on the current record return tblBufferEmpty and change nothing when none is current.
TResult TblBlankRecord(TTableHandle* h, uint8_t* image);
TResult TblSetField(TTableHandle* h, uint16_t fieldNo, uint8_t* image, const uint8_t* value);
// As TblSetField for a record image of the caller's own (a new record): the current
// record, if any, is left alone and none is needed.
TResult TblSetImageField(TTableHandle* h, uint16_t fieldNo, uint8_t* image, const uint8_t* value);
// A dBASE number whose text is wider than its field makes TblSetField,
// TblSetImageField, TblEncodeValue and the two below return tblValueOutOfRange,
// and nothing is changed: a number is never stored cut.
// scratch: the value followed by zero bytes, max(FileWidth, ValueSize) + 256 bytes.
TResult TblEncodeValue(const TTableHandle* h, const TFieldDesc& d, uint8_t* scratch);
// As TblSetField and TblSetImageField, for a field written whole (TblHasWholeNumber,
// else 14) and a number whole, whatever the field's kind holds. Number text: its
// digits, or the double with the field's decimals, right-aligned in the field. A
// FoxPro currency: the count of ten-thousandths; a number it cannot hold exactly
// (past 64 bits, or a double with more than four decimals) returns
// tblValueOutOfRange and changes nothing.
TResult TblSetNumber(TTableHandle* h, uint16_t fieldNo, uint8_t* image,
                     const TNumberValue& number);
TResult TblSetImageNumber(TTableHandle* h, uint16_t fieldNo, uint8_t* image,
                          const TNumberValue& number);
TResult TblWriteRecord(TTableHandle* h, const uint8_t* image);
// A record that is deleted already returns tblRecordDeleted and changes nothing.
TResult TblDeleteRecord(TTableHandle* h);
TResult TblAppendRecord(TTableHandle* h, const uint8_t* image);
// Stores the record at the end, as TblAppendRecord does.
TResult TblInsertRecord(TTableHandle* h, const uint8_t* image);
enum TTableCounter { tcRecordCount, tcDeletedCount };
// Stores the handle's counter in the header where the family keeps it there
// (Paradox records, Clarion deleted records); 0 when there is nothing to store.
// Results: tblOk, tblInvalidHandle without a handle, tblCannotSeek or tblCannotWrite when the write
// fails.
TResult TblWriteHeaderCounter(TTableHandle* h, TTableCounter counter);

inline bool TblIsNumberText(const TTableHandle* h, const TFieldDesc& d) {
  if (!h || !IsDBaseFamily(h->Format) || d.SubKind == kSubKindBinary) return false;
  return d.Kind == ftSmallint || d.Kind == ftInteger || d.Kind == ftFloat;
}

inline bool TblIsFoxCurrency(const TTableHandle* h, const TFieldDesc& d) {
  return h && IsFoxProFamily(h->Format) && d.Kind == ftCurrency &&
         d.SubKind == kSubKindBinary && d.FileWidth == 8;
}
