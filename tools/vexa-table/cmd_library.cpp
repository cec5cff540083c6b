// vexa-table library [--library DIR] list [--json] | add SOURCE... [--name NAME]
//   [--kind ro-en|en-ro|ro|en] | remove NAME | enable NAME | disable NAME |
//   move NAME POSITION | build
// The user's dictionary library (dictionary/library.h). Every change rebuilds the
// tables through mkdict into the library's tables folder and is kept only when
// the tables are in place; a refused change leaves the library file, the kept
// copies and the tables as they were (exit 3).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dictionary/library.h"
#include "dictionary/search_index_job.h"
#include "tools/vexa-table/command.h"
#include "tools/vexa-table/record_format.h"

namespace {

// Keeps a user's ordered set of dictionaries and the lookup tables built from it. RunLibrary
// parses the options; list only loads and prints, while the other actions take the library lock
// and go through Change. Change edits the library in memory and hands it to Commit, which builds
// the tables before it saves the library file, so a failed build leaves that file alone. Copies of
// sources are files of their own, so the code that made them removes them when a change fails.
constexpr const char* kCmd = "library";

constexpr const char* kHelp =
    "usage: vexa-table library [--library DIR] list [--json]\n"
    "       vexa-table library [--library DIR] add SOURCE... [--name NAME]\n"
    "                          [--kind ro-en|en-ro|ro|en]\n"
    "       vexa-table library [--library DIR] remove NAME | enable NAME | disable NAME\n"
    "       vexa-table library [--library DIR] move NAME POSITION | build\n"
    "The user's dictionary library (default $XDG_DATA_HOME/vexa-dictionary): the\n"
    "dictionaries added, in their order, each with a name, a kind and on or off, and\n"
    "the tables (DIR/tables) built from those that are on, in that order.\n"
    "  list            one line per dictionary: position, name, kind, format, on/off,\n"
    "                  headwords, the path it was added from (--json: one JSON object)\n"
    "  add SOURCE...   adds dictionaries (StarDict .ifo, DSL .dsl/.dsl.dz, XDXF .xdxf,\n"
    "                  dictd .index, TSV); the library keeps a copy of each. Name and\n"
    "                  kind come from the source (or its FreeDict name xxx-yyy) unless\n"
    "                  given; --name only with one SOURCE\n"
    "  remove NAME     takes a dictionary out, its copy with it\n"
    "  enable NAME, disable NAME   switches a dictionary on or off\n"
    "  move NAME POSITION   puts a dictionary at POSITION (1 is first)\n"
    "  build           rebuilds the tables\n"
    "Kinds: ro-en, en-ro (bilingual; turned around for the other direction), ro, en\n"
    "(explanatory: added to its own language's headwords, never turned around).\n"
    "Every change rebuilds the tables and exits 0 only when they are in place. A\n"
    "source that cannot be read, a kind unknown and not given, or a source added\n"
    "before is refused (exit 3) and the library and its tables stay as they were;\n"
    "an unknown NAME exits 1.\n";

struct TLibraryOptions {
  // ParseOptions fills this in when no folder is given and makes it absolute where it can, without
  // a trailing slash.
  std::string Dir;
  std::string Action;
  std::vector<std::string> Operands;
  std::string Name;
  // Empty means the kind is left for PrepareDict to find from the source.
  std::optional<TDictKind> Kind;
  bool Json = false;
};

// Returns 0 to go on, -1 when help was shown, or the exit code to end with.
int ParseOptions(const std::vector<std::string>& args, TLibraryOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return -1;
    }
    if (a == "--json") {
      o.Json = true;
      continue;
    }
    if (a == "--library" || a == "--name" || a == "--kind") {
      // An empty value is refused too, so an empty Dir or Name later on can only mean that the
      // option was not given.
      if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError(kCmd, a + " needs a value");
      const std::string& v = args[++i];
      // DictKindOf's answer is stored and tested in one step. The test asks whether a kind is
      // present, not what its number is, so a kind numbered 0 passes.
      if (a == "--library") o.Dir = v;
      else if (a == "--name") o.Name = v;
      else if (!(o.Kind = DictKindOf(v))) return UsageError(kCmd, "unknown kind " + v);
      continue;
    }
    if (a.size() > 1 && a[0] == '-') return UsageError(kCmd, "unknown argument " + a);
    // The first plain word is the action and later ones are its operands; options may come before,
    // between or after them.
    if (o.Action.empty()) o.Action = a;
    else o.Operands.push_back(a);
  }
  struct TForm {
    const char* Action;
    size_t Operands;  // exactly, or at least one for add
  };
  static const TForm kForms[] = {{"list", 0},   {"add", 1},     {"remove", 1}, {"enable", 1},
                                 {"disable", 1}, {"move", 2},   {"build", 0}};
  const TForm* form = nullptr;
  for (const TForm& f : kForms)
    if (o.Action == f.Action) form = &f;
  if (!form) return UsageError(kCmd, o.Action.empty() ? "no action" : "unknown action " + o.Action);
  const bool add = o.Action == "add";
  // The count in the form is exact except for add, which takes one or more: move with only a name
  // has 1 operand against 2 and is refused.
  if (add ? o.Operands.empty() : o.Operands.size() != form->Operands)
    return UsageError(kCmd, o.Action + ": wrong number of operands");
  if (!add && (!o.Name.empty() || o.Kind)) return UsageError(kCmd, "--name and --kind go with add");
  if (o.Json && o.Action != "list") return UsageError(kCmd, "--json goes with list");
  if (add && !o.Name.empty() && o.Operands.size() > 1)
    return UsageError(kCmd, "--name with more than one SOURCE");
  // The plain list is one line per dictionary with tabs between columns, so a tab or line break in
  // a name would break its layout.
  if (o.Name.find_first_of("\t\n\r") != std::string::npos)
    return UsageError(kCmd, "a name cannot hold a tab or a line break");
  if (o.Dir.empty()) o.Dir = DefaultLibraryDir();
  if (o.Dir.empty()) return UsageError(kCmd, "no --library DIR and neither XDG_DATA_HOME nor HOME set");
  std::error_code ec;
  // An absolute folder keeps later paths independent of the current folder. From /home/u,
  // a/../lib/ becomes /home/u/lib/ and then loses its last slash, while the root / is kept. If the
  // path cannot be made absolute, it stays as given.
  const std::filesystem::path absolute = std::filesystem::absolute(o.Dir, ec);
  if (!ec) o.Dir = absolute.lexically_normal().string();
  while (o.Dir.size() > 1 && o.Dir.back() == '/') o.Dir.pop_back();
  return 0;
}

