/*
 * Enters the table's folder, then opens the table read-only by bare name.
 */
#include "tools/vexa-table/table_open.h"

#include <filesystem>

bool OpenTableLikeWindow(const std::string& path, TALPTable& table) {
  const std::filesystem::path file(path);
  if (file.has_parent_path()) {
    std::error_code ec;
    // The whole process stays there, so later relative paths start from it.
    std::filesystem::current_path(file.parent_path(), ec);
    if (ec) return false;
  }
  table.SetTableName(file.filename().string());
  table.SetReadOnly(true);
  table.Open();
  return true;
}
