// libFuzzer target: the input is a table file. It is opened, walked forward and
// back, every field of every record is read, and the table jumps to positions
// taken from the input and to the edges of the file.
// The same input is then the side index of a sound table of our own writer,
// searched for a key taken from the input's end: the index walk leads to a data
// block inside the table, from which the search scans as the dataset does.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// Reads every field of the image, with and without a value buffer.
void ReadFields(TTableHandle* h, const std::vector<uint8_t>& image) {
  for (const TFieldDesc& d : h->Fields) {
    std::vector<uint8_t> value(size_t{d.ValueSize} + 1);
    uint8_t blank = 0;
    TblGetField(h, d.Number, image.data(), value.data(), &blank);
    TblGetField(h, d.Number, image.data(), nullptr, &blank);
  }
}

void Walk(TTableHandle* h, bool forward, std::vector<uint8_t>& image) {
  TRecordInfo info;
  forward ? TblFirst(h) : TblLast(h);
  for (int i = 0; i < kMaxSteps; ++i) {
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
  const int64_t start = int64_t{h->DataStart} + (int64_t{b} - 1) * h->BlockSize;
  if (b < 0 || (b > 0 && start >= h->FileHandle.Size())) __builtin_trap();  // outside the table
  if (b == kIndexNoMatch) return;
  TblGotoPosition(h, static_cast<int32_t>(start + kParadoxBlockHeader));
  std::vector<uint8_t> image(h->DataSize);
  TResult r = TblCurrent(h, image.data(), nullptr);
  for (int i = 0; r == tblOk && i < kMaxSteps && std::memcmp(key.data(), image.data(), n) > 0; ++i)
    r = TblNext(h, image.data(), nullptr);
  h->Index.Forgo();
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
  return 0;
}
