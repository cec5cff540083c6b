/*
 * Writes a Paradox table, its memo file and its primary index in one pass over records handed in
 * by ascending key. Create checks the definition and opens the files under temporary names.
 * PutMemo fills the memo field of a record, which Add then takes. FlushBlock sends out full blocks
 * and notes the first key and record count of each. Finish writes the header with the final
 * counts, builds the index from those notes and renames everything into place. A failed block
 * write sets failed_, after which further calls are refused.
 */
#include "engine/pdx_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/bytes.h"
#include "engine/companion_names.h"
#include "engine/head.h"
#include "engine/paradox.h"
#include "engine/pdx_index.h"
#include "engine/pdx_memo.h"
#include "engine/pdx_stamp.h"

// A new file written through a large buffer; positioned writes for the header.
// The writing itself is TOsFile's.
class TBufferedOut {
 public:
  bool Create(const std::string& path) {
    buffer_.reserve(kBufferSize);
    return file_.Create(path);
  }
  // Bytes gather in buffer_ and belong at offset_, the file position of the first byte held. Data
  // of kBufferSize or more skips the buffer; by then the buffer is empty, since the test above has
  // flushed whatever was in it.
  bool Append(const uint8_t* data, size_t n) {
    if (buffer_.size() + n > kBufferSize && !Flush()) return false;
    if (n >= kBufferSize) {
      const bool ok = file_.WriteAt(offset_, data, n);
      offset_ += static_cast<int64_t>(n);
      return ok;
    }
    buffer_.insert(buffer_.end(), data, data + n);
    return true;
  }
  // Flushes first, so that the bytes being patched are already in the file and a later flush
  // cannot write over the patch. offset_ stays as it is, so appending goes on at the end.
  bool WriteAt(int64_t offset, const uint8_t* data, size_t n) {
    return Flush() && file_.WriteAt(offset, data, n);
  }
  // The buffer is emptied and offset_ moves on even when the write fails, so a false result is
  // final: the bytes are not kept for another try.
  bool Flush() {
    if (buffer_.empty()) return true;
    const bool ok = file_.WriteAt(offset_, buffer_.data(), buffer_.size());
    offset_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
    return ok;
  }
  // Writes what is held and closes the file; false when either fails.
  bool Close() {
    // The file is closed even when the flush fails; the result then reports the failure.
    const bool flushed = !file_.IsOpen() || Flush();
    return file_.Close() && flushed;
  }
  // Only sets where the next flush lands, so it must be called while nothing is held. Create uses
  // it to leave room for the header, which Finish writes.
  void SeekEnd(int64_t offset) { offset_ = offset; }

 private:
  static constexpr size_t kBufferSize = 256 << 10;
  TOsFile file_;
  int64_t offset_ = 0;
  std::vector<uint8_t> buffer_;
};

namespace {

// Fixed room for the name in the header. Names must be shorter than this, so at least one zero
// byte ends them.
constexpr size_t kTableNameSize = 261;
constexpr size_t kMaxFieldNameLength = 25;
// Ceiling for the record count stored in an index entry; WriteIndex cuts larger sums down to it.
constexpr int32_t kMaxShortCount = 32767;

std::string TempName(const std::string& path) { return path + ".part"; }

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names are stored one after another, each ended by a zero byte, so an empty name or one with a
// zero inside would shift the names after it. A memo field needs at least the 10 bytes of its
// reference; exactly 10 leaves no leading part.
bool ValidField(const TPdxField& f) {
  if (f.Name.empty() || f.Name.size() > kMaxFieldNameLength) return false;
  if (f.Name.find('\0') != std::string::npos) return false;
  if (IsPdxMemoType(f.Type)) return f.Size >= kPdxMemoRefSize;
  return f.Size > 0;
}

TColumnType MemoKind(uint8_t type) {
  switch (type) {
    case pxtMemo:
      return ftMemo;
    case pxtFmtMemo:
      return ftFmtMemo;
    case pxtOle:
      return ftParadoxOle;
    case pxtGraphic:
      return ftGraphic;
    default:
      return ftBlob;
  }
}

// The memo file of a table, named by TblCompanionNames.
std::string MemoPathOf(const std::string& dataPath) {
  return TblCompanionNames(dataPath).ParadoxMemo;
}

// number counts from 1, so the first block gets 0 as its previous block, and the block equal to
// last gets 0 as its next. The third field is the offset of the last record from the first: 3
// records of 100 bytes give 200. records must be at least 1, or that offset turns negative.
void BuildBlockHeader(uint8_t* p, int32_t number, int32_t last, int32_t records, int32_t recSize) {
  TMutableBytes b(p, kParadoxBlockHeader);
  // Three fields inside the block header's kParadoxBlockHeader bytes: they cannot fail.
  (void)WriteU16LE(b, kPdxBlockNextAt, static_cast<uint16_t>(number < last ? number + 1 : 0));
  (void)WriteU16LE(b, kPdxBlockPrevAt, static_cast<uint16_t>(number - 1));
  (void)WriteU16LE(b, kPdxBlockLastAt,
                   static_cast<uint16_t>(static_cast<int16_t>((records - 1) * recSize)));
}

}  // namespace

