#include "dictionary/file_set.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

TFileSet::~TFileSet() {
  if (committed_) return;
  for (const std::string& name : names_) std::remove(TempPath(FinalPath(name)).c_str());
}

std::string TFileSet::Add(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  names_.push_back(name);
  std::string temp = TempPath(FinalPath(name));
  std::remove(temp.c_str());
  return temp;
}

void TFileSet::Drop(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  dropped_.push_back(name);
}

// Keeps the old file at final under its aside name: a second name (a hard link),
// so that final never goes missing; a move where the file system has no links.
bool TFileSet::SetAside(const std::string& final, bool* kept, std::string* error) {
  struct stat st;
  *kept = false;
  if (::lstat(final.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    *error = "cannot put " + final + " in place: " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "cannot put " + final + " in place: something that is not a file is in the way";
    return false;
  }
  const std::string aside = AsidePath(final);
  std::remove(aside.c_str());
  if (::link(final.c_str(), aside.c_str()) != 0 && ::rename(final.c_str(), aside.c_str()) != 0) {
    *error = "cannot keep the old " + final + ": " + std::strerror(errno);
    return false;
  }
  *kept = true;
  return true;
}

// Takes the new files put in place so far back out and the old ones back in.
void TFileSet::PutBack(size_t done, const std::vector<bool>& kept) {
  for (size_t i = done; i-- > 0;) {
    const std::string final = FinalPath(names_[i]);
    const std::string aside = AsidePath(final);
    // Renaming a second name onto its first does nothing: the aside name is then removed.
    if (!kept[i]) std::remove(final.c_str());
    else if (std::rename(aside.c_str(), final.c_str()) == 0) std::remove(aside.c_str());
  }
}

bool TFileSet::Commit(std::string* error) {
  std::vector<bool> kept(names_.size(), false);
  for (size_t i = 0; i < names_.size(); ++i) {
    const std::string final = FinalPath(names_[i]);
    bool aside = false;
    const bool ok = SetAside(final, &aside, error);
    kept[i] = aside;
    if (ok && std::rename(TempPath(final).c_str(), final.c_str()) == 0) continue;
    if (ok) *error = "cannot put " + final + " in place: " + std::strerror(errno);
    PutBack(i + (aside ? 1 : 0), kept);  // a file only linked aside is still in place
    return false;
  }
  committed_ = true;
  for (const std::string& name : names_) std::remove(AsidePath(FinalPath(name)).c_str());
  for (const std::string& name : dropped_) std::remove(FinalPath(name).c_str());
  return true;
}
