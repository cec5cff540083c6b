// The files of one dictionary build, replaced all together or not at all.
// Each new file is written under a temporary name in the output folder (so the
// final rename stays inside one file system). Commit puts them in place in the
// order they were added, each old file first kept aside under a second name;
// when any step fails, the new files put in place so far are taken out and
// the old ones put back, so the folder holds the old set again. Until Commit
// succeeds, the destructor removes every temporary file.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class TFileSet {
 public:
  explicit TFileSet(std::string dir) : dir_(std::move(dir)) {}
  ~TFileSet();
  TFileSet(const TFileSet&) = delete;
  TFileSet& operator=(const TFileSet&) = delete;

  // Adds a file (a bare name such as "er.dat") and answers the temporary path
  // to write it at. A leftover file at that path from an earlier run is removed.
  // Add and Drop may be called from several threads at once.
  std::string Add(const std::string& name);
  // A file of an earlier build that this build does not make: removed by Commit,
  // after every new file is in place.
  void Drop(const std::string& name);
  // Renames every temporary file onto its final name, the old files kept aside
  // until all are in place. False (error set) when a step fails; the old files
  // are then back in place.
  bool Commit(std::string* error);

  std::string FinalPath(const std::string& name) const { return dir_ + "/" + name; }
  static std::string TempPath(const std::string& finalPath) { return finalPath + ".new"; }
  static std::string AsidePath(const std::string& finalPath) { return finalPath + ".old"; }

 private:
  bool SetAside(const std::string& final, bool* kept, std::string* error);
  void PutBack(size_t done, const std::vector<bool>& kept);

  std::string dir_;
  std::mutex lock_;  // over names_ and dropped_ while files are added
  std::vector<std::string> names_;
  std::vector<std::string> dropped_;
  bool committed_ = false;
};
