/*
 * Makes one build of a dictionary folder current by renaming a symlink over the old one. Each
 * build has its own subfolder, and the fixed links lead through the pointer, so the one rename in
 * SwitchPointer moves every fixed name to the new set together. A set's files have to be synced
 * (SyncFolderFiles) before the switch, or a power cut could leave the pointer naming files that
 * never reached the disk. RemoveLeftovers deletes an old finished set only while holding locks on
 * its files.
 */
#include "dictionary/set_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Reads errno, so it must run before another call changes it. It returns false so that callers can
// return its result directly.
bool Failed(std::string* error, const std::string& what) {
  *error = what + ": " + std::strerror(errno);
  return false;
}

bool SyncPath(const std::string& path, int flags, std::string* error) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return Failed(error, "cannot open " + path + " to sync it");
  const bool ok = ::fsync(fd) == 0;
  // close may overwrite errno, and the message has to tell why fsync failed.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return ok || Failed(error, "cannot sync " + path);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The target is relative and so resolves inside the dictionary folder: "a.dat" gives
// ".vexa-set/a.dat".
std::string FixedTarget(const std::string& name) { return std::string(kSetPointer) + "/" + name; }

}  // namespace

std::string NewSetName() {
  // Two calls in one process that read the same clock value still get different names through this
  // counter.
  static std::atomic<unsigned> serial{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // The longest name fits: 10 characters of prefix, 16 hex digits, a dash, 16 hex digits, a dash
  // and 10 digits make 54, plus the closing zero.
  char name[80];
  std::snprintf(name, sizeof name, "%s%llx-%lx-%u", kSetPrefix,
                static_cast<unsigned long long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                static_cast<long>(::getpid()), serial++);
  return name;
}

std::string CurrentSetName(const std::string& dir) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(fs::path(dir) / kSetPointer, ec);
  // A missing pointer, or one that is not a symlink, sets ec and gives the empty name.
  return ec ? std::string() : target.filename().string();
}

bool SyncFolder(const std::string& folder, std::string* error) {
  return SyncPath(folder, O_RDONLY | O_DIRECTORY, error);
}

bool SyncFolderFiles(const std::string& folder, std::string* error) {
  std::error_code ec;
  // Subfolders are not entered. The files go first and the folder's entries last, so a successful
  // return covers both.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && !SyncPath(it->path().string(), O_RDONLY, error)) return false;
  if (ec) {
    *error = "cannot list " + folder + ": " + ec.message();
    return false;
  }
  return SyncFolder(folder, error);
}

bool SwitchPointer(const std::string& dir, const std::string& setName, std::string* error) {
  const std::string temp = dir + "/" + kPointerTemp, pointer = dir + "/" + kSetPointer;
  ::unlink(temp.c_str());
  // symlink fails if the name exists, hence the unlink before it. The link holds the bare set
  // name, which resolves relative to dir.
  if (::symlink(setName.c_str(), temp.c_str()) != 0) return Failed(error, "cannot make " + temp);
  // The rename replaces the old pointer in one step: a program opening files meanwhile sees the
  // old set or the new one, never a missing pointer.
  if (::rename(temp.c_str(), pointer.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return Failed(error, "cannot switch " + pointer + " to " + setName);
  }
  return SyncFolder(dir, error);
}

bool MakeFixedLink(const std::string& dir, const std::string& name, std::string* error) {
  const std::string path = dir + "/" + name;
  struct stat st;
  // lstat looks at the link itself, so a dangling link still counts as present.
  if (::lstat(path.c_str(), &st) == 0) {
    std::error_code ec;
    if (S_ISLNK(st.st_mode) && fs::read_symlink(path, ec).string() == FixedTarget(name)) return true;
    *error = "cannot put " + path + " in place: something else is in the way";
    return false;
  }
  // Only ENOENT means the name is free; after another error nothing is known about what stands
  // there.
  if (errno != ENOENT) return Failed(error, "cannot look at " + path);
  if (::symlink(FixedTarget(name).c_str(), path.c_str()) != 0)
    return Failed(error, "cannot make " + path);
  return true;
}

bool ReplaceByFixedLink(const std::string& dir, const std::string& name, std::string* error) {
  // The temporary name, ".a.dat.link" for "a.dat", fits the pattern RemoveLeftovers deletes, so a
  // link left by a run cut short before the rename is cleared later.
  const std::string path = dir + "/" + name, temp = dir + "/." + name + ".link";
  ::unlink(temp.c_str());
  if (::symlink(FixedTarget(name).c_str(), temp.c_str()) != 0)
    return Failed(error, "cannot make " + temp);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return Failed(error, "cannot put the link " + path + " in place");
  }
  return true;
}