// Everything is checked before header is touched, so a refused definition leaves it unchanged.
// Create relies on this by calling it with zero counts merely to test the definition. blocks and
// root are cut to 16 bits, so callers must keep them within kPdxMaxBlocks.
TResult PdxBuildHeader(const TPdxTableDef& def, uint8_t fileType, uint16_t recordSize,
                       int32_t records, int32_t blocks, int32_t root, int32_t levels,
                       std::vector<uint8_t>* header) {
  const bool isIndex = fileType == 1;
  // An index header describes the key, the first field: there must be one.
  const size_t n = isIndex ? std::min<size_t>(def.Fields.size(), 1) : def.Fields.size();
  if (n == 0 || n > 255 || def.TableName.size() >= kTableNameSize) return tblInvalidFieldDesc;
  if (def.BlockKiB < 1 || def.BlockKiB > 4) return tblInvalidFieldDesc;
  size_t namesSize = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!ValidField(def.Fields[i])) return tblInvalidFieldDesc;
    namesSize += def.Fields[i].Name.size() + 1;
  }
  const size_t infoAt = isIndex ? kPdxFieldInfo3At : kPdxFieldInfoAt;
  // The name follows 2 bytes per field (type, size) and 4 more bytes; a table has another 4 bytes
  // per field before it. For a table with the fields ID and Name, namesSize is 3 + 5 = 8, the name
  // lies at infoAt + 16 and used comes to infoAt + 298.
  const size_t nameAt = infoAt + 2 * n + 4 + (isIndex ? 0 : 4 * n);
  const size_t used =
      isIndex ? nameAt + kTableNameSize : nameAt + kTableNameSize + namesSize + 2 * n + 9;
  // The copies and indexed writes below have no checks of their own; this test is what keeps them
  // inside the header.
  if (used > static_cast<size_t>(kHeadSize)) return tblInvalidFieldDesc;

  header->assign(kHeadSize, 0);
  TMutableBytes h(*header);
  const uint16_t count = static_cast<uint16_t>(blocks);
  HeadPutU16LE<kPdxRecordSizeAt>(h, recordSize);
  HeadPutU16LE<kPdxHeaderSizeAt>(h, kHeadSize);
  HeadPutU8<kPdxFileTypeAt>(h, fileType);
  HeadPutU8<kPdxBlockKiBAt>(h, def.BlockKiB);
  HeadPutU32LE<kPdxRecordsAt>(h, static_cast<uint32_t>(records));
  HeadPutU16LE<kPdxNextBlockAt>(h, count);
  HeadPutU16LE<kPdxFileBlocksAt>(h, count);
  HeadPutU16LE<kPdxFirstBlockAt>(h, static_cast<uint16_t>(blocks > 0 ? 1 : 0));
  HeadPutU16LE<kPdxLastBlockAt>(h, count);
  HeadPutU16LE<kPdxChangeCountAt>(h, 1);
  // The index header is built from a copy of the same definition, so both files carry the same
  // stamp and PdxIndexStampMatches accepts the pair.
  HeadPutU32LE<kPdxStampOffset>(h, def.Stamp);
  HeadPutU16LE<kPdxRootAt>(h, static_cast<uint16_t>(root));
  HeadPutU8<kPdxLevelsAt>(h, static_cast<uint8_t>(levels));
  HeadPutU16LE<kPdxFieldCountAt>(h, static_cast<uint16_t>(n));
  HeadPutU16LE<kPdxKeyFieldsAt>(h, isIndex ? 0 : 1);
  HeadPutU32LE<kPdxEncryptionAt>(h, isIndex ? 0 : 0xFF00FF00u);
  HeadPutU8<kPdxSortOrderAt>(h, 0);  // binary sort order, the order of the stored bytes
  HeadPutU16LE<kPdxChangeCountsAt>(h, 0x0102);
  HeadPutU8<kPdxVersionAt>(h, 0x0C);
  HeadPutU16LE<kPdxMaxBlocksAt>(h, count);
  HeadPutU16LE<kPdxMarks62At>(h, 0x0F1F);
  HeadPutU16LE<kPdxHeaderInUseAt>(h, static_cast<uint16_t>(used));
  HeadPutU8<kPdxMark86At>(h, 0x20);
  if (!isIndex) {
    HeadPutU16LE<kPdxVersionWordAt>(h, 0x010C);
    HeadPutU16LE<kPdxVersionWord2At>(h, 0x010C);
    HeadPutU16LE<kPdxHighFieldIdAt>(h, static_cast<uint16_t>(n + 1));
    HeadPutU16LE<kPdxFieldSectionAt>(
        h, static_cast<uint16_t>(0x20 + 6 * n + 4 + kTableNameSize + namesSize));
    HeadPutU16LE<kPdxCodePageAt>(h, def.CodePage);
    HeadPutU16LE<kPdxMarks108At>(h, 0x0101);
    HeadPutU16LE<kPdxFieldSection2At>(
        h, static_cast<uint16_t>(0x18 + 8 * n + 4 + kTableNameSize + namesSize + 8));
  }
  for (size_t i = 0; i < n; ++i) {
    h[infoAt + 2 * i] = def.Fields[i].Type;
    h[infoAt + 2 * i + 1] = def.Fields[i].Size;
  }
  // No terminator is written here or after the field names: the header was zeroed, and each name's
  // room includes at least one byte left at zero.
  std::memcpy(&h[nameAt], def.TableName.data(), def.TableName.size());
  if (isIndex) return tblOk;
  size_t at = nameAt + kTableNameSize;
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(&h[at], def.Fields[i].Name.data(), def.Fields[i].Name.size());
    at += def.Fields[i].Name.size() + 1;
  }
  // Inside the `used` bytes checked against the header size above: cannot fail.
  for (size_t i = 0; i < n; ++i, at += 2) (void)WriteU16LE(h, at, static_cast<uint16_t>(i + 1));
  std::memcpy(&h[at], "ascii", 5);
  return tblOk;
}

