// Engine result codes as exceptions, table paths and index file names.
#include <gtest/gtest.h>

#include <string>

#include "dataset/alp_table.h"
#include "base/codepage/codepage.h"
#include "tests/dataset/dict_fixture.h"

namespace {

// The rows 0 and 18 lie just outside the range that raises, and 65535 far outside it; a null
// message marks the codes that must pass silently.
TEST(EngineErrors, CodesOneToSeventeenRaiseTheirMessage) {
  struct TCase {
    TResult code;
    const char* message;  // null: no exception
  } cases[] = {{0, nullptr},
               {18, nullptr},
               {65535, nullptr},
               {1, "Unsupported file format"},
               {2, "Cannot open file"},
               {12, "At the end of file"},
               {16, "Record deleted"},
               {tblValueOutOfRange, "Value out of range"}};
  for (const TCase& c : cases) {
    if (!c.message) {
      EXPECT_NO_THROW(RaiseOnEngineError(c.code)) << c.code;
      continue;
    }
    try {
      RaiseOnEngineError(c.code);
      // Reached only when nothing was thrown. An exception of another type is not caught below and
      // fails the test as well.
      ADD_FAILURE() << c.code;
    } catch (const ZARERazidovaz& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// A separator or a colon makes a name path-like, and so does the empty name; a dot alone does not,
// so "dict.x" counts as a plain name.
TEST(TablePaths, PathLikeNames) {
  struct TCase {
    const char* text;
    bool pathLike;
  } cases[] = {{"", true},      {"c:", true},    {"c:\\dict", true}, {"/usr/share", true},
               {"data/", true}, {"DICT", false}, {"c", false},       {"dict.x", false}};
  for (const TCase& c : cases) EXPECT_EQ(IsPathLike(c.text), c.pathLike) << c.text;
}

// The separator added follows the text: "c:\dict" already uses a backslash and gets another, while
// "data" has no separator and gets "/". The empty text and a bare drive stay as they are.
TEST(TablePaths, SeparatorAppendedWhenMissing) {
  struct TCase {
    const char* text;
    const char* result;
  } cases[] = {{"", ""},
               {"c:\\dict", "c:\\dict\\"},
               {"c:\\dict\\", "c:\\dict\\"},
               {"c:", "c:"},
               {"/usr/share/vexa", "/usr/share/vexa/"},
               {"/usr/share/vexa/", "/usr/share/vexa/"},
               {"data", "data/"}};
  for (const TCase& c : cases) EXPECT_EQ(AppendPathSeparator(c.text), c.result) << c.text;
}

TEST(TablePaths, DoubleByteTrailBackslashIsNoSeparator) {
  // The code page is shared by the whole process, so it is put back at the end. The checks between
  // are EXPECT, not ASSERT, so that a failure still reaches that line.
  if (!SetSystemAnsiCodePage("CP932")) GTEST_SKIP() << "no CP932 in iconv";
  // 0x95 0x5C is one double-byte character whose second byte is "\".
  std::string name = "ab\x95\x5C";
  EXPECT_FALSE(IsPathLike(name));
  EXPECT_EQ(AppendPathSeparator(name), name + "/");
  // The same character followed by a real backslash: now the last byte stands alone and counts as
  // a separator.
  EXPECT_TRUE(IsPathLike("ab\x95\x5C\\"));
  SetSystemAnsiCodePage(kDefaultAnsiCodePage);
}

TEST(TablePaths, FullPathFromFolderAndTableName) {
  tb::TTempDir dir;
  ASSERT_EQ(fx::WriteDict(dir.PathOf("re.dat"), "", fx::NumberedWords(2), {20, 30, 1, false}), 0);
  std::filesystem::create_directory(dir.PathOf("data"));
  ASSERT_EQ(fx::WriteDict(dir.PathOf("data/re.dat"), "", fx::NumberedWords(2), {20, 30, 1, false}),
            0);
  // The rows with an empty or relative database name open their files only because this folder is
  // current.
  fx::TCurrentDir cwd(dir.Path());
  struct TCase {
    std::string database, table, full;
  } cases[] = {{"", "re.dat", "re.dat"},
               {dir.Path(), "re.dat", dir.Path() + "/re.dat"},
               {dir.Path() + "/", "re.dat", dir.Path() + "/re.dat"},
               {"", "data/re.dat", "data/re.dat"},
               {"data/", "re.dat", "data/re.dat"}};
  for (const TCase& c : cases) {
    // A new table for each row, since a table may keep the path of an earlier build, as the next
    // test shows.
    TALPTable t;
    t.SetDatabaseName(c.database);
    t.SetTableName(c.table);
    t.Open();
    EXPECT_EQ(t.FullPath(), c.full) << c.database << " + " << c.table;
  }
}

TEST(TablePaths, BareNameKeepsThePreviousPath) {
  tb::TTempDir dir;
  ASSERT_EQ(fx::WriteDict(dir.PathOf("re.dat"), "", fx::NumberedWords(2), {20, 30, 1, false}), 0);
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  t.SetDatabaseName("DICT");  // not a folder: the path is never built
  t.SetTableName("re.dat");
  try {
    // No path has been built yet, so there is nothing to fall back on and the open fails. The same
    // name succeeds further down, after an open with the empty database name has built "re.dat".
    t.Open();
    FAIL();
  } catch (const ZARERazidovaz& e) {
    EXPECT_STREQ(e.what(), "Cannot open file");
  }
  t.SetDatabaseName("");
  t.Open();
  t.Close();
  t.SetDatabaseName("DICT");
  t.Open();  // the path of the previous build stays in use
  EXPECT_EQ(t.FullPath(), "re.dat");
}

// What follows the last dot of the file name is replaced by "dx". With no dot there the whole file
// name goes, so "dict" becomes "dx" and "data.x/re" becomes "data.x/dx".
TEST(IndexNames, NamedAfterTheTableName) {
  struct TCase {
    const char* table;
    const char* index;
  } cases[] = {{"re.dat", "re.dx"},
               {"my.table.dat", "my.table.dx"},  // the stem ends at the last "."
               {"dict", "dx"},
               {"data.x/re", "data.x/dx"},  // a "." of the folder does not count
               {"c:\\data.x\\re.dat", "c:\\data.x\\re.dx"}};
  for (const TCase& c : cases) EXPECT_EQ(IndexFileName(c.table), c.index);
}

TEST(CompareKeyBytes, UnsignedBytesFromTheFirst) {
  auto cmp = [](const char* a, const char* b, size_t n) {
    return CompareKeyBytes(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b),
                           n);
  };
  EXPECT_EQ(cmp("abc", "abd", 3), -1);
  EXPECT_EQ(cmp("abd", "abc", 3), 1);
  // Only the first two bytes are compared, so the difference in the third does not show; with a
  // length of 0 any two keys are equal.
  EXPECT_EQ(cmp("abc", "abd", 2), 0);
  EXPECT_EQ(cmp("x", "y", 0), 0);
  EXPECT_EQ(cmp("\xE9", "z", 1), 1);  // 233 above 122, not a negative char
  EXPECT_EQ(cmp("A", "a", 1), -1);
}

}  // namespace
