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
#include <memory>
#include <string>
#include <vector>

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
};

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
};

constexpr int32_t kPdxMaxBlocks = 32767;  // block numbers are stored as signed shorts

class TBufferedOut;

// Writes one new table (and optionally its primary index).
// Results: 0; 2 when a file cannot be created; 10 when a write fails;
// 14 for a field list the format cannot hold; 15 for a record whose key
// sorts below the previous one or a table too large for 16-bit block numbers.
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
  // Writes the last block, the header and the index; renames both files into place.
  TResult Finish();

  uint16_t RecordSize() const { return recordSize_; }
  int32_t RecordCount() const { return recordCount_; }
  int32_t BlockCount() const { return blockCount_; }
  int32_t IndexLevels() const { return indexLevels_; }

 private:
  TResult FlushBlock(int32_t records);
  void AddBlockKey(const uint8_t* firstKey);
  TResult WriteIndex();
  void Abandon();

  TPdxTableDef def_;
  std::string dataPath_, indexPath_;
  std::unique_ptr<TBufferedOut> data_;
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
  bool failed_ = false;
};

// Builds the header bytes of a table or index file (kHeadSize bytes).
// fileType 0 = keyed table, 1 = primary index. Answers 14 when the field
// list is empty or does not fit the header.
TResult PdxBuildHeader(const TPdxTableDef& def, uint8_t fileType, uint16_t recordSize,
                       int32_t records, int32_t blocks, int32_t root, int32_t levels,
                       std::vector<uint8_t>* header);
