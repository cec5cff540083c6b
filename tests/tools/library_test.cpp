// vexa-table library, run as a program: the library's rules (kinds from the
// sources, order, on and off, the explanatory kind never turned around), refusals
// that change nothing, and a source moved away after it was added.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dictd_source.h"
#include "engine/table_builder.h"
#include "tools/tool_run.h"

namespace fs = std::filesystem;
using tooltest::RunTool;
using tooltest::TextOf;

namespace {

void WriteText(const std::string& path, const std::string& text) {
  tb::WriteFile(path, tb::TByteVec(text.begin(), text.end()));
}

// Every name under folder with its bytes (a link as "-> target"), to tell any change.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // A missing folder gives an empty map, so a library that was never created can be compared like
  // any other. The map sorts by name, so the order in which the file system lists entries cannot
  // make two equal folders differ.
  std::map<std::string, std::string> files;
  std::error_code ec;
  if (!fs::exists(folder, ec)) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).string();
    // The link test comes first because is_regular_file follows links: a link to a file would
    // otherwise be recorded by the target's bytes, and swapping a file for a link to it would go
    // unnoticed.
    if (e.is_symlink()) files[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file()) files[name] = TextOf(e.path().string());
    else files[name] = "(folder)";
  }
  return files;
}

// A library in a temporary folder, with sources written beside it.
struct TLibraryFixture {
  // Must stay above Lib, whose initializer calls dir.PathOf: members are initialized in the order
  // they are declared. The lib folder itself is not made here, so each test starts with no library
  // at all.
  tb::TTempDir dir;
  std::string Lib = dir.PathOf("lib");

  // defaults: the file naming the installed default's sources (none by default).
  tooltest::TRun Run(std::vector<std::string> args, const std::string& defaults = "") {
    // Puts the common words in front of the command: {"move", "c", "1"} runs as library --library
    // <Lib> move c 1.
    args.insert(args.begin(), {"library", "--library", Lib});
    // The variable is set on every run, to nothing by default, so that a value in the environment
    // of whoever runs the tests does not add dictionaries to the library.
    return RunTool(dir, args, "VEXA_DEFAULT_SOURCES=" + tooltest::Quoted(defaults));
  }
  std::string Source(const std::string& name, const std::string& text) {
    WriteText(dir.PathOf(name), text);
    return dir.PathOf(name);
  }
  // The article locate finds for key in the table (empty when none).
  std::string Article(const std::string& table, const std::string& key) {
    // Any failing exit becomes "", so an empty result means "no such key" as well as "no such
    // table". A test that expects "" therefore says more when it also finds another key in the
    // same table.
    tooltest::TRun r = RunTool(dir, {"locate", Lib + "/tables/" + table, key, "--article"});
    return r.exitCode == 0 ? r.out : "";
  }
  std::string List() { return Run({"list"}).out; }
  tooltest::TRun RunLocate(const std::string& table, const std::string& key) {
    return RunTool(dir, {"locate", Lib + "/tables/" + table, key});
  }
};

