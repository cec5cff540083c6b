/*
 * Keeps an ordered list of dictionaries in a tab-separated file, with a private copy of each
 * source in a folder of its own. Load fills the list, the edits change it in memory, and Save
 * writes it back, so an edit is lost unless Save follows. PrepareDict checks and copies a new
 * source but leaves the list alone; the caller adds the result. RemoveCopy likewise deletes files
 * without touching the list. TLibraryLock keeps two programs from changing the same folder at
 * once, and has to be taken by the caller, as no method here takes it.
 */
#include "dictionary/library.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "dictionary/source_io.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOn = "on";
constexpr const char* kOff = "off";

// Inverts SourceFormatName by trying each kind in the list; a kind left out of it would make its
// library lines count as damaged.
std::optional<TSourceKind> FormatOf(const std::string& name) {
  for (TSourceKind k : {TSourceKind::Dictd, TSourceKind::Tsv, TSourceKind::StarDict,
                        TSourceKind::Dsl, TSourceKind::Xdxf})
    if (name == SourceFormatName(k)) return k;
  return std::nullopt;
}

// A line of the library file; false when it is damaged.
bool ParseLine(const std::string& line, TLibraryDict* d) {
  const std::vector<std::string> f = SplitTabs(line);
  // COPY must be one plain folder name: it is joined to the sources folder and later deleted with
  // all its contents, so a slash, "." or ".." would lead to other folders.
  if (f.size() != 7 || f[0].empty() || f[5].empty() || f[5].find('/') != std::string::npos ||
      f[5] == "." || f[5] == "..")
    return false;
  const auto kind = DictKindOf(f[1]);
  const auto format = FormatOf(f[2]);
  if (!kind || !format || (f[3] != kOn && f[3] != kOff)) return false;
  char* end = nullptr;
  const long long headwords = std::strtoll(f[4].c_str(), &end, 10);
  // The end pointer must reach the closing zero, so "12x" is refused; an empty field passes that
  // test and needs its own.
  if (f[4].empty() || *end != '\0' || headwords < 0) return false;
  *d = {f[0], *kind, *format, f[3] == kOn, headwords, f[5], f[6]};
  return true;
}

// The files that make up the source at path: itself and those its reader finds beside it.
std::vector<std::string> SourceFiles(const std::string& path) {
  std::vector<std::string> files{path};
  auto beside = [&](const std::string& base, std::initializer_list<const char*> tails) {
    for (const char* tail : tails)
      if (PathExists(base + tail)) files.push_back(base + tail);
  };
  switch (SourceKindOf(path)) {
    case TSourceKind::StarDict:
      // The tails go on the path without its last 4 characters, so words.ifo leads to words.idx
      // and words.dict; the dictd case below drops 6, the length of ".index".
      beside(path.substr(0, path.size() - 4), {".idx", ".idx.gz", ".dict", ".dict.dz", ".syn"});
      break;
    case TSourceKind::Dictd:
      beside(path.substr(0, path.size() - 6), {".dict", ".dict.dz"});
      break;
    default: break;
  }
  return files;
}

// Counts the entries a reader gives.
class TCountingSink : public TEntrySink {
 public:
  // Entries are dropped here; the count comes from ReadDictSource through its headwords argument.
  void Entry(std::string_view, const std::vector<std::string>&, std::string_view) override {}
};

// A folder name under sources that no dictionary of library uses and nothing occupies.
std::string FreeCopyName(const TLibrary& library) {
  for (int n = 1;; ++n) {
    const std::string name = "d" + std::to_string(n);
    bool used = false;
    for (const TLibraryDict& d : library.Dicts()) used = used || d.Copy == name;
    std::error_code ec;
    // Looks at the disk as well as the list, since folders can remain that no entry names: with d1
    // in the list and d2.part on disk, the result is d3.
    if (!used && !fs::exists(library.SourcesDir() + "/" + name, ec) &&
        !fs::exists(library.SourcesDir() + "/" + name + ".part", ec))
      return name;
  }
}

