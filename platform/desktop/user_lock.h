// A per-user lock: an exclusive flock on a file, held while the object lives.
#pragma once

#include <string>

class TUserLock {
 public:
  enum class TResult { Held, TakenByOther, Failed };

  TUserLock() = default;
  ~TUserLock();
  TUserLock(const TUserLock&) = delete;
  TUserLock& operator=(const TUserLock&) = delete;

  // Takes the lock on path (created 0600, never through a link) without
  // waiting. Held: this object now holds it; TakenByOther: another open
  // file holds it; Failed: the file could not be opened or locked.
  TResult Acquire(const std::string& path);
  bool IsHeld() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};