TEST(Library, AddTakesNameAndKindFromTheSource) {
  TLibraryFixture f;
  tb::TTempDir dictd;
  WriteDictd(dictd, {{"00-database-short", "00-database-short\n  FreeDict English-Romanian\n"},
                     {"house", "house\ncasă\n"}});
  // Both halves take the same new stem, because a dictd source is given by its .index and the
  // .dict is looked for beside it.
  fs::rename(dictd.PathOf("d.index"), f.dir.PathOf("freedict-eng-rom.index"));
  fs::rename(dictd.PathOf("d.dict"), f.dir.PathOf("freedict-eng-rom.dict"));
  // Both languages are Romanian, which makes the source explanatory (kind ro). Neither --kind nor
  // --name is given for the two sources, so what list prints below was read from them.
  const std::string dsl = f.Source("ro.dsl",
                                   "#NAME \"Explicativ\"\n#INDEX_LANGUAGE \"Romanian\"\n"
                                   "#CONTENTS_LANGUAGE \"Romanian\"\n\ncasă\n\tlocuință\n");
  tooltest::TRun r = f.Run({"add", f.dir.PathOf("freedict-eng-rom.index"), dsl});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = f.Run({"list", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Compares the whole output, so the order of the keys and the spacing are fixed too. The
  // dictionaries stand in the order of the arguments, and the dictd one counts 1 headword: its
  // 00-database-short entry gives the name and is not counted.
  EXPECT_EQ(r.out, "{\"tables\": \"" + f.Lib + "/tables\", \"dictionaries\": [" +
                       "{\"name\": \"FreeDict English-Romanian\", \"kind\": \"en-ro\", \"format\": "
                       "\"dictd\", \"enabled\": true, \"headwords\": 1, \"source\": \"" +
                       f.dir.PathOf("freedict-eng-rom.index") + "\"}, " +
                       "{\"name\": \"Explicativ\", \"kind\": \"ro\", \"format\": \"dsl\", "
                       "\"enabled\": true, \"headwords\": 1, \"source\": \"" + dsl + "\"}]}\n");
  // er.dat is looked up by English words and re.dat by Romanian ones, so the en-ro source is found
  // in the first and the ro source in the second.
  EXPECT_NE(f.Article("er.dat", "house").find("casă"), std::string::npos);
  EXPECT_NE(f.Article("re.dat", "casă").find("locuință"), std::string::npos);
}

TEST(Library, ExplanatoryKindIsNeverTurnedAround) {
  TLibraryFixture f;
  const std::string en = f.Source("gcide.tsv", "house\tbuilding\n");
  const std::string ro = f.Source("dex.tsv", "casă\tlocuință\n");
  ASSERT_EQ(f.Run({"add", en, "--kind", "en"}).exitCode, 0);
  ASSERT_EQ(f.Run({"add", ro, "--kind", "ro"}).exitCode, 0);
  EXPECT_NE(f.Article("er.dat", "house").find("building"), std::string::npos);
  EXPECT_NE(f.Article("re.dat", "casă").find("locuință"), std::string::npos);
  // Had the en source been turned around, its explanation "building" would have become a headword
  // of the other table. The next line checks the same for the ro source.
  EXPECT_EQ(f.Article("re.dat", "building"), "");
  EXPECT_EQ(f.Article("er.dat", "locuință"), "");
  // A bilingual kind is turned around.
  const std::string roEn = f.Source("masa.tsv", "masă\ttable\n");
  ASSERT_EQ(f.Run({"add", roEn, "--kind", "ro-en"}).exitCode, 0);
  EXPECT_NE(f.Article("er.dat", "table").find("masă"), std::string::npos);
}

TEST(Library, OrderOnAndOffAndRemove) {
  TLibraryFixture f;
  ASSERT_EQ(f.Run({"add", f.Source("a.tsv", "alfa\talpha\n"), "--kind", "ro-en"}).exitCode, 0);
  ASSERT_EQ(f.Run({"add", f.Source("b.tsv", "beta\tbeta\n"), "--kind", "ro-en"}).exitCode, 0);
  ASSERT_EQ(f.Run({"add", f.Source("c.tsv", "gama\tgamma\n"), "--kind", "ro-en"}).exitCode, 0);
  // The names in the order list prints them (the second column).
  auto names = [&] {
    const std::string out = f.List();
    std::string names;
    for (size_t at = 0; at < out.size();) {
      // For a line "1\ta\tro-en..." at is 0, tab is 1 and next is 3, so substr(2, 1) gives "a".
      // Every line must end in a newline: without one, find gives npos, npos + 1 wraps to 0 and
      // the loop starts over.
      const size_t tab = out.find('\t', at), next = out.find('\t', tab + 1);
      names += out.substr(tab + 1, next - tab - 1) + " ";
      at = out.find('\n', at) + 1;
    }
    return names;
  };
  EXPECT_EQ(names(), "a b c ");
  // Positions count from 1 and name the place the dictionary has after the move: 1 puts c first,
  // and 3 of three puts it last again.
  ASSERT_EQ(f.Run({"move", "c", "1"}).exitCode, 0);
  EXPECT_EQ(names(), "c a b ");
  ASSERT_EQ(f.Run({"move", "c", "3"}).exitCode, 0);
  EXPECT_EQ(names(), "a b c ");
  ASSERT_EQ(f.Run({"disable", "b"}).exitCode, 0);
  // A dictionary turned off stays in the list with its kind, format and headword count; just the
  // on/off column changes.
  EXPECT_NE(f.List().find("b\tro-en\ttsv\toff\t1\t"), std::string::npos) << f.List();
  EXPECT_EQ(f.Article("re.dat", "beta"), "");
  // Shows that re.dat is still there, so the empty article for beta comes from its missing row and
  // not from a missing table.
  EXPECT_NE(f.Article("re.dat", "alfa"), "");
  ASSERT_EQ(f.Run({"enable", "b"}).exitCode, 0);
  EXPECT_NE(f.Article("re.dat", "beta"), "");
  ASSERT_EQ(f.Run({"remove", "a"}).exitCode, 0);
  EXPECT_EQ(names(), "b c ");
  EXPECT_EQ(f.Article("re.dat", "alfa"), "");
  // The sources folder holds one entry for each dictionary in the library, so removing a must take
  // its entry away as well: 2 are left for b and c.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.Lib + "/sources"), fs::directory_iterator()), 2);
  // With nothing on, the library has no tables: the window falls back to the installed ones.
  ASSERT_EQ(f.Run({"disable", "b"}).exitCode, 0);
  ASSERT_EQ(f.Run({"disable", "c"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(f.Lib + "/tables"));
  // The tables come back from what the library kept while everything was off, with no new add.
  ASSERT_EQ(f.Run({"enable", "c"}).exitCode, 0);
  EXPECT_NE(f.Article("re.dat", "gama"), "");
}

TEST(Library, EveryDictionarysBlockUnderItsNameInTheLibrarysOrder) {
  TLibraryFixture f;
  // Two lines with the same headword make one article: house and home stand under a single Alpha
  // heading, a blank line between them.
  ASSERT_EQ(f.Run({"add", f.Source("a.tsv", "casă\thouse\ncasă\thome\n"), "--kind", "ro-en",
                   "--name", "Alpha"}).exitCode, 0);
  ASSERT_EQ(f.Run({"add", f.Source("w.tsv", "house\ta building\n"), "--kind", "en", "--name",
                   "Webster"}).exitCode, 0);
  ASSERT_EQ(f.Run({"add", f.Source("b.tsv", "casă\tdwelling\n"), "--kind", "ro-en", "--name",
                   "Beta"}).exitCode, 0);
  EXPECT_EQ(f.Article("re.dat", "casă"), "casă\nAlpha\nhouse\n\nhome\n\nBeta\ndwelling\n");
  // Alpha's line casă/house is turned around here and shown as "casă — house", while Webster,
  // being explanatory, gives its text as it is. Beta has no house and so gets no heading.
  EXPECT_EQ(f.Article("er.dat", "house"), "house\nAlpha\ncasă — house\n\nWebster\na building\n");
  // The short translation: the first bilingual dictionary's, never an explanatory one's.
  tooltest::TRun r = f.RunLocate("er.dat", "house");
  EXPECT_NE(r.out.find("\"ROMANA\": \"casă\""), std::string::npos) << r.out;
  ASSERT_EQ(f.Run({"move", "Beta", "1"}).exitCode, 0);
  EXPECT_EQ(f.Article("re.dat", "casă"), "casă\nBeta\ndwelling\n\nAlpha\nhouse\n\nhome\n");
  r = f.RunLocate("re.dat", "casă");
  // The move made Beta the first bilingual dictionary, so the short translation changes along with
  // the order of the blocks.
  EXPECT_NE(r.out.find("\"ENGLEZA\": \"dwelling\""), std::string::npos) << r.out;
  ASSERT_EQ(f.Run({"disable", "Beta"}).exitCode, 0);
  // With one dictionary left for this headword, its block still carries the name.
  EXPECT_EQ(f.Article("re.dat", "casă"), "casă\nAlpha\nhouse\n\nhome\n");
}

TEST(Library, RefusalsChangeNothing) {
  TLibraryFixture f;
  const std::string good = f.Source("good.tsv", "casă\thouse\n");
  // One dictionary goes in first, so that the refused commands have something to damage, a name
  // and a source to clash with, and a list in which position 2 is already outside.
  ASSERT_EQ(f.Run({"add", good, "--kind", "ro-en"}).exitCode, 0);
  const std::string plain = f.Source("plain.tsv", "masă\ttable\n");
  const std::string empty = f.Source("empty.tsv", "");
  const std::string badIfo = f.Source("bad.ifo", "not a StarDict file\n");
  const std::string lonely = f.Source("lonely.index", "house\tA\tF\n");  // no .dict beside
  std::string dz = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03";  // a gzip header, cut short
  const std::string cut = f.Source("cut.dsl.dz", dz);
  // Exit tells the kinds of refusal apart: 1 for a name the library does not have, 2 for arguments
  // that are wrong in themselves, 3 for a source that cannot be added.
  struct TCase {
    const char* What;
    std::vector<std::string> Args;
    int Exit;
    const char* Message;
  } cases[] = {
      {"kind unknown, not given", {"add", plain}, 3, "--kind"},
      {"no entries", {"add", empty, "--kind", "ro-en"}, 3, "empty.tsv"},
      {"damaged StarDict", {"add", badIfo, "--kind", "en-ro"}, 3, "bad.ifo"},
      {"dictd without its .dict", {"add", lonely, "--kind", "en-ro"}, 3, "lonely"},
      {"cut short", {"add", cut, "--kind", "en-ro"}, 3, "cut.dsl.dz"},
      {"no such file", {"add", f.dir.PathOf("gone.tsv"), "--kind", "en-ro"}, 3, "gone.tsv"},
      {"same source twice", {"add", good, "--kind", "ro-en"}, 3, "already"},
      {"same name", {"add", plain, "--kind", "ro-en", "--name", "good"}, 3, "named \"good\""},
      {"a good source with a bad one", {"add", plain, badIfo, "--kind", "ro-en"}, 3, "bad.ifo"},
      {"unknown name", {"remove", "nothing"}, 1, "nothing"},
      {"unknown name to move", {"move", "nothing", "1"}, 1, "nothing"},
      {"position outside", {"move", "good", "2"}, 2, "outside"},
      {"unknown kind", {"add", plain, "--kind", "de-en"}, 2, "de-en"},
      {"--name with two sources", {"add", plain, empty, "--name", "x"}, 2, "--name"},
  };
  // Taken once for all the cases, which run one after another on the same library. They rely on
  // each other's refusal: had plain.tsv been kept by the case that adds it with a bad source, the
  // later cases would start from another state.
  const auto before = Snapshot(f.Lib);
  for (const TCase& c : cases) {
    tooltest::TRun r = f.Run(c.Args);
    EXPECT_EQ(r.exitCode, c.Exit) << c.What << ": " << r.err;
    EXPECT_NE(r.err.find(c.Message), std::string::npos) << c.What << ": " << r.err;
    EXPECT_EQ(Snapshot(f.Lib), before) << c.What;
  }
}

TEST(Library, OneChangeAtATime) {
  TLibraryFixture f;
  ASSERT_EQ(f.Run({"add", f.Source("a.tsv", "casă\thouse\n"), "--kind", "ro-en"}).exitCode, 0);
  const auto before = Snapshot(f.Lib);
  {
    // The lock is taken on the library folder itself, for which a descriptor open for reading is
    // enough.
    const int held = ::open(f.Lib.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as another change in progress holds it
    // The lock is held until after this run, so the tool has to give up at once with exit 3. If it
    // waited for the lock, the test would hang.
    tooltest::TRun r = f.Run({"add", f.Source("b.tsv", "masă\ttable\n"), "--kind", "ro-en"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("another program"), std::string::npos) << r.err;
    EXPECT_EQ(f.Run({"list"}).exitCode, 0);  // reading needs no lock
    ::close(held);
  }
  EXPECT_EQ(Snapshot(f.Lib), before);
  // Closing the descriptor released the lock, and the same library takes changes again.
  EXPECT_EQ(f.Run({"disable", "a"}).exitCode, 0);
}

TEST(Library, ANewLibraryStartsWithTheInstalledDefaultsSourcesThatAreHere) {
  TLibraryFixture f;
  // Each line is a kind, a tab and a path. The second path is never written, so that default has
  // to be passed over without making the add fail.
  const std::string defaults = f.Source("default-sources.tsv",
                                        "en-ro\t" + f.dir.PathOf("freedict-eng-rom.tsv") +
                                            "\nen-ro\t" + f.dir.PathOf("gone.tsv") + "\n");
  f.Source("freedict-eng-rom.tsv", "house\tcasă\n");
  // A refused first add keeps nothing of the defaults either.
  EXPECT_EQ(f.Run({"add", f.Source("plain.tsv", "masă\ttable\n")}, defaults).exitCode, 3);
  EXPECT_FALSE(fs::exists(f.Lib));
  ASSERT_EQ(f.Run({"add", f.dir.PathOf("plain.tsv"), "--kind", "ro-en"}, defaults).exitCode, 0);
  // The default comes first and the source just added after it. The missing gone.tsv leaves
  // neither a line nor a gap in the numbers.
  EXPECT_EQ(f.List(), "1\tfreedict-eng-rom\ten-ro\ttsv\ton\t1\t" +
                          f.dir.PathOf("freedict-eng-rom.tsv") + "\n2\tplain\tro-en\ttsv\ton\t1\t" +
                          f.dir.PathOf("plain.tsv") + "\n");
  EXPECT_NE(f.Article("er.dat", "house"), "");
  // Only a new library: the defaults removed stay removed.
  ASSERT_EQ(f.Run({"remove", "freedict-eng-rom"}, defaults).exitCode, 0);
  // The defaults are offered again here, but the library already exists, so the one removed above
  // must not come back.
  ASSERT_EQ(f.Run({"add", f.Source("more.tsv", "apă\twater\n"), "--kind", "ro-en"}, defaults).exitCode, 0);
  EXPECT_EQ(f.List().find("freedict"), std::string::npos);
  // Adding a default source itself to a new library adds it once.
  TLibraryFixture g;
  g.Source("freedict-eng-rom.tsv", "house\tcasă\n");
  const std::string own = g.Source("d.tsv", "en-ro\t" + g.dir.PathOf("freedict-eng-rom.tsv") + "\n");
  // The argument and the default name the same path. This must not count as adding a source twice,
  // which is otherwise refused.
  ASSERT_EQ(g.Run({"add", g.dir.PathOf("freedict-eng-rom.tsv")}, own).exitCode, 0);
  const std::string list = g.List();
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1) << list;
}

TEST(Library, RefusedFirstAddLeavesNoFolder) {
  TLibraryFixture f;
  tooltest::TRun r = f.Run({"add", f.Source("plain.tsv", "masă\ttable\n")});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_FALSE(fs::exists(f.Lib));
}

TEST(Library, ASourceMovedAwayAfterAddingStillBuilds) {
  TLibraryFixture f;
  const std::string source = f.Source("moved.tsv", "casă\thouse\n");
  ASSERT_EQ(f.Run({"add", source, "--kind", "ro-en"}).exitCode, 0);
  // The recorded path now leads nowhere, so build has to work from what the library keeps in its
  // own folder.
  fs::rename(source, f.dir.PathOf("elsewhere.tsv"));
  tooltest::TRun r = f.Run({"build"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(f.Article("re.dat", "casă").find("house"), std::string::npos);
  // Adding another source builds the tables again, so the moved one must be readable then too, not
  // just in a plain build.
  ASSERT_EQ(f.Run({"add", f.Source("more.tsv", "masă\ttable\n"), "--kind", "ro-en"}).exitCode, 0);
  EXPECT_NE(f.Article("re.dat", "casă").find("house"), std::string::npos);
  EXPECT_NE(f.List().find(source), std::string::npos);  // listed by where it was added from
}

TEST(Library, ADamagedLibraryFileIsRefused) {
  TLibraryFixture f;
  fs::create_directories(f.Lib);
  // Written by hand, with the fields in their places but a kind the tool does not know. The error
  // has to name the line at fault.
  WriteText(f.Lib + "/library.tsv", "name\tde-en\ttsv\ton\t1\td1\t/x.tsv\n");
  tooltest::TRun r = f.Run({"list"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(MkdictNames, ANameGoesWithTheSourceAfterIt) {
  tb::TTempDir dir;
  WriteText(dir.PathOf("a.tsv"), "casă\thouse\n");
  WriteText(dir.PathOf("b.tsv"), "casă\tdwelling\n");
  const std::string out = dir.PathOf("out");
  // The cases are two names in a row before one source, a name with no source after it, and a name
  // holding a line break, which would split the heading.
  struct TCase {
    std::vector<std::string> Args;
    int Exit;
  } cases[] = {
      {{"--name", "A", "--name", "B", "--ro-en", dir.PathOf("a.tsv")}, 2},
      {{"--ro-en", dir.PathOf("a.tsv"), "--name", "A"}, 2},
      {{"--name", "A\nB", "--ro-en", dir.PathOf("a.tsv")}, 2},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args{"mkdict", "--out", out};
    // The case's arguments go last, so that in the second case --name really has nothing after it.
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    EXPECT_EQ(RunTool(dir, args).exitCode, c.Exit) << c.Args[1];
    EXPECT_FALSE(fs::exists(out));
  }
  // An unnamed source beside a named one is headed by its file name.
  ASSERT_EQ(RunTool(dir, {"mkdict", "--name", "A", "--ro-en", dir.PathOf("a.tsv"), "--ro-en",
                          dir.PathOf("b.tsv"), "--out", out})
                .exitCode,
            0);
  // The name A is used up by a.tsv and does not pass on to b.tsv. That heading keeps the
  // extension, unlike in the library, where a.tsv is named "a".
  EXPECT_EQ(RunTool(dir, {"locate", out + "/re.dat", "casă", "--article"}).out,
            "casă\nA\nhouse\n\nb.tsv\ndwelling\n");
}

}  // namespace