// Copies the files of source into folder (made new); false (error set) when one fails.
bool CopySource(const std::string& source, const std::string& folder, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = "cannot create " + folder + ": " + ec.message();
    return false;
  }
  for (const std::string& file : SourceFiles(source)) {
    if (!fs::is_regular_file(file, ec)) {
      *error = file + ": not a regular file";
      return false;
    }
    // Files land side by side under their own base names, so the reader finds the companions next
    // to the copy just as it did next to the source.
    fs::copy_file(file, folder + "/" + BaseNameOf(file), ec);
    if (ec) {
      *error = "cannot copy " + file + ": " + ec.message();
      return false;
    }
  }
  return true;
}

// An explicit kind in the request wins over the languages the source names; with neither, the
// message says which languages were found, if any.
bool ChooseKind(const TAddRequest& request, const TSourceMeta& meta, TDictKind* kind,
                std::string* error) {
  if (request.Kind) {
    *kind = *request.Kind;
    return true;
  }
  if (auto k = DictKindOfLanguages(meta.From, meta.To)) {
    *kind = *k;
    return true;
  }
  *error = request.Source + ": its kind is unknown (" +
           (meta.From.empty() ? std::string("it names no languages")
                              : "languages " + meta.From + " to " + meta.To) +
           "); give it with --kind ro-en, en-ro, ro or en";
  return false;
}

// Strips the tails in list order, so ".dz" goes first and words.dsl.dz becomes words.dsl, then
// words. The size test keeps a file called just ".dsl" from ending up with an empty name.
std::string NameOfFile(const std::string& path) {
  std::string base = BaseNameOf(path);
  for (const char* tail : {".dz", ".index", ".ifo", ".dsl", ".xdxf", ".tsv", ".txt"})
    if (EndsWith(base, tail) && base.size() > std::string_view(tail).size())
      base.resize(base.size() - std::string_view(tail).size());
  return base;
}

}  // namespace

std::string DefaultLibraryDir() {
  // A relative XDG_DATA_HOME is ignored and HOME is used instead, so the library does not depend
  // on the working directory.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
    return std::string(data) + "/vexa-dictionary";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/vexa-dictionary";
  return {};
}

bool TLibrary::Load(std::string* error) {
  dicts_.clear();
  std::error_code ec;
  if (!fs::exists(LibraryFile(), ec)) return true;
  std::ifstream in(LibraryFile(), std::ios::binary);
  if (!in) {
    *error = "cannot read " + LibraryFile();
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    TLibraryDict d;
    // A repeated name counts as damage, because Find and the edits identify a dictionary by name
    // alone. Entries read before the bad line stay in the list, so the list is not to be used
    // after a failure.
    if (!ParseLine(line, &d) || Find(d.Name)) {
      *error = LibraryFile() + ": line " + std::to_string(number) + " is damaged";
      return false;
    }
    dicts_.push_back(std::move(d));
  }
  // getline stops the same way at the end of the file and on a read error; only bad() tells a
  // cut-off list from a complete one.
  if (in.bad()) {
    *error = "cannot read " + LibraryFile();
    return false;
  }
  return true;
}

bool TLibrary::Save(std::string* error) const {
  std::ostringstream text;
  // The field order must match the indexes ParseLine reads.
  for (const TLibraryDict& d : dicts_)
    text << d.Name << '\t' << DictKindName(d.Kind) << '\t' << SourceFormatName(d.Format) << '\t'
         << (d.Enabled ? kOn : kOff) << '\t' << d.Headwords << '\t' << d.Copy << '\t' << d.Source
         << '\n';
  std::error_code ec;
  fs::create_directories(dir_, ec);
  const std::string temp = LibraryFile() + ".new";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  const std::string bytes = text.str();
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The bytes are forced to disk before the rename, so the library's name does not come to point
  // at a half-written file. ok stands last so that the flush is tried even after a short write.
  ok = f && std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0 && ok;
  if (f) ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), LibraryFile().c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    *error = "cannot write " + LibraryFile();
  }
  return ok;
}

