// The dictionaries found on this computer, for the window to offer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/library.h"
#include "engine/table_builder.h"

namespace fs = std::filesystem;

// Only files whose endings mark a dictionary's main file count: notes.txt and the companions
// gcide.idx and .dict.dz are passed over, and so is .index, which is an ending without a name.
// deep.ifo lies two levels below dic, one too many.
TEST(LibraryFolders, SourcesInAFolderAndOneLevelDown) {
  tb::TTempDir dir;
  for (const char* name : {"dictd/freedict-eng-rom.index", "dictd/freedict-eng-rom.dict.dz",
                           "dic/stardict-gcide/gcide.ifo", "dic/stardict-gcide/gcide.idx",
                           "dic/a.dsl.dz", "dic/b.dsl", "dic/c.xdxf", "dic/notes.txt",
                           "dic/x/y/deep.ifo", "dic/.index"}) {
    fs::create_directories(fs::path(dir.PathOf(name)).parent_path());
    tb::WriteFile(dir.PathOf(name), {'x'});
  }
  fs::create_directories(dir.PathOf("dic/folder.ifo"));  // a folder, not a source
  // The folder "missing" is never made; it must add nothing and not spoil the search of the
  // others.
  const std::vector<std::string> found =
      FindDictionarySources({dir.PathOf("dic"), dir.PathOf("dictd"), dir.PathOf("missing")});
  // Compared as a vector, so the order counts too.
  const std::vector<std::string> expected{
      dir.PathOf("dic/a.dsl.dz"), dir.PathOf("dic/b.dsl"), dir.PathOf("dic/c.xdxf"),
      dir.PathOf("dic/stardict-gcide/gcide.ifo"), dir.PathOf("dictd/freedict-eng-rom.index")};
  EXPECT_EQ(found, expected);
}

TEST(LibraryFolders, TheComputersDictionaryFolders) {
  // Only the two ends of the list are fixed here.
  const std::vector<std::string> folders = InstalledDictionaryFolders();
  EXPECT_EQ(folders.front(), "/usr/share/stardict/dic");
  EXPECT_EQ(folders.back(), "/usr/share/dictd");
}
