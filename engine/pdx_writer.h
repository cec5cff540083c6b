// Writer of new Paradox 7 tables and their primary index files.
//
// The caller hands records in ascending byte order of the first column (the
// primary key). The writer fills data blocks one after the other, chains them
// 1 -> 2 -> ... -> N, and on Finish writes the table header and a primary
// index whose top block is block 1. Both files are first written under a
// temporary name and renamed into place only when complete, so a failed build
// never leaves a half-written table behind.
//
// Table and index headers: their layout, and what the writer stores (column
// W), are described once, in engine/paradox.h; the index entries and the walk
// that reads them in engine/pdx_index.h. Both headers are 2048 bytes. Table:
// file type 0, one primary-key field, binary sort order, version 0C. After the
// field information: a table-name pointer (0), n field-name pointers (0), the
// table name zero-filled to 261 bytes, the field names each ending in a zero
// byte, the field numbers 1..n and the sort order name "ascii" in 9 bytes.
// Data block n starts at 2048 + (n - 1) * block size: the block header
// (engine/paradox.h), then the records back to back.
//
// Primary index file (.PX layout): file type 1; record length = entry size
// E (key size + 6), records = entries on all levels, root block 1, the number
// of levels, one key field whose information lies at 88, then the table-name
// pointer (0) and the index file's name in 261 bytes.
// Index block n starts at 2048 + (n - 1) * block size; block header as in
// the table. Entry: key bytes as the table stores them (the first key of the
// child; for a data block that begins inside a run of equal text keys, that
// key with a 01 byte in place of its first zero byte, the smallest key above
// it, so that a search for the run's key is led to where the run begins), then three Paradox
// short integers (high byte first, top bit inverted): child block number,
// records under the child, 0. Block 1 holds the top level; below it follow
// the lower levels in order, the lowest (one entry per data block, pointing
// at data blocks) last. Counts above 32767 are stored as 32767.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/paradox.h"
#include "engine/tbl.h"

// Paradox field type codes this writer accepts.
enum TPdxFieldType : uint8_t {
  pxtAlpha = 0x01,
  pxtDate = 0x02,
  pxtShort = 0x03,
  pxtLong = 0x04,
  pxtCurrency = 0x05,
  pxtNumber = 0x06,
  pxtLogical = 0x09,
  pxtTime = 0x14,
  pxtTimestamp = 0x15,
  pxtAutoInc = 0x16,
  pxtBytes = 0x18,
  // Columns whose content lies in the memo file (engine/pdx_memo.h): the field's
  // size is the leading part kept in the record plus the 10-byte reference.
  pxtMemo = 0x0C,
  pxtBlob = 0x0D,
  pxtFmtMemo = 0x0E,
  pxtOle = 0x0F,
  pxtGraphic = 0x10,
};

// Whether a field of this type keeps its content in the memo file.
constexpr bool IsPdxMemoType(uint8_t type) { return type >= pxtMemo && type <= pxtGraphic; }

struct TPdxField {
  std::string Name;  // at most 25 characters, no zero byte
  uint8_t Type = pxtAlpha;
  uint8_t Size = 0;  // bytes in the record
};

struct TPdxTableDef {
  std::string TableName;          // stored in the headers, e.g. "er.dat"
  std::vector<TPdxField> Fields;  // Fields[0] is the primary key
  uint8_t BlockKiB = kPdxDefaultBlockKiB;  // 1 to 4
  uint16_t CodePage = 1250;
  uint32_t Stamp = 0;  // pair stamp written into the table's and the index's header; 0 = none
  // Where the memo file goes; empty: beside the table (MemoPath() tells where).
  std::string MemoPath;
};

constexpr int32_t kPdxMaxBlocks = 32767;  // block numbers are stored as signed shorts

// Records of recordSize bytes that a table of the writer can hold: kPdxMaxBlocks full
// data blocks of blockSize bytes. The one rule for what a dictionary direction holds.
inline int64_t PdxTableCapacity(int32_t recordSize, int32_t blockSize = kPdxDefaultBlockSize) {
  return int64_t{TblRecordsPerBlock(blockSize, recordSize)} * kPdxMaxBlocks;
}

class TBufferedOut;

