// libFuzzer target: the input is a table file. It is opened, walked forward and
// back to the end (a walk longer than the file allows traps), its block chain is
// checked, every field of every record is read, and the table jumps to positions
// taken from the input and to the edges of the file.
// The same input is then the side index of a sound table of our own writer,
// searched for a key taken from the input's end: the index walk leads to a data
// block inside the table, from which the search scans as the dataset does.
// Last, the input is the memo file of sound tables: a Paradox table of our own
// writer and dBASE III and IV and FoxPro 2 tables (.fpt), whose memo references
// are taken from the input's first bytes; every memo is read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/block_chain.h"
#include "engine/companion_names.h"
#include "engine/memo.h"
#include "engine/paradox.h"
#include "engine/pdx_writer.h"
#include "engine/tbl.h"

namespace {

// Steps of one walk; the fuzz inputs are small, so this is never reached by a sound walk.
constexpr int kMaxSteps = 100000;

// The input's file: in memory (/dev/shm) where there is one.
const std::string& InputPath() {
  static const std::string path =
      std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/vexa-fuzz-table-" +
      std::to_string(::getpid()) + ".bin";
  return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
  const int fd = ::open(InputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return done == size;
}

// Reads every field of the image, with and without a value buffer, and whole.
void ReadFields(TTableHandle* h, const std::vector<uint8_t>& image) {
  for (const TFieldDesc& d : h->Fields) {
    std::vector<uint8_t> value(size_t{d.ValueSize} + 1);
    uint8_t blank = 0;
    TblGetField(h, d.Number, image.data(), value.data(), &blank);
    TblGetField(h, d.Number, image.data(), nullptr, &blank);
    TNumberValue number;
    TblGetNumber(h, d.Number, image.data(), &number, &blank);
  }
}

// The most steps a walk that ends can take: every block of the file read once,
// and the one behind, each holding at most a block's bytes of one-byte records.
int64_t StepsBound(const TTableHandle* h) {
  const int64_t size = std::max<int64_t>(h->FileHandle.Size(), 0);
  return size + 2 * int64_t{std::max(h->BlockSize, 0)} + 16;
}

// Walks to the end, however long the chain: a walk past StepsBound never ends and is a finding.
void Walk(TTableHandle* h, bool forward, std::vector<uint8_t>& image) {
  TRecordInfo info;
  forward ? TblFirst(h) : TblLast(h);
  const int64_t bound = StepsBound(h);
  for (int64_t i = 0;; ++i) {
    if (i > bound) __builtin_trap();  // a walk that never ends
    const TResult r = forward ? TblNext(h, image.data(), &info) : TblPrior(h, image.data(), &info);
    if (r != tblOk) break;
    ReadFields(h, image);
    int32_t position = 0;
    TblGetPosition(h, &position);
  }
  TblCurrent(h, image.data(), &info);
}

void Jump(TTableHandle* h, int32_t position, std::vector<uint8_t>& image) {
  TRecordInfo info;
  TblGotoPosition(h, position);
  if (TblCurrent(h, image.data(), &info) == tblOk) ReadFields(h, image);
  TblNext(h, image.data(), &info);
  TblPrior(h, image.data(), &info);
}

void Exercise(TTableHandle* h, const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(size_t{h->DataSize} + 1);
  Walk(h, true, image);
  Walk(h, false, image);
  TChainReport chain;
  TblCheckBlockChain(h, &chain);
  int32_t count = 0;
  TblRecordCount(h, &count);

  const int32_t edges[] = {INT32_MIN,
                           -1,
                           0,
                           h->DataStart - 1,
                           h->DataStart,
                           h->DataStart + h->RecordSize,
                           static_cast<int32_t>(size),
                           INT32_MAX};
  for (int32_t p : edges) Jump(h, p, image);
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
    int32_t p;
    std::memcpy(&p, data + size - 4 - i, 4);
    Jump(h, p, image);
    Jump(h, h->DataStart + static_cast<int32_t>(static_cast<uint32_t>(p) % (size + 1)), image);
  }
  // Removing records from the held block (memory only).
  for (int i = 0; i < 3; ++i) {
    h->Buffer->DeleteCurrent();
    TRecordInfo info;
    TblCurrent(h, image.data(), &info);
    TblNext(h, image.data(), &info);
  }
}

// ---- The index walk ----------------------------------------------------------

constexpr size_t kWordSize = 10;
constexpr int kWords = 2500;  // 76 blocks of 1 KiB: a two-level index (fuzz/seeds/words.dx)

// The sound table beside the fuzzed index: words "w00000", "w00002", ... in
// 1 KiB blocks. It stays open for the whole run; its file is removed at once.
TTableHandle* WordTable() {
  static THandlePtr table = [] {
    THandlePtr h;
    const std::string path = InputPath() + ".dat";
    TPdxTableDef def;
    def.TableName = "words.dat";
    def.Fields = {{"WORD", pxtAlpha, kWordSize}, {"TEXT", pxtAlpha, 20}};
    def.BlockKiB = 1;
    TPdxTableWriter w;
    bool ok = w.Create(path, "", def) == tblOk;
    std::vector<uint8_t> record(w.RecordSize(), 0);
    for (int i = 0; ok && i < kWords; ++i) {
      std::snprintf(reinterpret_cast<char*>(record.data()), kWordSize, "w%05d", 2 * i);
      ok = w.Add(record.data()) == tblOk;
    }
    if (ok && w.Finish() == tblOk) TblOpen(path, true, false, h);
    ::unlink(path.c_str());
    return h;
  }();
  return table.get();
}

// Searches the word table through the input as its index, as the dataset's Locate does.
void SearchThroughIndex(const uint8_t* data, size_t size) {
  TTableHandle* h = WordTable();
  if (!h || size == 0 || !WriteInput(data, size)) return;
  h->Index.Reset();
  const bool open = h->Index.Open(InputPath());
  ::unlink(InputPath().c_str());
  if (!open) return;
  // The key: up to 17 bytes before the last, which gives its length (an entry holds 16).
  const size_t n = std::min<size_t>(data[size - 1] % 18, size - 1);
  const TBytes key(data + size - 1 - n, n);
  const int32_t b = h->Index.StartBlock(*h, key, kWordSize);
  if (b < 0 || (b > 0 && TblBlockOffset(h, b) >= h->FileHandle.Size()))
    __builtin_trap();  // outside the table
  if (b == kIndexNoMatch) return;
  std::vector<uint8_t> image(h->DataSize);
  bool begins = false;
  (void)TblSeekKey(h, key.data(), n, kWordSize, image.data(), &begins);
  h->Index.Forgo();
}

// ---- Memo files ----------------------------------------------------------------

constexpr int kMemoRecords = 8;

// Reads every memo of the table at path, with the input as its memo file.
void ReadMemos(const std::string& path, const uint8_t* data, size_t size) {
  THandlePtr h;
  if (TblOpen(path, true, false, h) != tblOk) return;
  const TCompanionNames names = TblCompanionNames(h->Path);
  const std::string memoPath = IsParadoxFamily(h->Format)   ? names.ParadoxMemo
                               : IsFoxProFamily(h->Format) ? names.FoxProMemo
                                                           : names.DBaseMemo;
  if (WriteInput(data, size) && ::rename(InputPath().c_str(), memoPath.c_str()) == 0) {
    TblOpenMemo(h.get(), path, false, nullptr);
    std::vector<uint8_t> image(h->DataSize), content;
    std::string detail;
    TblFirst(h.get());
    for (int i = 0; i < kMaxSteps && TblNext(h.get(), image.data(), nullptr) == tblOk; ++i)
      for (const TFieldDesc& d : h->Fields) {
        uint8_t blank = 0;
        TblGetMemo(h.get(), d.Number, image.data(), &content, &blank, &detail);
      }
  }
  TblClose(h);
  ::unlink(memoPath.c_str());
}

// A Paradox table whose memo fields (a memo of 20 bytes, a graphic of 10) hold
// references taken from the input.
void ParadoxMemos(const uint8_t* data, size_t size) {
  const std::string path = InputPath() + "-memo.db";
  TPdxTableDef def;
  def.TableName = "memo.db";
  def.Fields = {{"ID", pxtShort, 2}, {"NOTE", pxtMemo, 20}, {"PICTURE", pxtGraphic, 10}};
  def.BlockKiB = 1;
  TPdxTableWriter w;
  bool ok = w.Create(path, "", def) == tblOk;
  std::vector<uint8_t> record(w.RecordSize(), 0);
  for (int i = 0; ok && i < kMemoRecords; ++i) {
    record[0] = 0x80;
    record[1] = static_cast<uint8_t>(i);
    for (size_t b = 2; b < record.size(); ++b) {
      const size_t at = static_cast<size_t>(i) * (record.size() - 2) + b - 2;
      record[b] = at < size ? data[at] : 0;
    }
    ok = w.Add(record.data()) == tblOk;
  }
  if (ok && w.Finish() == tblOk) ReadMemos(path, data, size);
  ::unlink(path.c_str());
  ::unlink(w.MemoPath().c_str());
}

// A dBASE table (version 83h: dBASE III memos; 8Bh: dBASE IV; F5h: FoxPro 2) with one memo
// column whose block numbers are the input's first bytes.
void DBaseMemos(uint8_t version, const uint8_t* data, size_t size) {
  constexpr uint16_t kHeader = 32 + 32 + 1, kRecord = 1 + 10;
  std::vector<uint8_t> t(kHeader + kMemoRecords * kRecord + 1, 0);
  t[0] = version;
  t[4] = kMemoRecords;
  t[8] = kHeader & 0xFF;
  t[10] = kRecord;
  std::memcpy(&t[32], "NOTE", 4);
  t[32 + 11] = 'M';
  t[32 + 16] = 10;
  t[64] = 0x0D;
  for (int i = 0; i < kMemoRecords; ++i) {
    uint8_t* r = &t[kHeader + i * kRecord];
    r[0] = ' ';
    std::snprintf(reinterpret_cast<char*>(r + 1), 11, "%10u",
                  static_cast<unsigned>(i < static_cast<int>(size) ? data[i] % 16 : i));
  }
  t.back() = 0x1A;
  const std::string path = InputPath() + "-memo.dbf";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool written = ::write(fd, t.data(), t.size()) == static_cast<ssize_t>(t.size());
  ::close(fd);
  if (written) ReadMemos(path, data, size);
  ::unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteInput(data, size)) return 0;
  THandlePtr h;
  if (TblOpen(InputPath(), true, false, h) == tblOk) {
    Exercise(h.get(), data, size);
    TblClose(h);
  }
  ::unlink(InputPath().c_str());  // the fuzzer may end without running destructors
  SearchThroughIndex(data, size);
  ParadoxMemos(data, size);
  DBaseMemos(0x83, data, size);
  DBaseMemos(0x8B, data, size);
  DBaseMemos(0xF5, data, size);
  return 0;
}
