/*
 * Holds an exclusive flock through the descriptor in fd_, where -1 means no lock; closing the
 * descriptor gives the lock up.
 */
#include "platform/desktop/user_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

TUserLock::~TUserLock() { Release(); }

void TUserLock::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

TUserLock::TResult TUserLock::Acquire(const std::string& path) {
  Release();
  // Close-on-exec: a program started from here must not keep the lock alive.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return TResult::Failed;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close can overwrite it.
    bool taken = errno == EWOULDBLOCK;
    close(fd);
    return taken ? TResult::TakenByOther : TResult::Failed;
  }
  fd_ = fd;
  return TResult::Held;
}