TPdxTableWriter::TPdxTableWriter() = default;

TPdxTableWriter::~TPdxTableWriter() { Abandon(); }

// data_ being set marks unfinished output. Finish resets it last, so a finished table is not
// touched here, while a Finish that failed still gets its temporary files removed, at the latest
// by the destructor.
void TPdxTableWriter::Abandon() {
  if (!data_) return;
  data_.reset();
  std::remove(TempName(dataPath_).c_str());
  if (!indexPath_.empty()) std::remove(TempName(indexPath_).c_str());
  subs_.clear();
  if (memo_) {
    memo_.reset();
    std::remove(TempName(memoPath_).c_str());
  }
}

TResult TPdxTableWriter::CreateMemoFile() {
  memo_ = std::make_unique<TBufferedOut>();
  const std::vector<uint8_t> header = PdxMemoHeaderBlock();
  if (!memo_->Create(TempName(memoPath_))) {
    memo_.reset();
    return tblCannotOpen;
  }
  if (!memo_->Append(header.data(), header.size())) return tblCannotWrite;
  // Blocks are whole chunks of 4096 bytes, so memoEnd_ stays a multiple of 4096, which the
  // references need to keep their low byte free for the entry index.
  memoEnd_ = static_cast<int64_t>(header.size());
  subs_.clear();
  return tblOk;
}

