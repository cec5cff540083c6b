// The steps that keep a dictionary folder's builds apart (see file_set.h for the
// layout): syncing, the fixed links, switching the pointer, and finding the sets
// that no program uses. Every step syncs what it changed before it returns, so
// that after a power cut the folder holds what the steps made, in their order.
#pragma once

#include <string>
#include <vector>

#include "base/file/os_file.h"

// The names inside a dictionary folder DIR.
inline constexpr const char* kSetPointer = ".vexa-set";        // DIR/.vexa-set -> .vexa-set-<stamp>
inline constexpr const char* kSetPrefix = ".vexa-set-";        // DIR/.vexa-set-<stamp>/: one build
inline constexpr const char* kPartSuffix = ".part";            // a build being written
inline constexpr const char* kPointerTemp = ".vexa-set.next";  // the pointer's next value, until renamed

// A folder name for a new set, unique to this process and moment (no suffix).
std::string NewSetName();
// The set the pointer of dir names ("" when there is none).
std::string CurrentSetName(const std::string& dir);

// Writes every regular file in folder and then the folder itself to the disk.
bool SyncFolderFiles(const std::string& folder, std::string* error);
// Writes the entries of folder (names made, renamed, removed) to the disk.
bool SyncFolder(const std::string& folder, std::string* error);

// Makes dir's pointer name setName: a new link renamed over the old one.
bool SwitchPointer(const std::string& dir, const std::string& setName, std::string* error);
// Makes DIR/name the fixed link ".vexa-set/name" when it is missing; that link there
// already is kept; anything else in the way (a folder, another link) is an error. The link may dangle
// (no such file in the current set): readers then find no file, as meant.
bool MakeFixedLink(const std::string& dir, const std::string& name, std::string* error);
// Replaces the regular file DIR/name by its fixed link in one rename.
bool ReplaceByFixedLink(const std::string& dir, const std::string& name, std::string* error);

// An exclusive lock on a folder itself, held while it lives: one build of a
// dictionary folder at a time.
class TFolderLock {
 public:
  TFolderLock() = default;
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;
  // False when another program holds the folder or it cannot be opened.
  bool Take(const std::string& folder);

 private:
  int fd_ = -1;
};

// Exclusive locks on every file of a folder, taken without waiting: held, no other
// program has one of the files open through the engine, which locks what it opens.
class TFolderLocks {
 public:
  // False when a file is held by another program or cannot be opened.
  bool TakeAll(const std::string& folder);

 private:
  std::vector<TOsFile> files_;
};

// Removes what earlier builds left in dir: part folders, the pointer's temporary
// name, and every set but the current one and keep that no program uses. A set in
// use stays for a later run.
void RemoveLeftovers(const std::string& dir, const std::string& keep);
