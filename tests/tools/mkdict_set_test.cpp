// Builds of a dictionary folder that readers use at the same time: every reader
// reads one build to the end (table, memo file, side index, folded side index);
// a mkdict killed at any moment leaves the old build or the new one, and the
// next build clears what it left; Ctrl+C and SIGTERM remove its partial files;
// a writer holding a table makes mkdict wait, then refuse.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "packed_text.h"
#include "tools/tool_run.h"

namespace fs = std::filesystem;
using tooltest::RunTool;
using tooltest::TRun;

namespace {

// Headwords "ţw0000".."ţwNNNN" (the folded lookup finds them as "tw0000"), each
// article naming its build: "A ţw0001" or "B ţw0001 bbbb...", so that a record read
// with the memo of the other build shows another build's or another word's text.
std::string Source(char tag, int words) {
  std::string text;
  char line[96];
  for (int i = 0; i < words; ++i) {
    std::snprintf(line, sizeof line, "ţw%04d\t%c ţw%04d%s\n", i, tag, i,
                  tag == 'B' ? " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb" : "");
    text += line;
  }
  return text;
}

std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The build ('A' or 'B') every record of a JSON dump of er.dat (its memo file memo)
// belongs to: its article is its own build's text for its own headword. 0 when the
// dump is not of one build, or has no record.
char BuildOfDump(const std::string& json, const std::string& memo) {
  static const std::regex record(
      R"re("ENGLEZA": "([^"]*)", "ROMANA": "([^"]*)", "ARTICOL": "([0-9a-f]*)")re");
  char build = 0;
  for (std::sregex_iterator it(json.begin(), json.end(), record), end; it != end; ++it) {
    const std::string headword = (*it)[1], shortText = (*it)[2], article = (*it)[3];
    const char tag = shortText.empty() ? 0 : shortText[0];
    if ((tag != 'A' && tag != 'B') || (build != 0 && tag != build)) return 0;
    std::string expected = std::string(1, tag) + " " + headword;
    if (tag == 'B') expected += " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    if (shortText != expected || packedtext::ArticleTextOf(Unhex(article), memo) != expected)
      return 0;
    build = tag;
  }
  return build;
}

// Whether "locate ... --article" printed the headword and an article of either
// build for it.
bool ArticleOfItsHeadword(const TRun& r, const std::string& headword) {
  return r.exitCode == 0 && (r.out == headword + "\nA " + headword + "\n" ||
                             r.out == headword + "\nB " + headword +
                                          " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n");
}

class DictionarySets : public ::testing::Test {
 protected:
  TRun Build(const std::string& source, const std::string& prefix = "") const {
    return RunTool(dir, {"mkdict", "--en-ro", source, "--out", out}, prefix);
  }
  TRun Tool(const std::vector<std::string>& args) const { return RunTool(*scratch_, args); }
  // The build the folder's er.dat, with its memo file, shows ('A', 'B'), or 0: mixed or unreadable.
  char ShownBuild() const {
    const TRun r = Tool({"dump", out + "/er.dat", "--format", "json"});
    return r.exitCode == 0 ? BuildOfDump(r.out, out + "/er.MB") : 0;
  }
  // What the folder holds beside the current set: part folders, old sets, temporary links.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> extra;
    const std::string current = fs::read_symlink(out + "/.vexa-set").string();
    for (const auto& e : fs::directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      if (name != ".vexa-set" && name != current && !(e.is_symlink() && name[0] != '.'))
        extra.push_back(name);
    }
    return extra;
  }

  tb::TTempDir dir;
  std::unique_ptr<tb::TTempDir> scratch_ = std::make_unique<tb::TTempDir>();
  std::string out = dir.PathOf("out");
  const std::string a = dir.Write("a.tsv", [] {
    const std::string t = Source('A', 300);
    return tb::TByteVec(t.begin(), t.end());
  }());
  const std::string b = dir.Write("b.tsv", [] {
    const std::string t = Source('B', 400);
    return tb::TByteVec(t.begin(), t.end());
  }());
};