namespace {

// Where the memos of a sub-allocated block begin: the first 16-byte unit after its entries.
constexpr size_t kSubDataAt =
    (kPdxMemoEntriesAt + kPdxMemoEntryCount * kPdxMemoEntrySize + 15) / 16 * 16;
// The longest memo a sub-allocated block takes.
constexpr size_t kSubMaxMemo = kPdxMemoChunk - kSubDataAt;
// Sub-allocated blocks filled at once: side by side in the file, so that memos of
// records in storage order stay close.
constexpr size_t kOpenSubBlocks = 4;

}  // namespace

// Appends the oldest count blocks in the order they were begun. Each got its offset At when it was
// begun, and Append places bytes strictly one after another, so another order would make the
// references point at the wrong blocks. memoEnd_ does not change: it already counts these blocks.
TResult TPdxTableWriter::CloseSubBlocks(size_t count) {
  count = std::min(count, subs_.size());
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i)
    ok = memo_->Append(subs_[i].Bytes.data(), subs_[i].Bytes.size());
  subs_.erase(subs_.begin(), subs_.begin() + static_cast<ptrdiff_t>(count));
  if (!ok) failed_ = true;
  return ok ? tblOk : tblCannotWrite;
}

// Puts a memo of kSubMaxMemo bytes or less into the first sub-allocated block being
// filled that has room for it (a new one when none has: the oldest of kOpenSubBlocks
// is appended first) and refers to it from stored.
TResult TPdxTableWriter::PutSubAllocated(TMutableBytes stored, TBytes content) {
  // Rounds up to 16-byte units: 100 bytes take 7. The content must not be empty, or the length
  // arithmetic below breaks; PutMemo sends only content longer than the leading part, hence at
  // least one byte.
  const size_t units = (content.size() + 15) / 16;
  auto room = std::find_if(subs_.begin(), subs_.end(), [&](const TSubBlock& b) {
    return b.Count < kPdxMemoEntryCount && b.Used + units * 16 <= b.Bytes.size();
  });
  if (room == subs_.end()) {
    if (subs_.size() == kOpenSubBlocks)
      if (TResult r = CloseSubBlocks(1)) return r;
    if (memoEnd_ + kPdxMemoChunk > INT32_MAX) return tblInvalidFile;
    TSubBlock b;
    b.Bytes.assign(kPdxMemoChunk, 0);
    b.Bytes[kPdxMemoTypeAt] = pmbSubAllocated;
    (void)WriteU16LE(b.Bytes, kPdxMemoChunksAt, 1);  // inside the block
    b.At = memoEnd_;
    b.Used = kSubDataAt;
    memoEnd_ += kPdxMemoChunk;
    subs_.push_back(std::move(b));
    // push_back may have moved the elements, so room is taken anew.
    room = subs_.end() - 1;
  }
  TSubBlock& b = *room;
  const size_t entry = kPdxMemoEntriesAt + b.Count * kPdxMemoEntrySize;
  // Both values fit a byte: the data begins at 336, so the first memo is stored as 21, and the
  // last possible start, 4080, gives 255. The largest memo, 3760 bytes, takes 235 units.
  b.Bytes[entry] = static_cast<uint8_t>(b.Used / 16);
  b.Bytes[entry + 1] = static_cast<uint8_t>(units);
  (void)WriteU16LE(b.Bytes, entry + 2, 1);  // modification number; inside the block
  // The bytes used in the last unit: 100 bytes in 7 units leave 4, and 96 bytes in 6 units give
  // 16, not 0.
  b.Bytes[entry + 4] = static_cast<uint8_t>(content.size() - (units - 1) * 16);  // 1..16
  std::copy(content.begin(), content.end(), b.Bytes.begin() + static_cast<ptrdiff_t>(b.Used));
  const size_t leader = stored.size() - kPdxMemoRefSize;  // the caller checked the size
  std::fill(stored.begin(), stored.end(), uint8_t{0});
  // The leading part is a copy; the block holds the memo from its first byte.
  if (leader > 0) std::memcpy(stored.data(), content.data(), std::min(leader, content.size()));
  // At is a multiple of 4096 and Count is below 64, so the two do not overlap. The third memo of
  // the block at 4096 gets 4096 + 2 = 4098, and FF remains free to mark a single-blob block.
  const uint32_t offsetIndex = static_cast<uint32_t>(b.At) | static_cast<uint32_t>(b.Count);
  (void)WriteU32LE(stored, leader + kPdxMemoRefOffsetAt, offsetIndex);  // inside the field
  (void)WriteU32LE(stored, leader + kPdxMemoRefLengthAt, static_cast<uint32_t>(content.size()));
  (void)WriteU16LE(stored, leader + kPdxMemoRefModAt, 1);
  b.Used += units * 16;
  ++b.Count;
  return tblOk;
}