TFolderLock::~TFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // also releases the lock
}

bool TFolderLock::Take(const std::string& folder) {
  // An object holds one lock at most; a second Take fails and leaves the first in force.
  if (fd_ >= 0) return false;
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (fd_ >= 0) ::close(fd_);
  // Lets Take be tried again and keeps the destructor from closing a descriptor already closed.
  fd_ = -1;
  return false;
}

namespace {

// The order the files of a set are locked in: the tables a reader opens first, then the
// folded tables, then the companions opened lazily beside them. A reader holding a table
// then stops the probe before its companions are touched: an exclusive lock held for a
// moment on a companion would make that reader's lazy open of it fail.
int LockRank(const std::string& name) {
  const bool table = EndsWith(name, ".dat") || EndsWith(name, ".DAT") || EndsWith(name, ".db") ||
                     EndsWith(name, ".DB");
  if (!table) return 2;
  // For example "x.dat" ranks 0, "x-fold.dat" 1 and "x.idx" 2.
  return name.find("-fold.") == std::string::npos ? 0 : 1;
}

}  // namespace

// After a failure the locks already taken stay held until this object is destroyed. A folder
// without regular files succeeds with no locks.
bool TFolderLocks::TakeAll(const std::string& folder) {
  std::error_code ec;
  std::vector<std::pair<int, std::string>> paths;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    paths.emplace_back(LockRank(it->path().filename().string()), it->path().string());
  }
  if (ec) return false;
  std::sort(paths.begin(), paths.end());
  for (const auto& [rank, path] : paths) {
    TOsFile file;
    if (!file.Open(path, true, true)) return false;
    files_.push_back(std::move(file));
  }
  return true;
}

void RemoveLeftovers(const std::string& dir, const std::string& keep) {
  const std::string current = CurrentSetName(dir);
  ::unlink((dir + "/" + kPointerTemp).c_str());
  std::error_code ec;
  std::vector<fs::path> sets;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (StartsWith(name, ".") && EndsWith(name, ".link") && it->is_symlink(ec)) {
      fs::remove(it->path(), ec);  // a link not yet renamed into place
      continue;
    }
    // The pointer itself lacks the prefix's final dash and is not matched. Without a pointer
    // current is empty, and then only keep protects a set by name.
    if (!StartsWith(name, kSetPrefix) || name == current || name == keep) continue;
    // is_directory follows links, so links are ruled out first.
    if (it->is_symlink(ec) || !it->is_directory(ec)) continue;
    sets.push_back(it->path());
  }
  for (const fs::path& set : sets) {
    // A part folder is never in use: only mkdict writes there, and the folder's lock
    // (TFileSet) keeps a second mkdict out while one runs.
    TFolderLocks locks;
    // The locks live to the end of this round, so they are still held while the set is removed.
    if (!EndsWith(set.filename().string(), kPartSuffix) && !locks.TakeAll(set.string())) continue;
    fs::remove_all(set, ec);
  }
  std::string ignored;  // a removal not yet on the disk is done again by a later run
  (void)SyncFolder(dir, &ignored);
}
