// The names of the files beside a table and the path rules of the dataset. Every
// program that names a dictionary's files (mkdict, the dataset, the window, the
// edit tool) takes them from here.
#pragma once

#include <string>

// The two directions of the dictionary: Romanian -> English and English -> Romanian.
inline constexpr const char* kRomanianEnglishTable = "re.dat";
inline constexpr const char* kEnglishRomanianTable = "er.dat";

// Whether a DatabaseName text names a folder: empty, or holding ":", "\" or "/"
// (a "\" that is the second byte of a double-byte character does not count).
bool IsPathLike(const std::string& text);
// The folder text ready for a file name: a separator appended unless the text
// is empty or already ends in ":", "\" or "/". A text holding "/" gets "/".
std::string AppendPathSeparator(const std::string& text);
// The side index file of a table, by the rule of engine/companion_names.h:
// TableName up to its last "." followed by ".dx" (re.dat -> re.dx, my.v2.dat ->
// my.v2.dx; a name without "." gives "dx").
std::string IndexFileName(const std::string& tableName);
// The folded side index table of a table: TableName with "-fold" before its last
// "." (re.dat -> re-fold.dat, whose side index is re-fold.dx); empty for a name
// without ".", which has no folded side index.
std::string FoldedTableName(const std::string& tableName);