// Readers (dump, locate --article, the folded lookup) in a loop while mkdict
// rebuilds the folder from two sources in turn: every read is of one build.
TEST_F(DictionarySets, ReadersRacingRebuildsReadOneBuildEach) {
  ASSERT_EQ(Build(a).exitCode, 0);
  std::atomic<bool> done{false};
  std::atomic<int> rebuilds{0}, failedRebuilds{0}, reads{0};
  std::thread rebuilder([&] {
    tb::TTempDir own;  // RunTool keeps its output in a folder of its own
    // At least 3 s, 5 rebuilds and 30 reads, so a loaded machine still races enough of
    // them; at most 60 s.
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&] {
      const auto spent = std::chrono::steady_clock::now() - start;
      return spent > std::chrono::seconds(60) ||
             (spent > std::chrono::seconds(3) && rebuilds + failedRebuilds >= 5 && reads >= 30);
    };
    for (int i = 0; !enough(); ++i) {
      const TRun r = RunTool(own, {"mkdict", "--en-ro", i % 2 ? a : b, "--out", out});
      ++(r.exitCode == 0 ? rebuilds : failedRebuilds);
    }
    done = true;
  });
  std::vector<std::string> wrong;
  for (int i = 0; !done; ++i, ++reads) {
    const std::string word = "ţw0" + std::to_string(100 + i % 200);
    if (i % 3 == 0) {
      if (ShownBuild() == 0) wrong.push_back("dump of er.dat");
    } else {
      const std::string key = i % 3 == 1 ? word : "tw0" + std::to_string(100 + i % 200);
      const TRun r = Tool({"locate", out + "/er.dat", key, "--fold", "--article"});
      if (!ArticleOfItsHeadword(r, word)) wrong.push_back(key + ": " + r.out + r.err);
    }
  }
  rebuilder.join();
  EXPECT_EQ(failedRebuilds, 0);
  EXPECT_GT(rebuilds, 4);  // the readers did meet rebuilds
  EXPECT_GT(reads, 20);
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << reads << ", first: " << wrong[0];
  // Sets that readers held during the last rebuilds go with the next one.
  ASSERT_EQ(Build(a).exitCode, 0);
  EXPECT_TRUE(Leftovers().empty()) << Leftovers()[0];
}

// The older flat layout (regular files) is taken over by the first build.
TEST_F(DictionarySets, AFlatFolderIsTakenOver) {
  ASSERT_EQ(Build(a).exitCode, 0);
  const std::string flat = dir.PathOf("flat");
  fs::create_directory(flat);
  for (const auto& e : fs::directory_iterator(out + "/.vexa-set"))
    fs::copy_file(e.path(), flat + "/" + e.path().filename().string());
  const TRun r = RunTool(dir, {"mkdict", "--en-ro", b, "--out", flat});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(flat + "/er.dat"));
  EXPECT_TRUE(fs::is_symlink(flat + "/re-fold.dx"));
  EXPECT_EQ(BuildOfDump(Tool({"dump", flat + "/er.dat", "--format", "json"}).out, flat + "/er.MB"),
            'B');
}

// mkdict killed at the n-th call of one system call, for every n until it ends on
// its own: the folder shows the old build or the new one, and the next build
// leaves nothing else behind. From the set layout and from the flat one.
struct TKillPoint {
  const char* Call;
  bool Flat;  // the folder starts in the flat layout
};

class KilledBuild : public DictionarySets, public ::testing::WithParamInterface<TKillPoint> {
 protected:
  // On a memory file system where there is one: syncing costs nothing there, and
  // the many builds of a kill test stay quick.
  KilledBuild() {
    char shm[] = "/dev/shm/vexa-kill-XXXXXX";
    if (fs::is_directory("/dev/shm") && ::mkdtemp(shm)) {
      memory_ = shm;
      out = memory_ + "/out";
    }
  }
  ~KilledBuild() override {
    std::error_code ec;
    if (!memory_.empty()) fs::remove_all(memory_, ec);
  }
  std::string memory_;
};

