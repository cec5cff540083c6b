#include "dictionary/file_set.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "dictionary/progress.h"

namespace fs = std::filesystem;

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

TFileSet::~TFileSet() {
  if (committed_ || set_.empty()) return;
  std::error_code ec;
  fs::remove_all(FinalPath(set_ + (renamed_ ? "" : kPartSuffix)), ec);
}

bool TFileSet::Begin(std::string* error) {
  if (!folderLock_.Take(dir_)) {
    *error = "another build of " + dir_ + " is under way (or the folder cannot be opened)";
    return false;
  }
  RemoveLeftovers(dir_, "");
  set_ = NewSetName();
  const std::string part = FinalPath(set_ + kPartSuffix);
  if (::mkdir(part.c_str(), 0755) != 0) {
    *error = "cannot make " + part + ": " + std::strerror(errno);
    set_.clear();
    return false;
  }
  return true;
}

std::string TFileSet::Add(const std::string& name, bool table) {
  std::lock_guard<std::mutex> hold(lock_);
  names_.push_back(name);
  if (table) tables_.push_back(name);
  return FinalPath(set_ + kPartSuffix) + "/" + name;
}

void TFileSet::Drop(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  dropped_.push_back(name);
}

std::vector<std::string> TFileSet::AllNames() const {
  std::vector<std::string> all = names_;
  for (const std::string& name : dropped_)
    if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(name);
  return all;
}

// A shared lock on each current table, taken without waiting: it is granted beside
// readers and refused while a writer (exclusive) holds the table. Tried again until
// kWriterWait has passed.
bool TFileSet::HoldCurrentTables(std::vector<TOsFile>* held, std::string* error) const {
  const auto deadline = std::chrono::steady_clock::now() + kWriterWait;
  for (;;) {
    held->clear();
    std::string busy;
    for (const std::string& name : tables_) {
      const std::string path = FinalPath(name);
      TOsFile file;
      if (file.Open(path, true, false)) held->push_back(std::move(file));
      else if (::access(path.c_str(), F_OK) == 0) busy = path;  // there, and held
      if (!busy.empty()) break;
    }
    if (busy.empty()) return true;
    if (BuildStopRequested()) throw TBuildStopped();
    if (std::chrono::steady_clock::now() >= deadline) {
      *error = busy + " is open for writing in another program (vexa-table set, delete or " +
               "append); waited " + std::to_string(kWriterWait.count() / 1000) +
               " s for it, nothing replaced";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The regular files among the set's names become a set of their own (second names
// of the same files, beside the current set's files for the names already linked),
// the pointer names it, and each regular file is replaced by its fixed link.
bool TFileSet::ConvertFlatLayout(std::string* error) {
  const std::vector<std::string> all = AllNames();
  std::vector<std::string> flat;
  for (const std::string& name : all)
    if (IsRegularFile(FinalPath(name))) flat.push_back(name);
  if (flat.empty()) return true;
  const std::string old = NewSetName(), part = FinalPath(old + kPartSuffix);
  if (::mkdir(part.c_str(), 0755) != 0) {
    *error = "cannot make " + part + ": " + std::strerror(errno);
    return false;
  }
  for (const std::string& name : all) {
    const std::string from = IsRegularFile(FinalPath(name))
                                 ? FinalPath(name)
                                 : FinalPath(std::string(kSetPointer) + "/" + name);
    if (::access(from.c_str(), F_OK) != 0) continue;  // not in the old set
    if (::link(from.c_str(), (part + "/" + name).c_str()) != 0) {
      *error = "cannot keep the old " + FinalPath(name) + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!SyncFolder(part, error)) return false;
  if (::rename(part.c_str(), FinalPath(old).c_str()) != 0) {
    *error = "cannot put " + FinalPath(old) + " in place: " + std::strerror(errno);
    return false;
  }
  if (!SyncFolder(dir_, error) || !SwitchPointer(dir_, old, error)) return false;
  for (const std::string& name : flat)
    if (!ReplaceByFixedLink(dir_, name, error)) return false;
  return SyncFolder(dir_, error);
}

bool TFileSet::Commit(std::string* error) {
  if (set_.empty()) {
    *error = "no build of " + dir_ + " was begun";
    return false;
  }
  std::vector<TOsFile> held;  // released before the old sets are looked at
  if (!HoldCurrentTables(&held, error)) return false;
  const std::string part = FinalPath(set_ + kPartSuffix);
  if (!SyncFolderFiles(part, error)) return false;
  if (::rename(part.c_str(), FinalPath(set_).c_str()) != 0) {
    *error = "cannot put " + FinalPath(set_) + " in place: " + std::strerror(errno);
    return false;
  }
  renamed_ = true;
  if (!SyncFolder(dir_, error) || !ConvertFlatLayout(error)) return false;
  for (const std::string& name : names_)
    if (!MakeFixedLink(dir_, name, error)) return false;
  if (!SyncFolder(dir_, error)) return false;
  if (!SwitchPointer(dir_, set_, error)) {
    // Switched, but not synced: the set is current and must stay.
    committed_ = CurrentSetName(dir_) == set_;
    return false;
  }
  committed_ = true;
  held.clear();
  RemoveLeftovers(dir_, set_);
  return true;
}
