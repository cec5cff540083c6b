// Files opened in one of four access and sharing modes. Sharing between
// openers is emulated with flock: a shared open takes a shared lock, an
// exclusive open an exclusive one, never blocking; a conflict fails the open.
#pragma once

#include <cstdint>
#include <string>

class TOsFile {
 public:
  TOsFile() = default;
  ~TOsFile();
  TOsFile(TOsFile&& other) noexcept;
  TOsFile& operator=(TOsFile&& other) noexcept;
  TOsFile(const TOsFile&) = delete;
  TOsFile& operator=(const TOsFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // False when the system reports a failure on closing (data may not have been written).
  bool Close();

  // Opens an existing regular file; never creates one. Anything else at path (a
  // FIFO, a device, a socket, a folder) is refused without being opened for
  // reading, so the call never blocks. Once the lock is taken, the descriptor is
  // checked to be the file path still names (another program may have renamed a
  // new file into place meanwhile): the open is tried once more, then refused.
  // False when refused; why (when given) then receives the cause in words.
  bool Open(const std::string& path, bool readOnly, bool exclusive, std::string* why = nullptr);
  // Creates a new file at path, which must not exist (a symbolic link there is
  // not followed), for reading and writing with the given mode, and holds it
  // exclusively. False when refused.
  bool CreateNew(const std::string& path, unsigned mode);
  // Creates a new file (or empties an existing one) for writing, mode 0644,
  // holding it exclusively. False when refused.
  bool Create(const std::string& path);
  // Seek from the start; false on failure or an offset outside 0..INT32_MAX.
  bool Seek(int64_t offset, int32_t* reported = nullptr);
  // Reads up to n bytes at the current offset, retrying short reads until EOF.
  // Returns the count delivered, or -1 on failure.
  int32_t Read(void* buffer, int32_t n);
  // Reads up to n bytes at offset without moving the current offset, retrying
  // short reads until EOF. Returns the count delivered, or -1 on failure.
  int32_t ReadAt(int64_t offset, void* buffer, int32_t n) const;
  // Writes all n bytes at the current offset, retrying short writes; false on
  // failure, also when the system accepts no byte of a write. n = 0 writes
  // nothing and succeeds.
  bool Write(const void* buffer, int32_t n);
  // As Write, at offset, without moving the current offset.
  bool WriteAt(int64_t offset, const void* buffer, size_t n);
  // Size of the file in bytes, or -1.
  int64_t Size() const;

 private:
  int fd_ = -1;
};