// Fills the memo field inside the caller's record, so it must be called before that record goes to
// Add, which copies the bytes. Content goes to one of three places: the record alone, a shared
// block, or a block of its own. Graphics never go to a shared block, because one kept in a block
// needs its 8-byte prefix, which PutSubAllocated does not write.
TResult TPdxTableWriter::PutMemo(uint8_t* record, size_t field, TBytes content) {
  if (!data_ || failed_) return tblCannotWrite;
  if (!record || field >= def_.Fields.size() || !IsPdxMemoType(def_.Fields[field].Type) || !memo_)
    return tblInvalidFieldDesc;
  size_t offset = 0;
  for (size_t i = 0; i < field; ++i) offset += def_.Fields[i].Size;
  const TPdxField& f = def_.Fields[field];
  TMutableBytes stored(record + offset, f.Size);
  if (f.Size < kPdxMemoRefSize) return tblInvalidFieldDesc;
  // Short memos share sub-allocated blocks, 64 to a block of 4096 bytes.
  if (content.size() > f.Size - kPdxMemoRefSize && content.size() <= kSubMaxMemo &&
      MemoKind(f.Type) != ftGraphic)
    return PutSubAllocated(stored, content);
  std::vector<uint8_t> block;
  std::string why;
  // A refusal here leaves failed_ and memoEnd_ alone, so the writer can still be used.
  if (memoEnd_ > INT32_MAX ||
      !PdxEncodeMemo(MemoKind(f.Type), content, static_cast<uint32_t>(memoEnd_), 1, stored, &block,
                     &why))
    return tblInvalidFile;
  // The shared blocks being filled have offsets below memoEnd_ but are not yet appended; they must
  // go out first for this block to land at the offset just put into the reference. An empty block
  // means the content lay wholly in the record.
  if (!block.empty() && (CloseSubBlocks() != tblOk || !memo_->Append(block.data(), block.size()))) {
    failed_ = true;
    return tblCannotWrite;
  }
  memoEnd_ += static_cast<int64_t>(block.size());
  return tblOk;
}

TResult TPdxTableWriter::PutBlock(TBytes content, uint32_t* offset) {
  if (!data_ || failed_) return tblCannotWrite;
  if (!memo_) return tblInvalidFieldDesc;
  // A stored field of just 10 bytes has no leading part, so content that is not empty always ends
  // up in a block. The reference itself is dropped: the caller gets the offset instead. Empty
  // content would make no block and is refused.
  std::vector<uint8_t> stored(kPdxMemoRefSize), block;
  std::string why;
  if (content.empty() || memoEnd_ > INT32_MAX ||
      !PdxEncodeMemo(ftBlob, content, static_cast<uint32_t>(memoEnd_), 1, stored, &block, &why))
    return tblInvalidFile;
  if (CloseSubBlocks() != tblOk || !memo_->Append(block.data(), block.size())) {
    failed_ = true;
    return tblCannotWrite;
  }
  if (offset) *offset = static_cast<uint32_t>(memoEnd_);
  memoEnd_ += static_cast<int64_t>(block.size());
  return tblOk;
}

