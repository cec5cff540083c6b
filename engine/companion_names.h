// The files that go with a table, every one named by one rule from the table's
// file name. The stem is the file name (the part after the last "/" or "\")
// up to its LAST "."; a name without a "." is its own stem.
//
//   table        side index   folded side index           memo (Paradox/dBASE)  search index
//   re.dat       re.dx        re-fold.dat, re-fold.dx     re.MB / re.DBT        re.fts
//                                                         (FoxPro: re.FPT)
//   my.v2.dat    my.v2.dx     my.v2-fold.dat, ...dx       my.v2.MB              my.v2.fts
//   d/a.b/re.x   d/a.b/re.dx  d/a.b/re-fold.x, ...        d/a.b/re.MB           d/a.b/re.fts
//   dict         dx           (none)                      dict.MB               dict.fts
//
// The folded side index keeps the table's extension ("-fold" goes before the
// last "."). A name without a "." keeps the side index "dx" it always had and
// has no folded side index. Memo files are also found in any case of their
// extension (re.mb), see TblOpenMemo.
#pragma once

#include <string>

struct TCompanionNames {
  std::string SideIndex;    // the side index of the table (a Paradox primary index)
  std::string FoldedTable;  // the folded side index's table; empty when the name has no "."
  std::string FoldedIndex;  // the folded table's own side index; empty with FoldedTable
  std::string ParadoxMemo;  // the memo file of a Paradox table
  std::string DBaseMemo;    // the memo file of a dBASE table
  std::string FoxProMemo;   // the memo file of a FoxPro table
  std::string SearchIndex;  // the full-text search index of the articles
};

// The companions of the table at tableName, in the same folder as it (a bare
// name gives bare names).
TCompanionNames TblCompanionNames(const std::string& tableName);
