/*
 * Cuts the table's name at its last dot and joins fixed endings to the stem, without looking at
 * the disk.
 */
#include "engine/companion_names.h"

namespace {

// Where the file name begins: after the last "/" or "\".
size_t NameStart(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? 0 : sep + 1;
}

}  // namespace

TCompanionNames TblCompanionNames(const std::string& tableName) {
  const size_t start = NameStart(tableName);
  const size_t dot = tableName.rfind('.');
  // A dot before start belongs to a folder: in "d/a.b/re" it stands at 3, before start 6, so the
  // name has none.
  const bool hasDot = dot != std::string::npos && dot >= start;
  const std::string stem = hasDot ? tableName.substr(0, dot) : tableName;
  TCompanionNames n;
  n.SideIndex = hasDot ? stem + ".dx" : tableName.substr(0, start) + "dx";
  if (hasDot) {
    n.FoldedTable = stem + "-fold" + tableName.substr(dot);
    n.FoldedIndex = stem + "-fold.dx";
  }
  n.ParadoxMemo = stem + ".MB";
  n.DBaseMemo = stem + ".DBT";
  n.FoxProMemo = stem + ".FPT";
  n.SearchIndex = stem + ".fts";
  return n;
}