int Refuse(const std::string& message) { return ReportError(kCmd, message, kExitRefused); }

// Builds the tables of the enabled dictionaries, in the library's order, each
// article's blocks under the dictionaries' names, through mkdict; with none
// enabled the tables folder is taken away.
int BuildTables(const TLibrary& library) {
  std::vector<std::string> args;
  for (const TLibraryDict& d : library.Dicts()) {
    if (!d.Enabled) continue;
    // Indexed by the numeric value of TDictKind, so the order here must match the order of its
    // enumerators. A new kind needs a new entry, or the index runs past the end.
    static const char* kFlags[] = {"--ro-en", "--en-ro", "--ro", "--en"};
    // Each dictionary adds a group of name, kind flag and path of the library's copy. The groups
    // follow library order, which is how the order reaches the tables.
    args.insert(args.end(), {"--name", d.Name});
    args.push_back(kFlags[static_cast<int>(d.Kind)]);
    args.push_back(library.CopyPath(d));
  }
  // No arguments means no dictionary is enabled. Removing a tables folder that does not exist is
  // no error, so an empty library also ends well.
  if (args.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(library.TablesDir(), ec);
    if (ec) return Refuse("cannot remove " + library.TablesDir() + ": " + ec.message());
    return kExitOk;
  }
  args.push_back("--out");
  args.push_back(library.TablesDir());
  return RunCommand("mkdict", args);
}

// Rebuilds the tables of changed and keeps it when they are in place.
int Commit(const TLibrary& changed) {
  // Building comes before saving, so when the build fails the library file still describes the
  // earlier state. The builder's own exit code is passed on.
  if (int code = BuildTables(changed); code != kExitOk)
    return ReportError(kCmd, "the tables could not be built; the library is as it was", code);
  std::string error;
  if (!changed.Save(&error)) return Refuse(error);
  return kExitOk;
}

