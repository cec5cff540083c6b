// Running vexa-table from a test: a shell command line with the arguments
// quoted, standard output and error kept, and the exit code.
#pragma once

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/table_builder.h"

namespace tooltest {

inline const std::string kTool = std::string(VEXA_BIN_DIR) + "/vexa-table";

inline std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The record number in the first "recno" of the tool's JSON output, or -1 without one.
inline int RecNoOf(const std::string& json) {
  const size_t at = json.find("\"recno\": ");
  return at == std::string::npos ? -1 : std::stoi(json.substr(at + 9));
}

inline std::string TextOf(const std::string& path) {
  tb::TByteVec b = tb::ReadFile(path);
  return std::string(b.begin(), b.end());
}

struct TRun {
  int exitCode = -1;
  std::string out, err;
};

// Runs "vexa-table ARGS..." behind the shell text prefix (e.g. "ulimit -f 8;"),
// keeping its output in files of dir.
inline TRun RunTool(const tb::TTempDir& dir, const std::vector<std::string>& args,
                    const std::string& prefix = "") {
  std::string cmd = prefix + " " + Quoted(kTool);
  for (const auto& a : args) cmd += " " + Quoted(a);
  const std::string out = dir.PathOf("stdout"), err = dir.PathOf("stderr");
  cmd += " >" + Quoted(out) + " 2>" + Quoted(err);
  const int status = std::system(("sh -c " + Quoted(cmd)).c_str());
  TRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = TextOf(out);
  r.err = TextOf(err);
  return r;
}

// The folder of the tests' Python scripts (tests/tools), found from the test data
// folder: __FILE__ may be relative to the build folder (a compiler cache rewrites it so).
inline const std::string kScripts =
    (std::filesystem::path(VEXA_TEST_DATA_DIR).parent_path() / "tools").string();

// Runs "python SCRIPT ARGS..." for a script of kScripts, its output kept in a file
// of dir; returns stdout and stderr together, and the exit code in *exitCode.
inline std::string RunScript(const tb::TTempDir& dir, const std::string& python,
                             const std::string& script, const std::vector<std::string>& args,
                             int* exitCode = nullptr) {
  std::string cmd = python + " " + Quoted(kScripts + "/" + script);
  for (const auto& a : args) cmd += " " + Quoted(a);
  const std::string out = dir.PathOf("python.out");
  const int status = std::system((cmd + " >" + Quoted(out) + " 2>&1").c_str());
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return TextOf(out);
}

// Everything in a folder, name -> content, the folders inside it gone into
// ("set/re.dat"), a link given as "-> TARGET": what a build that fails must leave
// exactly as it was.
inline std::vector<std::pair<std::string, tb::TByteVec>> FolderSnapshot(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, tb::TByteVec>> entries;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().lexically_relative(folder).string();
    if (it->is_symlink()) {
      const std::string target = "-> " + fs::read_symlink(it->path()).string();
      entries.emplace_back(name, tb::TByteVec(target.begin(), target.end()));
    } else if (it->is_regular_file()) {
      entries.emplace_back(name, tb::ReadFile(it->path().string()));
    } else {
      entries.emplace_back(name, tb::TByteVec{'/'});
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The shell text that runs a command under strace with expressions (e.g.
// "-e inject=write:signal=KILL:when=3"), the trace written to output. The leak check
// of a sanitizer build is left off for it: it cannot stop the threads of a process
// another one traces.
inline std::string UnderStrace(const std::string& expressions,
                               const std::string& output = "/dev/null") {
  return "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 strace -f -qq -o " + Quoted(output) + " " +
         expressions;
}

// A Python 3 that can import every module named (space-separated), or empty.
inline std::string PythonWith(const std::string& modules) {
  std::string imports;
  for (size_t at = 0; at < modules.size();) {
    const size_t end = std::min(modules.find(' ', at), modules.size());
    imports += "import " + modules.substr(at, end - at) + ";";
    at = end + 1;
  }
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string cmd = std::string(python) + " -c " + Quoted(imports) + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return python;
  }
  return "";
}

// A tmpfs mounted on a folder for the life of the object (as root only).
class TTmpfs {
 public:
  TTmpfs(const std::string& path, const char* options) : path_(path) {
    std::filesystem::create_directory(path);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
  }
  ~TTmpfs() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  bool MakeReadOnly() {
    return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace tooltest
