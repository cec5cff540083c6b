// Writer of new Paradox 7 tables and their primary index files.
//
// The caller hands records in ascending byte order of the first column (the
// primary key). The writer fills data blocks one after the other, chains them
// 1 -> 2 -> ... -> N, and on Finish writes the table header and a primary
// index whose top block is block 1. Both files are first written under a
// temporary name and renamed into place only when complete, so a failed build
// never leaves a half-written table behind.
//
// Table file (.DB layout, all values little-endian unless said otherwise):
//   OFFSET SIZE MEANING
//   0      2    record size in bytes
//   2      2    header size = file offset of data block 1 (always 2048)
//   4      1    file type: 0 = keyed table
//   5      1    block size in KiB (1 to 4)
//   6      4    number of records
//   10     2    next block to use (= number of blocks)
//   12     2    number of blocks in the file
//   14     2    first block of the chain (0 when empty)
//   16     2    last block of the chain (0 when empty)
//   18     2    change counter
//   22     4    pair stamp (engine/pdx_stamp.h), also in the index header
//   33     2    number of fields
//   35     2    number of primary-key fields (1)
//   37     4    encryption marker FF00FF00 (no password)
//   41     1    sort order: 0 = binary ("ascii")
//   45     2    change counters
//   57     1    file version: 0C = Paradox 7
//   58     2    maximum blocks (= number of blocks)
//   62     2    1F 0F
//   81     2    bytes of header in use
//   86     1    20
//   88     2    version 010C, again at 90
//   100    2    highest field id (fields + 1)
//   102    2    size of the field section
//   106    2    DOS code page (1250)
//   108    2    01 01
//   120    2n   field information: type code, size in bytes
//   +      4    table-name pointer (not used by readers; 0)
//   +      4n   field-name pointers (0)
//   +      261  table name, zero-filled
//   +      ...  field names, each ending in a zero byte
//   +      2n   field numbers 1..n
//   +      9    sort order name "ascii", zero-filled
// Data block n starts at 2048 + (n - 1) * block size:
//   0      2    next block (0 = none)
//   2      2    previous block (0 = none)
//   4      2    (records in block - 1) * record size, signed
//   6      ...  records back to back
//
// Primary index file (.PX layout): header as above with these differences:
//   0      2    entry size E = key size + 6
//   4      1    file type: 1 = primary index
//   6      4    number of entries on all levels
//   10..17      blocks, first and last block of the index
//   30     2    root block number (always 1)
//   32     1    number of index levels
//   33     2    number of key fields (1)
//   88     2    key field information: type code, size
//   90     4    table-name pointer (0), then the table name, 261 bytes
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
  uint8_t BlockKiB = 4;           // 1 to 4
  uint16_t CodePage = 1250;
  uint32_t Stamp = 0;  // pair stamp written into the table's and the index's header; 0 = none
};

constexpr int32_t kPdxHeaderSize = 2048;
constexpr int32_t kPdxMaxBlocks = 32767;  // block numbers are stored as signed shorts

class TPdxOutFile;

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
  std::unique_ptr<TPdxOutFile> data_;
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

// Builds the header bytes of a table or index file (kPdxHeaderSize bytes).
// fileType 0 = keyed table, 1 = primary index. Answers 14 when the field
// list is empty or does not fit the header.
TResult PdxBuildHeader(const TPdxTableDef& def, uint8_t fileType, uint16_t recordSize,
                       int32_t records, int32_t blocks, int32_t root, int32_t levels,
                       std::vector<uint8_t>* header);
