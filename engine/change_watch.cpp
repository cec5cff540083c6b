/*
 * Keeps an epoch number that moves on when answers cached about the watched files may be stale.
 * WatchTable and WatchIndex open one shared inotify descriptor on demand through Start and
 * register their files through Add; Poll then drains that descriptor. A refused watch sets
 * failed_, after which Start gives up and every Poll moves the epoch.
 */
#include "engine/change_watch.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <utility>

namespace {

// What changes a file's bytes or stamp; and what changes which file a folder's name names.
constexpr uint32_t kFileEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// File systems whose changes made elsewhere raise no event here.
bool EventsMissed(int descriptor) {
  struct statfs fs {};
  // A file system that cannot be identified counts as one that misses events, so no watch is set
  // on it.
  if (fstatfs(descriptor, &fs) != 0) return true;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
      return true;
    default:
      return false;
  }
}

// This link leads to the very file that is open, even when its name has since been given to
// another file.
std::string DescriptorPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

}  // namespace

TChangeWatch::~TChangeWatch() {
  if (fd_ >= 0) ::close(fd_);
}

TChangeWatch::TChangeWatch(TChangeWatch&& other) noexcept { *this = std::move(other); }

TChangeWatch& TChangeWatch::operator=(TChangeWatch&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  fd_ = std::exchange(other.fd_, -1);
  allowed_ = std::exchange(other.allowed_, false);
  failed_ = std::exchange(other.failed_, false);
  table_ = std::exchange(other.table_, -1);
  index_ = std::exchange(other.index_, -1);
  folder_ = std::exchange(other.folder_, -1);
  // With other at 5 both objects end at 6, so an answer checked at epoch 5 is current for neither.
  epoch_ = ++other.epoch_;
  return *this;
}

bool TChangeWatch::Start() {
  if (failed_) return false;
  // IN_NONBLOCK is what lets the read loop in Poll end with EAGAIN instead of waiting for an
  // event.
  if (fd_ < 0) fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  failed_ = fd_ < 0;
  return !failed_;
}

int TChangeWatch::Add(const std::string& path, uint32_t events) {
  const int watch = inotify_add_watch(fd_, path.c_str(), events);
  if (watch < 0) failed_ = true;
  return watch;
}

void TChangeWatch::Remove(int& watch) {
  if (watch >= 0 && fd_ >= 0) (void)inotify_rm_watch(fd_, watch);
  watch = -1;
}

void TChangeWatch::WatchTable(int descriptor) {
  if (!allowed_ || table_ >= 0 || descriptor < 0 || EventsMissed(descriptor) || !Start()) return;
  table_ = Add(DescriptorPath(descriptor), kFileEvents);
  // A change made before the watch stood raised no event, so earlier checks must be made again.
  ++epoch_;
}

void TChangeWatch::WatchIndex(int descriptor, const std::string& path) {
  Remove(index_);
  Remove(folder_);
  // Moves on even when the next line returns early, since the old index is no longer watched.
  ++epoch_;
  if (!allowed_ || descriptor < 0 || EventsMissed(descriptor) || !Start()) return;
  index_ = Add(DescriptorPath(descriptor), kFileEvents);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent path; its folder is the current one.
  folder_ = Add(folder.empty() ? std::string(".") : folder.string(), kFolderEvents);
}

void TChangeWatch::Poll() {
  if (fd_ < 0 || failed_) {
    ++epoch_;
    return;
  }
  alignas(inotify_event) std::array<char, 4096> events;
  for (;;) {
    const ssize_t got = ::read(fd_, events.data(), events.size());
    if (got > 0) {
      ++epoch_;  // which event does not matter: any of them asks for the stamps again
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN means the queue is empty and keeps the epoch; another error may hide a change, so it
    // counts as one.
    if (got < 0 && errno != EAGAIN) ++epoch_;
    return;
  }
}