// Drops unfinished output of an earlier Create first. The definition is tested before a file is
// made, so a bad one leaves nothing on disk.
TResult TPdxTableWriter::Create(const std::string& dataPath, const std::string& indexPath,
                                const TPdxTableDef& def) {
  Abandon();
  def_ = def;
  dataPath_ = dataPath;
  indexPath_ = indexPath;
  recordSize_ = 0;
  for (const TPdxField& f : def.Fields) recordSize_ = static_cast<uint16_t>(recordSize_ + f.Size);
  blockSize_ = def.BlockKiB * 1024;
  std::vector<uint8_t> probe;
  TResult r = PdxBuildHeader(def, 0, recordSize_, 0, 0, 0, 0, &probe);
  if (r != tblOk) return r;
  // At least one record must fit a block, otherwise perBlock_ would be 0 and Add could never place
  // one.
  if (recordSize_ == 0 || recordSize_ > blockSize_ - kParadoxBlockHeader)
    return tblInvalidFieldDesc;
  // The key is the first field alone; the header check above has made sure that there is one.
  keySize_ = def.Fields[0].Size;
  perBlock_ = TblRecordsPerBlock(blockSize_, recordSize_);
  recordCount_ = blockCount_ = indexLevels_ = held_ = 0;
  block_.assign(static_cast<size_t>(blockSize_), 0);
  zeros_.assign(static_cast<size_t>(blockSize_), 0);
  blockKeys_.clear();
  lastKey_.clear();
  blockRecords_.clear();
  failed_ = false;
  data_ = std::make_unique<TBufferedOut>();
  if (!data_->Create(TempName(dataPath_))) {
    data_.reset();
    return tblCannotOpen;
  }
  data_->SeekEnd(kHeadSize);
  memoPath_.clear();
  if (std::any_of(def.Fields.begin(), def.Fields.end(),
                  [](const TPdxField& f) { return IsPdxMemoType(f.Type); })) {
    // The memo file is made only when a field can refer to it; without one, memo_ stays null and
    // PutMemo and PutBlock refuse.
    memoPath_ = def.MemoPath.empty() ? MemoPathOf(dataPath) : def.MemoPath;
    if (TResult m = CreateMemoFile()) {
      Abandon();
      return m;
    }
  }
  return tblOk;
}

// Keys are compared as raw bytes, so numbers must already be stored in a form that sorts that way.
// Equal keys are allowed; a smaller one is refused without setting failed_, and the record is not
// taken.
TResult TPdxTableWriter::Add(const uint8_t* record) {
  if (!data_ || failed_) return tblCannotWrite;
  uint8_t* records = block_.data() + kParadoxBlockHeader;
  // After the first record the block always holds the latest one (Add flushes before adding).
  if (held_ > 0 &&
      std::memcmp(record, records + static_cast<size_t>(held_ - 1) * recordSize_, keySize_) < 0)
    return tblInvalidIndexDesc;
  if (held_ == perBlock_) {
    // A run of equal keys that began inside this block moves whole into the
    // next one, so that the index entry of a key names the block of its first record.
    int32_t runStart = held_;
    // With 4 records to a block holding A B B B and another B arriving, this stops at 1: A is
    // written alone, and the three B records stay held with the new one after them.
    while (runStart > 0 && std::memcmp(records + static_cast<size_t>(runStart - 1) * recordSize_,
                                       record, keySize_) == 0)
      --runStart;
    // 0 means the whole block holds this one key. Moving the run would then free no room, so the
    // full block is written and the run goes on in the next; AddBlockKey deals with that case.
    if (runStart == 0 || runStart == held_) runStart = held_;
    TResult r = FlushBlock(runStart);
    if (r != tblOk) return r;
  }
  std::memcpy(records + static_cast<size_t>(held_) * recordSize_, record, recordSize_);
  ++held_;
  ++recordCount_;
  return tblOk;
}

// The index key of a new block: its first key; but when that key continues a
// run from the block before, the smallest key above it, so that a search for
// the run's key is led to the block where the run begins.
void TPdxTableWriter::AddBlockKey(const uint8_t* firstKey) {
  const size_t at = blockKeys_.size();
  blockKeys_.insert(blockKeys_.end(), firstKey, firstKey + keySize_);
  if (def_.Fields[0].Type != pxtAlpha || lastKey_.empty() ||
      std::memcmp(lastKey_.data(), firstKey, keySize_) != 0)
    return;
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(firstKey, 0, keySize_));
  if (zero) blockKeys_[at + (zero - firstKey)] = 1;  // a text key ends at its first zero byte
}

