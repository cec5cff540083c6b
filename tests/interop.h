// Real files written by other programs lie in the interop folder beside the
// project (../shared/interop, or the folder VEXA_INTEROP_DIR names at
// configure time). They are never copied into the project: a test that reads
// them skips, saying what is missing, when they are absent, so that a clone of
// the project alone runs green.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The path of a file (or folder) under the interop folder.
inline std::string InteropPath(const std::string& relative) {
  return std::string(VEXA_INTEROP_DIR) + "/" + relative;
}

// Ends the running test as skipped when the interop file or folder is not there.
#define SKIP_WITHOUT_INTEROP(relative)                                                  \
  do {                                                                                  \
    const std::string interopPath_ = InteropPath(relative);                             \
    if (!std::filesystem::exists(interopPath_))                                         \
      GTEST_SKIP() << "needs " << interopPath_                                          \
                   << " (real files by other programs, looked for beside the project)"; \
  } while (0)
