// The identity and state of a file as the system reports it: which file (device
// and inode), its size and its modification time. A file whose stamp differs
// from one taken earlier has changed in between, or is another file.
#pragma once

#include <cstdint>
#include <string>

struct TFileStamp {
  int64_t Size = -1;  // -1: not known (no such file, or the system refused)
  int64_t ModifiedNs = 0;
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool operator==(const TFileStamp&) const = default;
  bool SameFile(const TFileStamp& other) const {
    return Device == other.Device && Inode == other.Inode;
  }
};

// The stamp of an open file, and of the file a path names now.
TFileStamp TblFileStamp(int descriptor);
TFileStamp TblPathStamp(const std::string& path);