// Writes the first `records` held records as the next data block; the rest
// stay held for the following block.
TResult TPdxTableWriter::FlushBlock(int32_t records) {
  if (blockCount_ >= kPdxMaxBlocks) {
    failed_ = true;
    return tblInvalidIndexDesc;
  }
  uint8_t* area = block_.data();
  const size_t bytes = static_cast<size_t>(records) * recordSize_;
  ++blockCount_;
  // next = number + 1 is right for every block but the last, which Finish mends.
  BuildBlockHeader(area, blockCount_, blockCount_ + 1, records, recordSize_);
  AddBlockKey(area + kParadoxBlockHeader);
  lastKey_.assign(area + kParadoxBlockHeader + bytes - recordSize_,
                  area + kParadoxBlockHeader + bytes - recordSize_ + keySize_);
  blockRecords_.push_back(records);
  // Record numbers count slots, not records, so a block that is not full leaves a gap: with 4 to a
  // block and only 1 in block 1, block 2 starts at number 5.
  if (placed_)
    for (int32_t slot = 0; slot < records; ++slot) placed_(perBlock_ * (blockCount_ - 1) + slot + 1);
  // Each block is padded to its full size, because the place of a block is computed from its
  // number.
  bool ok =
      data_->Append(area, kParadoxBlockHeader + bytes) &&
      data_->Append(zeros_.data(), static_cast<size_t>(blockSize_) - kParadoxBlockHeader - bytes);
  const int32_t rest = held_ - records;
  std::memmove(area + kParadoxBlockHeader, area + kParadoxBlockHeader + bytes,
               static_cast<size_t>(rest) * recordSize_);
  // Clears what the moved records left behind, so old bytes do not reach the file in a later,
  // shorter block.
  std::memset(area + kParadoxBlockHeader + static_cast<size_t>(rest) * recordSize_, 0,
              static_cast<size_t>(blockSize_) - kParadoxBlockHeader -
                  static_cast<size_t>(rest) * recordSize_);
  held_ = rest;
  if (!ok) failed_ = true;
  return ok ? tblOk : tblCannotWrite;
}

// Writes the records still held, then mends the last block and writes the header, whose counts are
// known only now. An empty table consists of the header alone. The index is written under its
// temporary name before the first rename, so an index that cannot be built leaves the files in
// place untouched.
TResult TPdxTableWriter::Finish() {
  if (!data_ || failed_) return tblCannotWrite;
  TResult r = tblOk;
  while (r == tblOk && held_ > 0) r = FlushBlock(held_);
  if (r != tblOk) return r;
  if (blockCount_ > 0) {
    // The last block has no successor.
    uint8_t zero[2] = {0, 0};
    int64_t last = kHeadSize + static_cast<int64_t>(blockCount_ - 1) * blockSize_;
    if (!data_->WriteAt(last, zero, 2)) return tblCannotWrite;
  }
  std::vector<uint8_t> header;
  r = PdxBuildHeader(def_, 0, recordSize_, recordCount_, blockCount_, 0, 0, &header);
  if (r != tblOk) return r;
  if (!data_->WriteAt(0, header.data(), header.size()) || !data_->Close()) return tblCannotWrite;
  if (!indexPath_.empty()) {
    r = WriteIndex();
    if (r != tblOk) return r;
  }
  // The memo file goes in place first: a table in place always has its memos.
  if (memo_ && (CloseSubBlocks() != tblOk || !memo_->Close() ||
                std::rename(TempName(memoPath_).c_str(), memoPath_.c_str()) != 0))
    return tblCannotWrite;
  memo_.reset();
  if (std::rename(TempName(dataPath_).c_str(), dataPath_.c_str()) != 0) return tblCannotWrite;
  if (!indexPath_.empty() && std::rename(TempName(indexPath_).c_str(), indexPath_.c_str()) != 0)
    return tblCannotWrite;
  // Marks the output as finished, so that Abandon no longer removes anything.
  data_.reset();
  return tblOk;
}

namespace {

// Key points into blockKeys_, which must not grow while entries are in use. Child is a block
// number counted from 1: a data block in the lowest tier, an index block above it. Records is the
// sum for everything under the entry.
struct TIndexEntry {
  const uint8_t* Key;
  int32_t Child;
  int32_t Records;
};

}  // namespace

