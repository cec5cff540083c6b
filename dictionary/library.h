// The user's dictionary library: the dictionaries the user added, in their order,
// each named, of a kind, on or off, with a copy of its source kept in the library
// so that a rebuild never needs the file it was added from.
//
// A library folder DIR (default $XDG_DATA_HOME/vexa-dictionary):
//   DIR/library.tsv        one line per dictionary, in the library's order:
//                          NAME TAB KIND TAB FORMAT TAB on|off TAB HEADWORDS TAB COPY TAB SOURCE
//                          (KIND ro-en|en-ro|ro|en; FORMAT as SourceFormatName; COPY the
//                          folder of its copy; SOURCE the path it was added from)
//   DIR/sources/COPY/      the copy: the source file and the files that go with it
//   DIR/tables/            the tables built from the enabled dictionaries
// The library file is replaced whole (written beside, then renamed), never edited in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/source.h"
#include "dictionary/source_meta.h"

struct TLibraryDict {
  std::string Name;
  TDictKind Kind = TDictKind::EnRo;
  TSourceKind Format = TSourceKind::Tsv;
  bool Enabled = true;
  int64_t Headwords = 0;  // entries read from the source when it was added
  std::string Copy;       // folder of the copy under DIR/sources
  std::string Source;     // the path it was added from
};

// The library folder the environment names: $XDG_DATA_HOME/vexa-dictionary, else
// $HOME/.local/share/vexa-dictionary; empty when neither is set.
std::string DefaultLibraryDir();

class TLibrary {
 public:
  explicit TLibrary(std::string dir) : dir_(std::move(dir)) {}

  // Reads the library file; a library without one is empty. False (error set)
  // when it cannot be read or a line is damaged.
  bool Load(std::string* error);
  // Writes the library file whole, in place only once complete.
  bool Save(std::string* error) const;

  const std::string& Dir() const { return dir_; }
  std::string LibraryFile() const { return dir_ + "/library.tsv"; }
  std::string TablesDir() const { return dir_ + "/tables"; }
  std::string SourcesDir() const { return dir_ + "/sources"; }
  // The main file of a dictionary's copy (what the build reads).
  std::string CopyPath(const TLibraryDict& d) const;

  std::vector<TLibraryDict>& Dicts() { return dicts_; }
  const std::vector<TLibraryDict>& Dicts() const { return dicts_; }
  // The place of the dictionary named name, or none.
  std::optional<size_t> Find(const std::string& name) const;

  // The changes below touch only the list in memory; false (error set) when the
  // name is unknown or the position is outside 1..count.
  bool Remove(const std::string& name, std::string* error);
  bool SetEnabled(const std::string& name, bool enabled, std::string* error);
  bool Move(const std::string& name, int64_t position, std::string* error);

 private:
  std::string dir_;
  std::vector<TLibraryDict> dicts_;
};

// What the user says of a source being added; empty or none for what the source says.
struct TAddRequest {
  std::string Source;
  std::string Name;
  std::optional<TDictKind> Kind;
};

// Makes a dictionary of the request for library: its name (the request's, else
// the source's, else the file name), its kind (the request's, else from the
// source's languages), a copy of its files in the library's sources folder,
// read through once to check it and count its entries. False (error set, nothing
// left behind) when the source is already in the library (the same path or the
// same name), cannot be read, gives no entries, or its kind is unknown and not given.
bool PrepareDict(const TLibrary& library, const TAddRequest& request, TLibraryDict* dict,
                 std::string* error);

// The folders where this computer's dictionaries are installed: /usr/share/stardict/dic,
// $HOME/.stardict/dic, /usr/share/dictd.
std::vector<std::string> InstalledDictionaryFolders();

// The dictionary sources in folders and in their subfolders one level down (a StarDict
// dictionary has a folder of its own): .ifo, .index, .dsl, .dsl.dz and .xdxf files,
// sorted; a folder that is missing or cannot be read is passed over. At most
// kMaxFolderEntries entries of each folder are looked at.
inline constexpr size_t kMaxFolderEntries = 10000;
std::vector<std::string> FindDictionarySources(const std::vector<std::string>& folders);

// An exclusive lock on the library folder itself (made when missing), held while
// it lives: one change of a library at a time.
class TLibraryLock {
 public:
  TLibraryLock() = default;
  ~TLibraryLock();
  TLibraryLock(const TLibraryLock&) = delete;
  TLibraryLock& operator=(const TLibraryLock&) = delete;
  // False (error set) when another program is changing the library or the folder
  // cannot be made or opened.
  bool Take(const std::string& dir, std::string* error);

 private:
  int fd_ = -1;
};

// Removes a dictionary's copy from the library's sources folder.
void RemoveCopy(const TLibrary& library, const TLibraryDict& dict);