TEST_P(KilledBuild, LeavesTheOldBuildOrTheNew) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace not installed";
  const TKillPoint& k = GetParam();
  // The folder as the old build left it, copied afresh for every kill.
  ASSERT_EQ(Build(a).exitCode, 0);
  const std::string pristine = out + ".pristine";
  fs::rename(out, pristine);
  if (k.Flat) {
    const std::string set = fs::canonical(pristine + "/.vexa-set").string();
    fs::remove(pristine + "/.vexa-set");
    for (const auto& e : fs::directory_iterator(set))
      fs::rename(e.path(), pristine + "/" + e.path().filename().string());
    fs::remove(set);
  }
  // LeakSanitizer cannot run under strace: builds with sanitizers do without it here.
  const std::string strace = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -o /dev/null";
  bool ranToItsEnd = false;
  int killed = 0;
  for (int n = 1; !ranToItsEnd && n < 100; ++n) {
    SCOPED_TRACE(std::string(k.Call) + " #" + std::to_string(n));
    fs::remove_all(out);
    fs::copy(pristine, out, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const TRun r = Build(b, strace + " -e trace=" + k.Call + " -e inject=" + k.Call +
                                ":signal=KILL:when=" + std::to_string(n));
    ranToItsEnd = r.exitCode == 0;
    killed += ranToItsEnd ? 0 : 1;
    const char shown = ShownBuild();
    EXPECT_TRUE(shown == 'A' || shown == 'B');
    if (ranToItsEnd) {
      EXPECT_EQ(shown, 'B');
    }
    // Both directions and the folded side index of the same build.
    const TRun re = Tool({"locate", out + "/re.dat", std::string(1, shown == 'A' ? 'a' : 'b') +
                                                         " ţw0042", "--article"});
    EXPECT_EQ(re.exitCode, 0) << re.err;
    EXPECT_TRUE(ArticleOfItsHeadword(Tool({"locate", out + "/er.dat", "tw0042", "--fold", "--article"}),
                                     "ţw0042"));
    const TRun after = Build(shown == 'A' ? b : a);
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_TRUE(Leftovers().empty()) << Leftovers()[0];
  }
  EXPECT_TRUE(ranToItsEnd);
  EXPECT_GT(killed, 0);  // strace did stop it
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, KilledBuild,
    ::testing::Values(TKillPoint{"fsync", false}, TKillPoint{"rename", false},
                      TKillPoint{"symlink", false}, TKillPoint{"unlinkat", false},
                      TKillPoint{"fsync", true}, TKillPoint{"rename", true},
                      TKillPoint{"symlink", true}, TKillPoint{"link", true}),
    [](const ::testing::TestParamInfo<TKillPoint>& info) {
      return std::string(info.param.Call) + (info.param.Flat ? "FromFlat" : "");
    });

// SIGTERM and SIGINT in the middle of a build: exit 3, the folder as it was.
TEST_F(DictionarySets, SignalsRemoveThePartialFiles) {
  ASSERT_EQ(Build(a).exitCode, 0);
  const auto before = tooltest::FolderSnapshot(out);
  std::string big;
  for (int i = 0; i < 300000; ++i) big += "word" + std::to_string(i) + "\tcuvânt lung de tot\n";
  const std::string source = dir.Write("big.tsv", tb::TByteVec(big.begin(), big.end()));
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (!std::freopen("/dev/null", "w", stdout) ||
          !std::freopen(dir.PathOf("stderr").c_str(), "w", stderr))
        ::_exit(126);
      ::execl(tooltest::kTool.c_str(), "vexa-table", "mkdict", "--en-ro", source.c_str(), "--out",
              out.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Signalled once it writes its new set.
    bool writing = false;
    for (int i = 0; i < 5000 && !writing; ++i) {
      for (const auto& e : fs::directory_iterator(out))
        writing |= e.path().extension() == ".part" && !fs::is_empty(e.path());
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(writing);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    EXPECT_NE(tooltest::TextOf(dir.PathOf("stderr")).find("stopped by a signal"), std::string::npos)
        << tooltest::TextOf(dir.PathOf("stderr"));
    EXPECT_TRUE(tooltest::FolderSnapshot(out) == before);
  }
}

// A writer (vexa-table set, delete, append) holds its table exclusively: mkdict
// waits for it, and refuses when it does not let go in time, replacing nothing.
TEST_F(DictionarySets, AWriterHoldingATableMakesMkdictWaitThenRefuse) {
  ASSERT_EQ(Build(a).exitCode, 0);
  const auto before = tooltest::FolderSnapshot(out);
  const int fd = ::open((out + "/re.dat").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const auto start = std::chrono::steady_clock::now();
  const TRun refused = Build(b);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_NE(refused.err.find("re.dat is open for writing in another program"), std::string::npos)
      << refused.err;
  EXPECT_TRUE(tooltest::FolderSnapshot(out) == before);
  // Let go while mkdict waits: the build goes in place.
  std::thread writer([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ::close(fd);
  });
  const TRun waited = Build(b);
  writer.join();
  EXPECT_EQ(waited.exitCode, 0) << waited.err;
  EXPECT_EQ(ShownBuild(), 'B');
}

// A reader that opened the old build keeps it readable to its end; the set is
// removed by the build after it has let go.
TEST_F(DictionarySets, ASetInUseStaysUntilALaterBuild) {
  ASSERT_EQ(Build(a).exitCode, 0);
  const std::string old = fs::canonical(out + "/er.dat").string();
  const int fd = ::open(old.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);  // as the engine opens a table
  ASSERT_EQ(Build(b).exitCode, 0);
  EXPECT_TRUE(fs::exists(old));
  EXPECT_EQ(ShownBuild(), 'B');
  ::close(fd);
  ASSERT_EQ(Build(a).exitCode, 0);
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