TResult TPdxTableWriter::WriteIndex() {
  const int32_t entrySize = keySize_ + 6;
  const int32_t perBlock = TblRecordsPerBlock(blockSize_, entrySize);
  // With one entry to a block, a tier would be as long as the one below and the loop that builds
  // the tiers would never end.
  if (perBlock < 2) return tblInvalidFieldDesc;
  // tiers[0]: one entry per data block; each further tier one entry per block below.
  std::vector<std::vector<TIndexEntry>> tiers(1);
  for (int32_t b = 0; b < blockCount_; ++b)
    tiers[0].push_back(
        {blockKeys_.data() + static_cast<size_t>(b) * keySize_, b + 1, blockRecords_[b]});
  while (tiers.back().size() > static_cast<size_t>(perBlock)) {
    // Valid only until the push_back at the end of this pass, which may move the tiers.
    const auto& below = tiers.back();
    std::vector<TIndexEntry> above;
    for (size_t i = 0; i < below.size(); i += perBlock) {
      int32_t sum = 0;
      for (size_t j = i; j < std::min(below.size(), i + perBlock); ++j) sum += below[j].Records;
      above.push_back({below[i].Key, 0, sum});  // child numbered below
    }
    tiers.push_back(std::move(above));
  }
  // An empty table gets an index of only a header, with 0 levels and root 0.
  if (blockCount_ == 0) tiers.clear();
  // Block numbers: the top tier is block 1, lower tiers follow.
  const int32_t levels = static_cast<int32_t>(tiers.size());
  std::vector<int32_t> firstBlock(tiers.size(), 0);
  int32_t next = 1;
  // With 2500 data blocks and 100 entries to a block, the tiers have 2500 and 25 entries. The
  // upper one is block 1, the lower takes blocks 2 to 26, and entry i of the upper tier gets child
  // 2 + i.
  for (int32_t t = levels - 1; t >= 0; --t) {
    firstBlock[t] = next;
    next += static_cast<int32_t>((tiers[t].size() + perBlock - 1) / perBlock);
  }
  const int32_t indexBlocks = next - 1;
  if (indexBlocks > kPdxMaxBlocks) return tblInvalidIndexDesc;
  for (int32_t t = 1; t < levels; ++t)
    for (size_t i = 0; i < tiers[t].size(); ++i)
      tiers[t][i].Child = firstBlock[t - 1] + static_cast<int32_t>(i);

  TBufferedOut out;
  if (!out.Create(TempName(indexPath_))) return tblCannotOpen;
  TPdxTableDef indexDef = def_;
  indexDef.TableName = BaseName(indexPath_);
  // The header's record count covers the entries of all tiers, 2525 in that example.
  int32_t entries = 0;
  for (const auto& tier : tiers) entries += static_cast<int32_t>(tier.size());
  std::vector<uint8_t> bytes;
  TResult r = PdxBuildHeader(indexDef, 1, static_cast<uint16_t>(entrySize), entries, indexBlocks,
                             indexBlocks > 0 ? 1 : 0, levels, &bytes);
  if (r != tblOk) return r;
  bool ok = out.Append(bytes.data(), bytes.size());
  std::vector<uint8_t> block(static_cast<size_t>(blockSize_));
  int32_t number = 0;
  // Writes from the top tier down, so that the running number agrees with the block numbers given
  // out in firstBlock.
  for (int32_t t = levels - 1; t >= 0 && ok; --t) {
    for (size_t i = 0; i < tiers[t].size() && ok; i += perBlock) {
      const size_t count = std::min(tiers[t].size() - i, static_cast<size_t>(perBlock));
      // The buffer is reused, and the last block of a tier may be short; without this it would
      // keep entries of the block before.
      std::fill(block.begin(), block.end(), 0);
      BuildBlockHeader(block.data(), ++number, indexBlocks, static_cast<int32_t>(count), entrySize);
      for (size_t j = 0; j < count; ++j) {
        const TIndexEntry& e = tiers[t][i + j];
        uint8_t* p = block.data() + kParadoxBlockHeader + j * entrySize;
        std::memcpy(p, e.Key, keySize_);
        // Sums are kept in full while the tiers are built and cut to kMaxShortCount only here, so
        // a large count in a lower tier does not falsify the sums above it.
        PdxPutEntryTrailer(TMutableBytes(p, static_cast<size_t>(entrySize)),
                           static_cast<uint16_t>(e.Child),
                           static_cast<uint16_t>(std::min(e.Records, kMaxShortCount)));
      }
      ok = out.Append(block.data(), block.size());
    }
  }
  indexLevels_ = levels;
  // The index stays under its temporary name; Finish renames it after the table.
  return ok && out.Close() ? tblOk : tblCannotWrite;
}