// Writes one new table (and optionally its primary index).
// Results: tblOk; tblCannotOpen when a file cannot be created; tblCannotWrite when a write fails;
// tblInvalidFieldDesc for a field list the format cannot hold; tblInvalidIndexDesc for a record
// whose key sorts below the previous one or a table too large for 16-bit block numbers.
//
// Memo columns (pxtMemo, pxtBlob, pxtFmtMemo, pxtOle, pxtGraphic; size 10 or
// more): a table that has one gets a memo file beside it, MemoPath(): the table's
// path up to its last '.', then ".MB" (re.dat -> re.MB), as TblOpenMemo finds
// it. A stream of records with memos is written as:
//   TPdxTableDef def;  // e.g. headword alpha 32, short translation alpha 75,
//                      // article {"ARTICLE", pxtBlob, 10 + leading part}
//   w.Create("re.dat", "re.dx", def);
//   for each record in key order:
//     std::vector<uint8_t> r(w.RecordSize());      // the other columns as stored
//     w.PutMemo(r.data(), 2, articleBytes);        // field index 2: the article
//     w.Add(r.data());
//   w.Finish();                                    // re.MB, re.dat and re.dx in place
// PutMemo keeps content that fits the leading part in the record alone; longer
// content goes into the memo file, its first bytes into the leading part: up to
// 3760 bytes into a sub-allocated block shared with other short memos (up to 64
// a block, in 16-byte units; the first with room of the last four blocks, which
// lie side by side), longer content (and every graphic) into a
// single-blob block of its own. Text memos (pxtMemo) are in the table's code page; a blob
// takes any bytes (UTF-8 text loses nothing there). The memo file is written
// under a temporary name too and put in place before the table.
class TPdxTableWriter {
 public:
  TPdxTableWriter();
  ~TPdxTableWriter();  // an unfinished table is abandoned: its files are removed
  TPdxTableWriter(const TPdxTableWriter&) = delete;
  TPdxTableWriter& operator=(const TPdxTableWriter&) = delete;

  // indexPath may be empty: then no index is written.
  TResult Create(const std::string& dataPath, const std::string& indexPath,
                 const TPdxTableDef& def);
  // record: RecordSize() bytes in the stored form.
  TResult Add(const uint8_t* record);
  // Stores content as the memo of field `field` (0-based, a memo column) of a
  // record about to be added: into the memo file unless it fits the leading part,
  // then the reference into the field. Results: tblOk; tblInvalidFieldDesc for a field that is not
  // a memo column; tblInvalidFile for content too long for the memo file; tblCannotWrite when a
  // write fails.
  TResult PutMemo(uint8_t* record, size_t field, TBytes content);
  // Stores content in a single-blob block of its own that no record refers to, at
  // the end of the memo file; *offset (may be null) receives the block's offset.
  // Called before the first PutMemo, the block starts at byte 4096, after the
  // header block. Results as PutMemo.
  TResult PutBlock(TBytes content, uint32_t* offset);
  // Writes the last block, the header and the index; renames the files into place
  // (the memo file first).
  TResult Finish();
  // placed is called once a record, in the order the records were added, when its
  // block is written, with the record number readers give it: a run of equal keys
  // moved whole into the next block leaves its block short, and record numbers then
  // skip the slots it leaves free.
  void OnPlaced(std::function<void(int32_t recNo)> placed) { placed_ = std::move(placed); }
  // The memo file written beside the table; empty when the table has no memo column.
  const std::string& MemoPath() const { return memoPath_; }

  uint16_t RecordSize() const { return recordSize_; }
  int32_t RecordCount() const { return recordCount_; }
  int32_t BlockCount() const { return blockCount_; }
  int32_t IndexLevels() const { return indexLevels_; }

 private:
  TResult FlushBlock(int32_t records);
  void AddBlockKey(const uint8_t* firstKey);
  TResult WriteIndex();
  void Abandon();

  TResult CreateMemoFile();
  TResult PutSubAllocated(TMutableBytes stored, TBytes content);
  // Appends the sub-allocated blocks being filled (first, the first `count` of them;
  // they lie in file order, the next ones in the memo file).
  TResult CloseSubBlocks(size_t count = SIZE_MAX);

  TPdxTableDef def_;
  std::string dataPath_, indexPath_, memoPath_;
  std::unique_ptr<TBufferedOut> data_;
  std::unique_ptr<TBufferedOut> memo_;
  int64_t memoEnd_ = 0;       // where the next memo block goes
  // A sub-allocated block being filled: a memo goes into the first of them with room,
  // a few kept open at once so that a memo too long for one can fill another.
  struct TSubBlock {
    std::vector<uint8_t> Bytes;
    int64_t At = 0;    // its place in the memo file (reserved in memoEnd_)
    size_t Used = 0;   // its bytes in use
    size_t Count = 0;  // its entries in use
  };
  std::vector<TSubBlock> subs_;  // in file order, right before memoEnd_
  uint16_t recordSize_ = 0;
  uint16_t keySize_ = 0;
  int32_t blockSize_ = 0;
  int32_t perBlock_ = 0;
  int32_t recordCount_ = 0;
  int32_t blockCount_ = 0;
  int32_t indexLevels_ = 0;
  std::vector<uint8_t> block_;      // records of the block being filled
  std::vector<uint8_t> zeros_;      // one block of zero bytes
  int32_t held_ = 0;                // records in block_
  std::vector<uint8_t> blockKeys_;  // index key of every written block
  std::vector<uint8_t> lastKey_;    // key of the last record written
  std::vector<int32_t> blockRecords_;
  std::function<void(int32_t)> placed_;
  bool failed_ = false;
};

// Builds the header bytes of a table or index file (kHeadSize bytes).
// fileType 0 = keyed table, 1 = primary index. Returns tblInvalidFieldDesc when the field
// list is empty or does not fit the header.
TResult PdxBuildHeader(const TPdxTableDef& def, uint8_t fileType, uint16_t recordSize,
                       int32_t records, int32_t blocks, int32_t root, int32_t levels,
                       std::vector<uint8_t>* header);
