// libFuzzer target: the input is a table file. It is opened, walked forward and
// back, every field of every record is read, and the table jumps to positions
// taken from the input and to the edges of the file.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
  const int fd = ::open(InputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteInput(data, size)) return 0;
  THandlePtr h;
  if (TblOpen(InputPath(), true, false, h) == tblOk) {
    Exercise(h.get(), data, size);
    TblClose(h);
  }
  ::unlink(InputPath().c_str());  // the fuzzer may end without running destructors
  return 0;
}