int Add(TLibrary& library, const TLibraryOptions& o) {
  std::vector<TLibraryDict> added;
  std::string error;
  // Captures added by reference, so a call removes the copies of whatever has been prepared by
  // then, not just those known here.
  auto dropCopies = [&] {
    for (const TLibraryDict& d : added) RemoveCopy(library, d);
  };
  for (const std::string& source : o.Operands) {
    TLibraryDict d;
    // With no --name or --kind, the empty values pass the choice on to PrepareDict.
    if (!PrepareDict(library, {source, o.Name, o.Kind}, &d, &error)) {
      dropCopies();
      return Refuse(error + "; the library is as it was");
    }
    // Joins the library before the next source is prepared, so PrepareDict sees the earlier
    // sources of this same command as well.
    library.Dicts().push_back(d);
    added.push_back(d);
  }
  const int code = Commit(library);
  // The library in memory still holds the new entries after a failure, so a caller must not save
  // it; only the copies on disk are removed here.
  if (code != kExitOk) dropCopies();
  return code;
}

int List(const TLibrary& library, bool json) {
  if (!json) {
    int position = 0;
    for (const TLibraryDict& d : library.Dicts())
      std::printf("%d\t%s\t%s\t%s\t%s\t%lld\t%s\n", ++position, d.Name.c_str(),
                  DictKindName(d.Kind), SourceFormatName(d.Format), d.Enabled ? "on" : "off",
                  static_cast<long long>(d.Headwords), d.Source.c_str());
    return FinishOutput(kCmd);
  }
  std::string out = "{\"tables\": ";
  AppendJsonString(out, library.TablesDir());
  out += ", \"dictionaries\": [";
  for (size_t i = 0; i < library.Dicts().size(); ++i) {
    const TLibraryDict& d = library.Dicts()[i];
    out += i ? ", {\"name\": " : "{\"name\": ";
    // Names, paths and sources go through AppendJsonString because they are free text; the kind
    // and format names are put between quotes directly.
    AppendJsonString(out, d.Name);
    out += std::string(", \"kind\": \"") + DictKindName(d.Kind) + "\", \"format\": \"" +
           SourceFormatName(d.Format) + "\", \"enabled\": " + (d.Enabled ? "true" : "false") +
           ", \"headwords\": " + std::to_string(d.Headwords) + ", \"source\": ";
    AppendJsonString(out, d.Source);
    out += "}";
  }
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
  return FinishOutput(kCmd);
}

// The file naming the sources the installed default dictionaries were built from:
// $VEXA_DEFAULT_SOURCES when set (empty: none), else default-sources.tsv in the
// installed data folder.
std::string DefaultSourcesFile() {
  if (const char* file = std::getenv("VEXA_DEFAULT_SOURCES")) return file;
  std::error_code ec;
  // The link leads to the running program, and the data folder is found relative to the program's
  // own folder, so an installation can be moved as a whole.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (program.parent_path() / VEXA_DATA_DIR_FROM_BIN / "default-sources.tsv").string();
}

// A new library starts with the dictionaries the installed default was built from,
// those whose sources are on this computer and not among skip. Returns them.
std::vector<TLibraryDict> AddDefaults(TLibrary& library, const std::vector<std::string>& skip) {
  std::vector<TLibraryDict> added;
  const std::string file = DefaultSourcesFile();
  if (file.empty()) return added;
  std::ifstream in(file);
  std::error_code ec;
  for (std::string line; std::getline(in, line);) {
    // A line is a kind, a tab and a path, such as ro-en, tab, /data/x.ifo. Only the first tab
    // splits it, and a line without one is passed over.
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const auto kind = DictKindOf(line.substr(0, tab));
    const std::string source = line.substr(tab + 1);
    bool skipped = !kind || !std::filesystem::exists(source, ec);
    // The comparison is by file, not by spelling, so a relative path or a link to the same source
    // also matches. Without it, a source the user is adding could already be in the library as a
    // default.
    for (const std::string& s : skip)
      skipped = skipped || std::filesystem::equivalent(s, source, ec);
    TLibraryDict d;
    std::string error;
    // A default that cannot be prepared is left out without a message, so it does not stop the
    // dictionary the user asked for.
    if (skipped || !PrepareDict(library, {source, "", kind}, &d, &error)) continue;
    library.Dicts().push_back(d);
    added.push_back(d);
  }
  return added;
}