// Relies on CopySource keeping the base name of the source.
std::string TLibrary::CopyPath(const TLibraryDict& d) const {
  return SourcesDir() + "/" + d.Copy + "/" + BaseNameOf(d.Source);
}

std::optional<size_t> TLibrary::Find(const std::string& name) const {
  for (size_t i = 0; i < dicts_.size(); ++i)
    if (dicts_[i].Name == name) return i;
  return std::nullopt;
}

bool TLibrary::Remove(const std::string& name, std::string* error) {
  const auto at = Find(name);
  if (!at) {
    *error = "no dictionary named \"" + name + "\" in the library";
    return false;
  }
  dicts_.erase(dicts_.begin() + static_cast<std::ptrdiff_t>(*at));
  return true;
}

bool TLibrary::SetEnabled(const std::string& name, bool enabled, std::string* error) {
  const auto at = Find(name);
  if (!at) {
    *error = "no dictionary named \"" + name + "\" in the library";
    return false;
  }
  dicts_[*at].Enabled = enabled;
  return true;
}

bool TLibrary::Move(const std::string& name, int64_t position, std::string* error) {
  const auto at = Find(name);
  if (!at) {
    *error = "no dictionary named \"" + name + "\" in the library";
    return false;
  }
  // Checked before the erase, while the size still counts the dictionary being moved.
  if (position < 1 || position > static_cast<int64_t>(dicts_.size())) {
    *error = "position " + std::to_string(position) + " is outside 1.." +
             std::to_string(dicts_.size());
    return false;
  }
  TLibraryDict d = std::move(dicts_[*at]);
  dicts_.erase(dicts_.begin() + static_cast<std::ptrdiff_t>(*at));
  // The position is the final one, counted with the moved entry already taken out: moving A to 3
  // in A, B, C leaves B, C, and inserting at offset 2 gives B, C, A.
  dicts_.insert(dicts_.begin() + (position - 1), std::move(d));
  return true;
}

// Runs the checks that need no copying first, then copies into a ".part" folder, reads that copy
// through and renames it. dict is written only on success.
bool PrepareDict(const TLibrary& library, const TAddRequest& request, TLibraryDict* dict,
                 std::string* error) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(request.Source, ec);
  const std::string source = ec ? request.Source : absolute.lexically_normal().string();
  // The path becomes a field of a tab-separated line, which these characters would split.
  if (source.find_first_of("\t\n\r") != std::string::npos) {
    *error = request.Source + ": a path with a tab or a line break cannot be kept";
    return false;
  }
  // Resolves symbolic links, so a file already added is recognised when it is reached by another
  // path.
  const fs::path canonical = fs::weakly_canonical(source, ec);
  for (const TLibraryDict& d : library.Dicts())
    if (d.Source == source || (!ec && fs::weakly_canonical(d.Source, ec) == canonical)) {
      *error = request.Source + ": already in the library as \"" + d.Name + "\"";
      return false;
    }
  // Comes after the search for duplicates, so a source already in the library is reported as such
  // even when its file is gone.
  if (!PathExists(source)) {
    *error = "cannot read " + request.Source + ": no such file";
    return false;
  }
  TSourceMeta meta;
  if (!ReadSourceMeta(source, &meta, error)) return false;
  TDictKind kind{};
  if (!ChooseKind(request, meta, &kind, error)) return false;
  std::string name = !request.Name.empty() ? request.Name
                     : !meta.Name.empty()  ? meta.Name
                                           : NameOfFile(source);
  if (library.Find(name)) {
    *error = request.Source + ": the library has a dictionary named \"" + name +
             "\" already (give another with --name)";
    return false;
  }
  const std::string copy = FreeCopyName(library);
  const std::string part = library.SourcesDir() + "/" + copy + ".part";
  // Noted before copying creates the folders, so that a failure removes only those this call made.
  const bool dirExisted = fs::exists(library.Dir(), ec);
  const bool sourcesExisted = fs::exists(library.SourcesDir(), ec);
  TLibraryDict d{name, kind, SourceKindOf(source), true, 0, copy, source};
  // The copy is read, not the source: what the check passed is what is kept.
  bool ok = CopySource(source, part, error);
  if (ok) {
    TCountingSink sink;
    TSkipLog skips;
    // A reader's exception becomes an ordinary error, so the cleanup below still runs.
    try {
      ok = ReadDictSource(part + "/" + BaseNameOf(source), &sink, &skips, &d.Headwords, error);
    } catch (const std::exception& e) {
      *error = request.Source + ": " + e.what();
      ok = false;
    }
    if (ok && d.Headwords == 0) {
      *error = request.Source + ": no dictionary entries in it";
      ok = false;
    }
    // Both names lie in the sources folder, so the checked copy takes its final name in one step.
    if (ok) fs::rename(part, library.SourcesDir() + "/" + copy, ec);
    if (ok && ec) {
      *error = "cannot keep the copy of " + request.Source + ": " + ec.message();
      ok = false;
    }
  }
  if (!ok) {
    fs::remove_all(part, ec);
    // The inner folder goes first, as fs::remove deletes a directory only when it is empty.
    if (!sourcesExisted) fs::remove(library.SourcesDir(), ec);  // only when empty
    if (!dirExisted) fs::remove(library.Dir(), ec);
    return false;
  }
  *dict = std::move(d);
  return true;
}

