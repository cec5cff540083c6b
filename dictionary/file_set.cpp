#include "dictionary/file_set.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

TFileSet::~TFileSet() {
  if (committed_) return;
  for (const std::string& name : names_) std::remove(TempPath(FinalPath(name)).c_str());
}

std::string TFileSet::Add(const std::string& name) {
  names_.push_back(name);
  std::string temp = TempPath(FinalPath(name));
  std::remove(temp.c_str());
  return temp;
}

bool TFileSet::Commit(std::string* error) {
  for (const std::string& name : names_) {
    const std::string to = FinalPath(name);
    if (std::rename(TempPath(to).c_str(), to.c_str()) != 0) {
      *error = "cannot put " + to + " in place: " + std::strerror(errno);
      return false;
    }
  }
  committed_ = true;
  for (const std::string& name : dropped_) std::remove(FinalPath(name).c_str());
  return true;
}
