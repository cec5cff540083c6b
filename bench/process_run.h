// Runs another program as a process of its own, for the benchmarks that measure whole
// commands: the wall and processor time it took, and whether it exited 0.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The program called name in this program's folder (the build's bin folder).
inline std::string BesideMe(const char* name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

struct TProcessRun {
  bool Ok = false;        // exited 0
  double WallSeconds = 0;  // from the fork to the exit
  double CpuSeconds = 0;   // user + system time of the process
};

// Starts argv (found on PATH when it names no folder) with stdout and stderr on
// /dev/null; the process id, or -1 when it could not start.
inline pid_t SpawnQuiet(const std::vector<std::string>& argv) {
  // Spawned without copying this process's memory: the time is the command's own.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// Runs argv as SpawnQuiet starts it and waits for its end.
inline TProcessRun RunQuiet(const std::vector<std::string>& argv) {
  TProcessRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = SpawnQuiet(argv);
  if (pid < 0) return run;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Keeps a command running in a child process, started again each time it ends, while
// this object lives: the load of a process working beside the one measured.
class TRunningAgain {
 public:
  explicit TRunningAgain(std::vector<std::string> argv) : argv_(std::move(argv)) { Poll(); }
  ~TRunningAgain() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  TRunningAgain(const TRunningAgain&) = delete;
  TRunningAgain& operator=(const TRunningAgain&) = delete;

  // Starts the command again when it has ended; false when it cannot start or failed.
  bool Poll() {
    int status = 0;
    if (pid_ > 0) {
      if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;  // still running
      pid_ = -1;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
      ++finished_;
    }
    pid_ = SpawnQuiet(argv_);
    return pid_ > 0;
  }
  // The runs that ended with exit code 0.
  int Finished() const { return finished_; }

 private:
  std::vector<std::string> argv_;
  pid_t pid_ = -1;
  int finished_ = 0;
};

// Times the command per iteration (wall) and keeps its CPU time in the "cpu_ms" counter.
inline void RunCommand(benchmark::State& state, const std::vector<std::string>& argv) {
  double cpu = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const TProcessRun one = RunQuiet(argv);
    if (!one.Ok) {
      state.SkipWithError(("failed: " + argv[0]).c_str());
      return;
    }
    cpu += one.CpuSeconds;
    ++runs;
  }
  state.counters["cpu_ms"] = runs ? cpu * 1000 / static_cast<double>(runs) : 0;
}
