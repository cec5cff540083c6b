// The FreeDict English-Romanian dictionary (Debian's dict-freedict-eng-rom) built by
// vexa-table mkdict into a folder of its own, once per test program and kept until it
// ends. Null when the dictionary or the tool is missing or the build fails: the tests
// that need it skip.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/table_builder.h"

inline const std::string kFreeDictEngRom = "/usr/share/dictd/freedict-eng-rom.index";

inline const tb::TTempDir* FreeDictTables() {
  static const std::unique_ptr<tb::TTempDir> tables = []() -> std::unique_ptr<tb::TTempDir> {
    const std::string tool = std::string(VEXA_BIN_DIR) + "/vexa-table";
    if (!std::filesystem::exists(kFreeDictEngRom) || !std::filesystem::exists(tool)) return nullptr;
    auto dir = std::make_unique<tb::TTempDir>();
    const std::string command = "'" + tool + "' mkdict --en-ro '" + kFreeDictEngRom + "' --out '" +
                                dir->Path() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return nullptr;
    return dir;
  }();
  return tables.get();
}