std::vector<std::string> InstalledDictionaryFolders() {
  std::vector<std::string> folders{"/usr/share/stardict/dic"};
  if (const char* home = std::getenv("HOME"); home && *home)
    folders.push_back(std::string(home) + "/.stardict/dic");
  folders.push_back("/usr/share/dictd");
  return folders;
}

namespace {

// Accepts main files only; companions such as .idx or .dict.dz do not match, so a dictionary is
// listed once and not once per file.
bool IsSourceName(const std::string& name) {
  for (const char* tail : {".ifo", ".index", ".dsl", ".dsl.dz", ".xdxf"})
    if (EndsWith(name, tail) && name.size() > std::string_view(tail).size()) return true;
  return false;
}

// Adds the sources in folder to found, and those in its subfolders while depth > 0.
void FindIn(const fs::path& folder, int depth, std::vector<std::string>* found) {
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  size_t seen = 0;
  // An error while opening or stepping ends the loop quietly with what was found so far. Each
  // folder has its own count, in which subfolders and unrelated files count too.
  for (; !ec && it != fs::directory_iterator() && seen < kMaxFolderEntries; it.increment(ec), ++seen) {
    const fs::path& path = it->path();
    if (it->is_directory(ec)) {
      if (depth > 0) FindIn(path, depth - 1, found);
    } else if (IsSourceName(path.filename().string()) && it->is_regular_file(ec)) {
      found->push_back(path.string());
    }
  }
}

}  // namespace

std::vector<std::string> FindDictionarySources(const std::vector<std::string>& folders) {
  std::vector<std::string> found;
  for (const std::string& folder : folders) FindIn(folder, 1, &found);
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

TLibraryLock::~TLibraryLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

bool TLibraryLock::Take(const std::string& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The folder is locked rather than library.tsv because Save replaces that file by a rename, and
  // a lock would stay with the old one. O_CLOEXEC keeps programs started meanwhile from inheriting
  // the descriptor and holding the lock.
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    *error = "cannot open the library folder " + dir;
    return false;
  }
  // Fails at once instead of waiting; the descriptor stays open until the destructor closes it.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    *error = "another program is changing the library " + dir + "; try again when it is done";
    return false;
  }
  return true;
}

// dict.Copy must not be empty, or the path would name the whole sources folder. Errors are not
// reported.
void RemoveCopy(const TLibrary& library, const TLibraryDict& dict) {
  std::error_code ec;
  fs::remove_all(library.SourcesDir() + "/" + dict.Copy, ec);
}
