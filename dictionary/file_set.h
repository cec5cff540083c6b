// The files of one dictionary build, put in place all together or not at all.
//
// A dictionary folder DIR keeps each build in a hidden folder of its own, a set,
// and one pointer to the current set:
//   DIR/.vexa-set-<stamp>/             one complete build: re.dat, re.dx, re.MB, ...
//   DIR/.vexa-set -> .vexa-set-<stamp>   the current set, switched by one rename
//   DIR/re.dat -> .vexa-set/re.dat     the names programs open: fixed links through
//                                      the pointer (a name the set lacks dangles: absent)
//   DIR/.vexa-set-<stamp>.part/        a build being written
// A reader resolves a table's links once when it opens it (TblOpen) and names
// every companion beside the file it resolved to, so it reads one set to the end,
// however often the pointer moves meanwhile.
//
// Commit, in this order, each step on the disk before the next: waits until no
// writer holds a current table (a shared lock on each, held to the end; refused
// after kWriterWait), syncs every new file and the part folder, renames it to its
// set name, converts a folder in the older flat layout (below), makes the fixed
// links that are missing, switches the pointer, and removes the sets that no
// program has open. A kill at any moment leaves the old set current or the new
// one; what it leaves half-made (a part folder, an unused set) is removed by the
// next build. Until Commit succeeds, the destructor removes the part folder.
//
// The flat layout (regular files re.dat, re.dx, ... in DIR) is converted without
// a moment of mixing: the files are linked (second names) into a set of their
// own, the pointer is made to name it, and then each file is replaced by its
// fixed link in one rename, each replacement giving the same content.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "base/file/os_file.h"
#include "dictionary/set_folder.h"

class TFileSet {
 public:
  // How long Commit waits for a writer to release a current table.
  static constexpr std::chrono::milliseconds kWriterWait{3000};

  explicit TFileSet(std::string dir) : dir_(std::move(dir)) {}
  ~TFileSet();
  TFileSet(const TFileSet&) = delete;
  TFileSet& operator=(const TFileSet&) = delete;

  // Takes the folder for this build (a second build of the same folder at the same
  // time is refused), removes what earlier builds left, and makes the part folder.
  // False (error set) when any of it fails.
  bool Begin(std::string* error);
  // Adds a file (a bare name such as "er.dat"; table: a table that writers open)
  // and returns the path to write it at. Add and Drop may be called from several
  // threads at once.
  std::string Add(const std::string& name, bool table = false);
  // A file of an earlier build that this build does not make: absent once the new
  // set is current.
  void Drop(const std::string& name);
  // Puts the new set in place (see above). False (error set) when a step fails;
  // the old set is then still the current one.
  bool Commit(std::string* error);

  std::string FinalPath(const std::string& name) const { return dir_ + "/" + name; }

 private:
  bool HoldCurrentTables(std::vector<TOsFile>* held, std::string* error) const;
  bool ConvertFlatLayout(std::string* error);
  std::vector<std::string> AllNames() const;

  std::string dir_;
  TFolderLock folderLock_;  // one build of the folder at a time
  std::string set_;     // this build's set name (its part folder: set_ + ".part")
  std::mutex lock_;     // over names_, tables_ and dropped_ while files are added
  std::vector<std::string> names_, tables_, dropped_;
  bool renamed_ = false;    // the part folder has its set name
  bool committed_ = false;  // the pointer names this build's set
};