// Makes the change o asks of library, under its lock.
int Change(TLibrary& library, const TLibraryOptions& o) {
  std::string error;
  if (!library.Load(&error)) return Refuse(error);
  std::error_code ec;
  // A missing library file marks a new library. The defaults go in first and so stand ahead of the
  // user's dictionaries, and Add commits both together.
  if (o.Action == "add" && !std::filesystem::exists(library.LibraryFile(), ec)) {
    const std::vector<TLibraryDict> defaults = AddDefaults(library, o.Operands);
    const int code = Add(library, o);
    // Add removes only the copies it made itself, so those of the defaults are removed here.
    if (code != kExitOk)
      for (const TLibraryDict& d : defaults) RemoveCopy(library, d);
    return code;
  }
  if (o.Action == "add") return Add(library, o);
  if (o.Action == "build") return Commit(library);
  // The actions left at this point are remove, enable, disable and move, and ParseOptions has made
  // sure each has a name operand.
  const std::string& name = o.Operands[0];
  bool known = true;
  if (o.Action == "remove") {
    const auto at = library.Find(name);
    // The entry is copied before Remove takes it out of the list, because RemoveCopy needs it
    // afterwards.
    const TLibraryDict removed = at ? library.Dicts()[*at] : TLibraryDict{};
    known = library.Remove(name, &error);
    if (known) {
      const int code = Commit(library);
      // The source copy goes only after the commit. If the commit fails, the library file still
      // lists the dictionary and its copy must still be there.
      if (code == kExitOk) RemoveCopy(library, removed);
      return code;
    }
  } else if (o.Action == "enable" || o.Action == "disable") {
    known = library.SetEnabled(name, o.Action == "enable", &error);
  } else {  // move
    char* end = nullptr;
    const long long position = std::strtoll(o.Operands[1].c_str(), &end, 10);
    // The whole operand must be digits as strtoll reads them: 2x stops at x and is refused. An
    // empty operand stops at its own end, so it needs the separate test.
    if (*end != '\0' || o.Operands[1].empty()) return UsageError(kCmd, "POSITION is a number");
    // The name is looked up first, so an unknown one ends as not found, while a position Move
    // refuses is a usage error.
    if (!library.Find(name)) known = false;
    else if (!library.Move(name, position, &error)) return UsageError(kCmd, error);
  }
  if (!known) {
    if (error.empty()) error = "no dictionary named \"" + name + "\" in the library";
    return ReportError(kCmd, error, kExitNotFound);
  }
  return Commit(library);
}

int RunLibrary(const std::vector<std::string>& args) {
  TLibraryOptions o;
  const int parsed = ParseOptions(args, o);
  if (parsed != 0) return parsed < 0 ? kExitOk : parsed;
  PrepareSearchIndexJobs();  // every change rebuilds the tables and their search index
  TLibrary library(o.Dir);
  std::string error;
  // Listing changes nothing, so it runs without the lock and without creating the folder.
  if (o.Action == "list") return library.Load(&error) ? List(library, o.Json) : Refuse(error);
  std::error_code ec;
  // Asked before the lock is taken and any change is made, since the cleanup below may remove only
  // a folder that was not there at the start.
  const bool existed = std::filesystem::exists(o.Dir, ec);
  int code = kExitRefused;
  {
    // The lock lives only in this block, so it is gone before the cleanup tries to remove the
    // folder. If it cannot be taken, code keeps its refused value.
    TLibraryLock lock;
    if (lock.Take(o.Dir, &error)) code = Change(library, o);
    else Refuse(error);
  }
  if (code != kExitOk && !existed) {  // each only when empty
    // The sources folder goes first, because remove does not take a folder that still has
    // something in it.
    std::filesystem::remove(library.SourcesDir(), ec);
    std::filesystem::remove(o.Dir, ec);
  }
  return code;
}

TCommandRegistrar reg("library", "the user's dictionary library: list, add, remove, order, build",
                      &RunLibrary);

}  // namespace
