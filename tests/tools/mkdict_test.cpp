// vexa-table mkdict, run as a program: tables read back through the engine,
// headwords found by the dictionary's prefix search over the written index.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/codepage/codepage.h"
#include "dataset/packed_article.h"
#include "engine/bytes.h"
#include "engine/memo.h"
#include "engine/tbl.h"
#include "tools/tool_run.h"

namespace fs = std::filesystem;

namespace {

// VEXA_BIN_DIR comes from the build. RunTool puts this path into a shell command without quotes,
// so a build folder with a blank in its path would split it.
const std::string kTool = std::string(VEXA_BIN_DIR) + "/vexa-table";
const std::string kFreeDict = "/usr/share/dictd/freedict-eng-rom.index";

// A folder of its own for one test, named after the process and the running test, so tests run in
// parallel processes do not meet. It can be made only inside a running test, as it asks gtest for
// the current test's name. The folder is emptied first, since an earlier process with the same
// number may have left one behind, and goes away with the object.
struct TScratchDir {
  fs::path Path;
  TScratchDir() {
    Path = fs::temp_directory_path() /
           ("vexa_mkdict_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TScratchDir() { fs::remove_all(Path); }
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
};

// A file that cannot be opened reads as an empty string, not as an error; TDictTable relies on
// this for its index, and the tests then fail on the missing text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement, so the file is complete on disk
// before the tool is started on it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Exit stays -1 when the program did not end by itself, for example when a signal stopped it, so
// it equals no expected exit code.
struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

// The arguments go through the shell as one string, so paths in them must hold no blanks or shell
// characters. Each run overwrites stdout.txt and stderr.txt in dir; two runs at the same time on
// one folder would mix their output.
TRun RunTool(const TScratchDir& dir, const std::string& args) {
  const std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
  int status = std::system((kTool + " " + args + " >" + out + " 2>" + err).c_str());
  TRun r;
  r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadText(out);
  r.Err = ReadText(err);
  return r;
}

// The defaulted comparison lets a test compare a whole table with a list of expected records,
// order included.
struct TRecord {
  std::string Key, Text;  // Windows-1250 bytes, zero fill removed
  bool operator==(const TRecord&) const = default;
};

// Takes the bytes before the first zero, or all n when the column is full and so has no zero to
// end it. The length is bounded by n, never by a terminator.
std::string Unpad(const uint8_t* p, size_t n) {
  const uint8_t* end = std::find(p, p + n, 0);
  return std::string(reinterpret_cast<const char*>(p), end - p);
}

// An open dictionary table and its index file, read through the engine.
class TDictTable {
 public:
  // Callers check Ok() before All or Find: the column widths are set only when the table opened
  // and has the three expected fields. The index is read raw and not checked here; when it is
  // missing index_ stays empty, and IndexWalk then starts the search at data block 1.
  explicit TDictTable(const std::string& dataPath) {
    ok_ = TblOpen(dataPath, true, false, handle_) == tblOk && handle_->FieldCount == 3;
    path_ = dataPath;
    if (ok_) keyWidth_ = handle_->Fields[0].FileWidth;
    if (ok_) textWidth_ = handle_->Fields[1].FileWidth;
    std::string index = dataPath.substr(0, dataPath.rfind('.')) + ".dx";
    std::string bytes = ReadText(index);
    index_.assign(bytes.begin(), bytes.end());
  }
  // Closes by the handle and not by ok_, so a table that opened with another number of fields is
  // closed too.
  ~TDictTable() {
    if (handle_) TblClose(handle_);
  }
  bool Ok() const { return ok_; }
  size_t TextWidth() const { return textWidth_; }
  TTableHandle* Handle() { return handle_.get(); }

  // Reads in table order, which the tests compare against. Whatever result is not tblOk ends the
  // loop, so a read failure shows as a list that is too short.
  std::vector<TRecord> All() {
    std::vector<TRecord> out;
    std::vector<uint8_t> image(handle_->DataSize);
    TblFirst(handle_.get());
    while (TblNext(handle_.get(), image.data(), nullptr) == tblOk)
      out.push_back({WholeKey(image), Unpad(image.data() + keyWidth_, textWidth_)});
    return out;
  }

  // The record's headword: its column, or, when the column is full and the article
  // (unpacked) begins with "<!--vexa-headword:" NNN HEADWORD "-->", the whole HEADWORD.
  std::string WholeKey(const std::vector<uint8_t>& image) {
    // A column with at least one zero of fill holds the whole headword. Only a full column can be
    // a cut one, so only then is the article looked at.
    const std::string column = Unpad(image.data(), keyWidth_);
    if (column.size() < keyWidth_) return column;
    // The memo file is opened at the first full column, not with the table. The result is not
    // looked at here: if opening failed, reading the memo below does not succeed and the column
    // itself is answered.
    if (!handle_->Memo.Tried) TblOpenMemo(handle_.get(), path_, false, nullptr);
    std::vector<uint8_t> memo;
    uint8_t blank = 0;
    if (TblGetMemo(handle_.get(), 3, image.data(), &memo, &blank, nullptr) != tblOk) return column;
    std::string article(memo.begin(), memo.end());
    if (!UnpackStoredArticle(handle_.get(), &article, nullptr)) return column;
    const std::string mark = "<!--vexa-headword:";
    if (article.rfind(mark, 0) != 0 || article.size() < mark.size() + 3) return column;
    // The mark takes bytes 0 to 17, the three digits bytes 18 to 20, and the headword starts at
    // 21. With the digits "040" it ends at byte 60 and "-->" stands at 61. The length counts
    // Windows-1250 bytes, not letters of the UTF-8 source.
    const size_t n = std::stoul(article.substr(mark.size(), 3));
    const std::string whole = article.substr(mark.size() + 3, n);
    EXPECT_EQ(article.substr(mark.size() + 3 + n, 3), "-->");
    EXPECT_EQ(whole.substr(0, keyWidth_), column);
    return whole;
  }

  // The prefix search of the dictionary window: walk the index from block 1
  // down to a data block, then step until a record is not below the key.
  // Answers the record whose leading bytes equal key, or nothing.
  std::optional<TRecord> Find(const std::string& key) {
    // Block 0 means the key is below everything in the index, or the index points outside itself;
    // there is no place to start from then.
    int32_t block = IndexWalk(key);
    if (block == 0) return std::nullopt;
    // Data blocks are numbered from 1 and their records begin after 6 bytes: block 3 starts its
    // first record at DataStart + 2 * BlockSize + 6. TblCurrent then reads the record at that
    // place, where TblNext would already step past it.
    TblGotoPosition(handle_.get(), handle_->DataStart + (block - 1) * handle_->BlockSize + 6);
    std::vector<uint8_t> image(handle_->DataSize);
    TResult c = TblCurrent(handle_.get(), image.data(), nullptr);
    // The whole headword's first key.size() bytes against the key.
    auto compare = [&] {
      // The one byte more is the zero that ends c_str(). With key "many" and headword "man" four
      // bytes are compared and 'y' is above the zero, so the search steps on; with key "man" and
      // headword "many" three bytes are compared and they match as a prefix.
      const std::string whole = WholeKey(image);
      return std::memcmp(key.data(), whole.c_str(), std::min(key.size(), whole.size() + 1));
    };
    while (c == tblOk && compare() > 0) c = TblNext(handle_.get(), image.data(), nullptr);
    // The loop stopped at the first record not below the key, and the table is sorted, so if this
    // one does not begin with the key no later one does. Running off the end of the table gives
    // the same answer.
    if (c != tblOk || compare() != 0) return std::nullopt;
    return TRecord{WholeKey(image), Unpad(image.data() + keyWidth_, textWidth_)};
  }

 private:
  // Goes down the index tree and returns the data block to start from. Too short an index gives 1,
  // a plain scan from the start of the table; 0 tells Find there is nothing to look for.
  int32_t IndexWalk(const std::string& key) {
    uint16_t e = 0, h = 0;
    if (!ReadU16LE(index_, 0, &e) || !ReadU16LE(index_, 2, &h) || index_.size() < 122) return 1;
    // Byte 5 gives the size of an index block in units of 1024 bytes, so 4 there means 4096; h,
    // the size of the header, is where index block 1 starts.
    const size_t p = index_[5] * 1024u;
    // Index entries hold the zero-filled column, so a short key is filled the same way. Without
    // the fill the comparison below would read past the end of the key.
    std::vector<uint8_t> padded(key.begin(), key.end());
    if (padded.size() < keyWidth_) padded.resize(keyWidth_, 0);
    // Block 1 is the root. An index of no levels skips the loop, and the same 1 is then returned
    // as the first data block.
    int32_t b = 1;
    for (int level = 0; level < index_[32]; ++level) {
      const size_t at = h + (b - 1) * p;
      int16_t last = 0;
      // At byte 4 of a block stands the offset of its last entry, counted from its first one. An
      // index block that would reach past the end of the file ends the search.
      if (!ReadI16LE(index_, at + 4, &last) || at + p > index_.size()) return 0;
      auto entry = [&](size_t i) { return &index_[at + 6 + i * e]; };
      // From the last entry's offset to a count: with entries of 30 bytes and last = 60 there are
      // 60 / 30 + 1 = 3 entries. hi is one past the last.
      size_t lo = 0, hi = last / e + 1;
      // The last six bytes of an entry are not key, so they stay out of the comparison; a key
      // longer than the column is compared by its beginning.
      const size_t k = std::min<size_t>(padded.size(), e - 6);
      // Finds the last entry not above the key. For entries a, f, m, t and key "k": lo 0, hi 4,
      // mid 2 is m, above, so hi = 2; mid 1 is f, not above, so lo = 1, and the search goes down
      // through f.
      while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        (std::memcmp(padded.data(), entry(mid), k) < 0 ? hi : lo) = mid;
      }
      // The halving never looks at entry 0, so lo = 0 may also mean that the key lies before the
      // whole block; this tells the two apart.
      if (lo == 0 && std::memcmp(padded.data(), entry(0), k) < 0) return 0;
      const uint8_t* child = entry(lo) + e - 6;
      // The number is stored high byte first with its top bit turned over: 80 05 is 5 and 81 02 is
      // 258. On the next level it names an index block, after the last level a data block.
      b = ((child[0] ^ 0x80) << 8) | child[1];
    }
    return b;
  }

  THandlePtr handle_;
  bool ok_ = false;
  size_t keyWidth_ = 0, textWidth_ = 0;
  // Kept for WholeKey, which opens the memo file later from the table's path.
  std::string path_;
  // The index as it was when the object was made; a rebuild of the folder afterwards does not
  // change it.
  std::vector<uint8_t> index_;
};

// The tables hold Windows-1250 bytes, so expected texts and search keys pass through here before
// they are compared with what was read.
std::string Cp1250(const std::string& utf8) { return FromUtf8(utf8, "windows-1250"); }

// Lower case of the letters the test data uses (ASCII and Romanian capitals).
std::string Lower1250(std::string s) {
  for (char& c : s) {
    // Taken as unsigned, since a plain char may be signed and the letters from 0xC0 up would then
    // be negative and fail the range tests below.
    uint8_t b = static_cast<uint8_t>(c);
    // Capitals and small letters lie 32 apart, in the upper half as well: Ţ is 0xDE and ţ is 0xFE.
    // Ş at 0xAA is outside that rule and needs its own case, and 0xD7, the multiplication sign, is
    // in the range but is no letter.
    if (b >= 'A' && b <= 'Z') c = static_cast<char>(b + 32);
    else if (b == 0xAA) c = static_cast<char>(0xBA);  // Ş
    else if (b >= 0xC0 && b <= 0xDE && b != 0xD7) c = static_cast<char>(b + 32);
  }
  return s;
}

// All translation texts of one headword, in record order, split at "; ".
std::vector<std::string> TextsOf(const std::vector<TRecord>& records, const std::string& key) {
  std::vector<std::string> texts;
  for (const TRecord& r : records) {
    if (r.Key != key) continue;
    std::string t = r.Text;
    for (size_t at; (at = t.find("; ")) != std::string::npos; t.erase(0, at + 2))
      texts.push_back(t.substr(0, at));
    // What is left after the last separator, or the whole text when there is none, so a record
    // gives one piece more than it has separators.
    texts.push_back(t);
  }
  return texts;
}

// The terms of a translation line: pieces between "," and ";" outside brackets, trimmed.
std::vector<std::string> Terms(const std::string& line) {
  std::vector<std::string> terms;
  std::string piece;
  int depth = 0;
  // A piece of nothing but blanks gives no term, so "a,, b" makes two terms, and so does "a, b,"
  // with a comma at its end.
  auto cut = [&] {
    const size_t first = piece.find_first_not_of(' '), last = piece.find_last_not_of(' ');
    if (first != std::string::npos) terms.push_back(piece.substr(first, last - first + 1));
    piece.clear();
  };
  for (char c : line) {
    // The three kinds of brackets share one counter. It does not go below zero, so a stray closing
    // bracket does not stop later commas from splitting; an opening one that is never closed keeps
    // the rest of the line together. "a, b (c, d)" gives "a" and "b (c, d)".
    if (c == '(' || c == '[' || c == '{') ++depth;
    if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    if ((c == ',' || c == ';') && depth == 0) cut();
    else piece.push_back(c);
  }
  // The last term has no separator after it to cut it off.
  cut();
  return terms;
}

}  // namespace

// Each source feeds both tables, one directly and one turned around. Headwords are put in lower
// case, so House and house make one record, while translations keep the case they were written in.
// Five of the English lines have a tab and count as entries; the comment and the empty line are
// not reported, the line without a tab is.
TEST(Mkdict, TsvSourcesBothDirectionsWithInversion) {
  TScratchDir dir;
  WriteText(dir / "en.tsv",
            "# comment line\n"
            "House\tcasă\n"
            "house\tlocuință\n"
            "house\tcasă\n"     // repeated translation: kept once
            "school\tșcoală\n"  // comma-below s stored as the cedilla letter
            "country\tțară\n"
            "no tab on this line\n"
            "\n");
  WriteText(dir / "ro.tsv", "Ţară\tland\nmăr\tapple\n");
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "en.tsv") + " --ro-en " + (dir / "ro.tsv") +
                              " --out " + (dir / "out"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Out.find("entries read: 7 (en-ro 5, ro-en 2)"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("TSV line without a tab: 1"), std::string::npos) << run.Out;
  for (const char* f : {"er.dat", "er.dx", "er.MB", "re.dat", "re.dx", "re.MB"})
    EXPECT_TRUE(fs::exists(dir / ("out/" + std::string(f)))) << f;

  TDictTable er(dir / "out/er.dat");
  ASSERT_TRUE(er.Ok());
  EXPECT_EQ(er.All(), (std::vector<TRecord>{{"apple", Cp1250("măr")},
                                            {"country", Cp1250("ţară")},
                                            {"house", Cp1250("casă; locuinţă")},
                                            {"land", Cp1250("Ţară")},
                                            {"school", Cp1250("şcoală")}}));
  TDictTable re(dir / "out/re.dat");
  ASSERT_TRUE(re.Ok());
  // "casă" comes from House and from house; these differ only in case, so the first spelling stays
  // alone. "ţară" joins "country", turned around from the English source, with "land", given
  // directly by the Romanian one.
  EXPECT_EQ(re.All(),
            (std::vector<TRecord>{{Cp1250("casă"), "House"},  // "house" again, in another case
                                  {Cp1250("locuinţă"), "house"},
                                  {Cp1250("măr"), "apple"},
                                  {Cp1250("şcoală"), "school"},
                                  {Cp1250("ţară"), "country; land"}}));
  // Pins the conversion that the expected values rest on: Cp1250 itself turns the comma-below
  // letter into the cedilla byte.
  EXPECT_EQ(std::string("\xBA"), Cp1250("ș"));
}

// A dictd index line is a word, an offset and a length, the numbers in base-64 digits. The
// headword comes from the article's first line without its pronunciation, and the slash inside
// Input/Output must not be taken for the start of one.
TEST(Mkdict, DictdSourceSkipsDatabaseEntriesAndKeepsPronunciationOutOfTheHeadword) {
  TScratchDir dir;
  const std::string info = "00-database-info\nA test dictionary\n";
  const std::string abort = "abort /ɐbˈɔːt/\n1. a abandona\n2. abandonează\n";
  const std::string io = "Input/Output /ˌɪnpʊt/\nintrare/ieșire\n";
  WriteText(dir / "t.dict", info + abort + io);
  // Writes the number with the highest digit first and no padding: 35, the size of info, is "j"
  // and 64 is "BA". The loop runs at least once, so 0 gives "A" and not an empty field.
  auto b64 = [](size_t v) {
    const char* d = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    do s.insert(s.begin(), d[v % 64]);
    while ((v /= 64) > 0);
    return s;
  };
  // The offsets are running sums of the pieces of t.dict, so they must follow the order in which
  // these were written. The "broken" entry points at byte 5000 of a far shorter file; it is
  // counted and left out, and the build still succeeds.
  WriteText(dir / "t.index", "00databaseinfo\t" + b64(0) + "\t" + b64(info.size()) + "\n" +
                                 "abort\t" + b64(info.size()) + "\t" + b64(abort.size()) + "\n" +
                                 "input/output\t" + b64(info.size() + abort.size()) + "\t" +
                                 b64(io.size()) + "\n" + "broken\t" + b64(5000) + "\t" + b64(10) +
                                 "\n");
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "t.index") + " --out " + (dir / "out"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Out.find("entries read: 2 "), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("beyond the end of the .dict file: 1"), std::string::npos) << run.Out;
  TDictTable er(dir / "out/er.dat");
  ASSERT_TRUE(er.Ok());
  // The numbering of the senses stays.
  EXPECT_EQ(er.All(), (std::vector<TRecord>{{"abort", Cp1250("1. a abandona; 2. abandonează")},
                                            {"input/output", Cp1250("intrare/ieşire")}}));
  TDictTable re(dir / "out/re.dat");
  ASSERT_TRUE(re.Ok());
  // The two senses of abort and the one of input/output: a slash does not split a term when the
  // direction is turned around.
  EXPECT_EQ(re.All().size(), 3u);
}

// The limits of one record: forty translations of one word, a translation without a blank to cut
// at, and headwords on both sides of 255 bytes. What does not fit in the short column must still
// be in the article, and a headword left out must be named.
TEST(Mkdict, LongArticlesMakeOneRecordAndLongHeadwordsAreReported) {
  TScratchDir dir;
  std::string tsv;
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    expected.push_back("traducere numarul " + std::to_string(i));
    tsv += "many\t" + expected.back() + "\n";
  }
  const std::string longText(150, 'x');  // one translation longer than the field, no blanks
  tsv += "long\t" + longText + "\n";
  tsv += std::string(200, 'h') + "\tlung\n";       // kept: the column is made as wide
  tsv += std::string(256, 'i') + "\tprea lung\n";  // past the widest alpha column
  tsv += std::string(257, 'j') + "\tprea lung\n";
  tsv += "lacking\tschwa ə\n";
  WriteText(dir / "en.tsv", tsv);
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "en.tsv") + " --out " + (dir / "out") +
                              " --skipped " + (dir / "skipped.txt"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Out.find("headword longer than 255 bytes (er.dat): 2"), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("U+0259"), std::string::npos) << run.Out;
  // Every headword left out is named in the listing, not only counted.
  const std::string skipped = ReadText(dir / "skipped.txt");
  EXPECT_NE(
      skipped.find("headword longer than 255 bytes (er.dat)\t" + std::string(256, 'i') + "\n"),
      std::string::npos);
  EXPECT_NE(skipped.find("\t" + std::string(257, 'j') + "\n"), std::string::npos);
  // With --verbose the same lines go to standard output, without a listing file.
  run = RunTool(dir,
                "mkdict --en-ro " + (dir / "en.tsv") + " --out " + (dir / "out2") + " --verbose");
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Out.find("\t" + std::string(257, 'j') + "\n"), std::string::npos);

  TDictTable er(dir / "out/er.dat");
  ASSERT_TRUE(er.Ok());
  auto records = er.All();
  // One record a headword; its short translation is the article's beginning, in order.
  auto many = TextsOf(records, "many");
  // Two translations take 42 of the column's 56 bytes with their separators, and the third, 19
  // bytes long, no longer fits whole. So all pieces but the last must equal the source's, and the
  // last need only be a beginning of its own.
  ASSERT_GE(many.size(), 2u);
  EXPECT_TRUE(std::equal(many.begin(), many.end() - 1, expected.begin())) << records[0].Text;
  EXPECT_EQ(expected[many.size() - 1].rfind(many.back(), 0), 0u);  // the last cut at a blank
  size_t manyRecords =
      std::count_if(records.begin(), records.end(), [](auto& r) { return r.Key == "many"; });
  EXPECT_EQ(manyRecords, 1u);
  std::string joined;
  for (const TRecord& r : records)
    if (r.Key == "long") joined += r.Text;
  // There is no blank to cut at, so the text fills the column to its last byte.
  EXPECT_EQ(joined, longText.substr(0, 56));
  EXPECT_TRUE(
      std::is_sorted(records.begin(), records.end(), [](const TRecord& a, const TRecord& b) {
        // Compared as unsigned bytes, the order memcmp uses in Find and IndexWalk. As signed chars
        // the Romanian letters would come before the ASCII ones.
        return std::lexicographical_compare(a.Key.begin(), a.Key.end(), b.Key.begin(), b.Key.end(),
                                            [](char x, char y) { return uint8_t(x) < uint8_t(y); });
      }));
  EXPECT_EQ(er.Handle()->Fields[0].FileWidth, 200);  // as wide as the longest headword
  // This key is as wide as the column, so WholeKey takes its other path here and goes on to read
  // the article.
  auto wide = er.Find(std::string(200, 'h'));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->Key, std::string(200, 'h'));
  EXPECT_FALSE(er.Find(std::string(256, 'i')));
  auto found = er.Find("many");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Text.rfind("traducere numarul 0; ", 0), 0u);  // the first of its records
  // locate --article: the headword, then the article.
  TRun article = RunTool(dir, "locate " + (dir / "out/er.dat") + " MANY --article");
  ASSERT_EQ(article.Exit, 0) << article.Err;
  EXPECT_EQ(article.Out.rfind("many\ntraducere numarul 0", 0), 0u) << article.Out;
  article = RunTool(dir, "locate " + (dir / "out/er.dat") + " lacking --article");
  EXPECT_EQ(article.Out.rfind("lacking\nschwa ", 0), 0u) << article.Out;
  // --article and --context do not go together; that is an error of usage, exit 2, not a failed
  // lookup.
  EXPECT_EQ(RunTool(dir, "locate " + (dir / "out/er.dat") + " x --article --context 1").Exit, 2);
  auto lacking = er.Find("lacking");
  ASSERT_TRUE(lacking);
  EXPECT_EQ(lacking->Text, "schwa e");  // the closest letter, never '?'
}

// Enough entries that they are worked out in many batches and their records
// made in many parts at once: the tables, the articles and the listing still
// come out in the order of the sources.
TEST(Mkdict, ManyEntriesKeepTheirOrderInTablesArticlesAndListing) {
  TScratchDir dir;
  constexpr int kEntries = 6000;
  // Five digits with leading zeros, so the byte order of the table is the order of the numbers and
  // record i must be word i.
  auto word = [](int i) {
    char w[8];
    std::snprintf(w, sizeof w, "w%05d", i);
    return std::string(w);
  };
  std::string tsv;
  for (int i = 0; i < kEntries; ++i)  // ə: a letter Windows-1250 lacks, logged as written
    tsv += word(i) + "\tcomun; schwa \u0259 " + std::to_string(i) + "\n";
  WriteText(dir / "en.tsv", tsv);
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "en.tsv") + " --out " + (dir / "out") +
                              " --skipped " + (dir / "skipped.txt"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  TDictTable er(dir / "out/er.dat");
  ASSERT_TRUE(er.Ok());
  const auto records = er.All();
  ASSERT_EQ(records.size(), static_cast<size_t>(kEntries));
  for (int i = 0; i < kEntries; ++i) {
    ASSERT_EQ(records[i].Key, word(i));
    ASSERT_EQ(records[i].Text, "comun; schwa e " + std::to_string(i));
  }
  // The listing names the texts in table order.
  std::istringstream listing(ReadText(dir / "skipped.txt"));
  // Line n of the listing must name entry n. The closing quote is part of the text searched for,
  // so that entry 1 is not found in the line of entry 10; the count after the loop catches lines
  // missing at the end.
  int next = 0;
  for (std::string line; std::getline(listing, line); ++next)
    ASSERT_NE(line.find("\"comun; schwa \u0259 " + std::to_string(next) + "\""), std::string::npos)
        << line;
  EXPECT_EQ(next, kEntries);
  // The term every entry shares: its headwords and article lines in the order of the source.
  TRun article = RunTool(dir, "locate " + (dir / "out/re.dat") + " comun --article");
  ASSERT_EQ(article.Exit, 0) << article.Err;
  std::string expected = "comun\n";
  // A line of the turned-around article is the headword, a dash and its translation as written: ə
  // is kept here, while the short column of er.dat holds "e" for it.
  for (int i = 0; i < kEntries; ++i)
    expected += word(i) + " \u2014 comun; schwa \u0259 " + std::to_string(i) + "\n";
  EXPECT_EQ(article.Out, expected);
}

TEST(Mkdict, ProgressShownForLongInputs) {
  TScratchDir dir;
  std::string tsv;
  // The numbers start at 100000 so that all the words have the same length and sort as they count.
  for (int i = 0; i < 60000; ++i) tsv += "w" + std::to_string(100000 + i) + "\tcuvant\n";
  WriteText(dir / "big.tsv", tsv);
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "big.tsv") + " --out " + (dir / "out"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Err.find("mkdict: reading big.tsv 100%"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("mkdict: writing er.dat 100%"), std::string::npos) << run.Err;
  EXPECT_NE(run.Out.find("er.dat: 60000 records"), std::string::npos) << run.Out;
  TDictTable er(dir / "out/er.dat");
  ASSERT_TRUE(er.Ok());
  // Steps of 997 make 61 lookups spread over the table, so the index is entered at many places and
  // not only in its first block.
  for (int i = 0; i < 60000; i += 997) EXPECT_TRUE(er.Find("w" + std::to_string(100000 + i))) << i;
}

// Exit 2 is for wrong arguments, found before a source is opened; exit 3 is for files that cannot
// be read. The empty message of --help matches whatever was printed.
TEST(Mkdict, BadUsageAndUnreadableSources) {
  TScratchDir dir;
  struct TCase {
    std::string Args;
    int Exit;
    const char* Message;
  };
  const std::vector<TCase> cases = {
      {"mkdict", 2, "no source"},
      {"mkdict --en-ro x.tsv", 2, "--out DIR missing"},
      {"mkdict --en-ro", 2, "needs a value"},
      {"mkdict --frobnicate --out x", 2, "unknown argument"},
      {"mkdict --en-ro " + (dir / "missing.tsv") + " --out " + (dir / "o"), 3, "cannot read"},
      {"mkdict --en-ro " + (dir / "missing.index") + " --out " + (dir / "o"), 3, "cannot read"},
      {"mkdict --help", 0, ""},
  };
  for (const TCase& c : cases) {
    TRun run = RunTool(dir, c.Args);
    EXPECT_EQ(run.Exit, c.Exit) << c.Args;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Args << ": " << run.Err;
  }
  EXPECT_FALSE(fs::exists(dir / "o/er.dat"));
}

// Works out from the raw dictd files, without the tool, which headwords and terms the two tables
// should have, then looks each one up through the index. The steps below repeat the tool's rules
// for numbers, brackets and notes, so a change of those rules has to be made here too.
TEST(Mkdict, FreeDictHeadwordsAndTranslationsAreFound) {
  if (!fs::exists(kFreeDict)) GTEST_SKIP() << kFreeDict << " not installed";
  TScratchDir dir;
  TRun run = RunTool(dir, "mkdict --en-ro " + kFreeDict + " --out " + (dir / "out"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  for (const char* f : {"er.dat", "er.dx", "re.dat", "re.dx"})
    ASSERT_TRUE(fs::exists(dir / ("out/" + std::string(f))));

  // The dictionary text, unpacked by gzip, not by the tool.
  const std::string dz = kFreeDict.substr(0, kFreeDict.size() - 6) + ".dict.dz";
  ASSERT_EQ(std::system(("gzip -dc " + dz + " >" + (dir / "fd.dict")).c_str()), 0);
  const std::string dict = ReadText(dir / "fd.dict");
  // The reverse of the base-64 numbers in the index, highest digit first: "BA" is 1 * 64 + 0 = 64.
  auto number = [](const std::string& s) {
    const char* d = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t v = 0;
    for (char c : s) v = v * 64 + (std::strchr(d, c) - d);
    return v;
  };
  TDictTable er(dir / "out/er.dat"), re(dir / "out/re.dat");
  ASSERT_TRUE(er.Ok() && re.Ok());
  std::istringstream index(ReadText(kFreeDict));
  int headwords = 0, translations = 0, tooLong = 0;
  for (std::string line; std::getline(index, line);) {
    std::string head = line.substr(0, line.find('\t'));
    if (head.rfind("00database", 0) == 0) continue;
    ++headwords;
    size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    std::istringstream body(
        dict.substr(number(line.substr(t1 + 1, t2 - t1 - 1)), number(line.substr(t2 + 1))));
    std::string text;
    std::getline(body, text);  // the headword as written, then its pronunciation between slashes
    // Cuts from the last blank followed by a slash, so "Input/Output /x/" becomes "Input/Output":
    // the slash inside the word has no blank before it.
    if (text.size() > 1 && text.back() == '/') text.erase(text.rfind(" /", text.size() - 2));
    EXPECT_TRUE(er.Find(Lower1250(Cp1250(text)))) << text << " (" << head << ")";
    auto withoutNumber = [](std::string text) {
      size_t dot = text.find(". ");
      // Only digits may stand before the point: "1. casă" loses its number, while "v. casă" stays
      // as it is.
      if (dot != std::string::npos && dot > 0 &&
          std::all_of(text.begin(), text.begin() + dot, ::isdigit))
        text.erase(0, dot + 2);
      return text;
    };
    std::vector<std::string> lines;
    while (std::getline(body, text)) lines.push_back(withoutNumber(text));
    // A bracket the source opens in one line and closes in a later one (FreeDict splits
    // "cartelă (telefonică, de metrou, de acces)" so) makes one translation of those
    // lines; a bracket it never closes is closed at the end of its line.
    auto depth = [](const std::string& s) {
      return std::count(s.begin(), s.end(), '(') - std::count(s.begin(), s.end(), ')');
    };
    std::vector<std::string> terms;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      size_t last = i;
      long open = depth(line);
      // For "cartelă (telefonică", "de metrou", "de acces)" the count goes 1, 1, 0, so last
      // becomes the third line. If it never comes back to zero, last stays at i and the line is
      // taken alone.
      for (size_t j = i + 1; open > 0 && j < lines.size(); ++j)
        if ((open += depth(lines[j])) <= 0) last = j;
      // Adds the brackets that are missing: "pom (fruct" becomes "pom (fruct)", which the search
      // for a trailing note below needs. The max keeps a line with too many closing brackets from
      // asking for a negative count.
      if (last == i) line.append(std::max<long>(depth(line), 0), ')');
      // Moves i itself, so the outer loop goes on after the lines joined here and does not take
      // them a second time.
      for (; i < last; ++i) line += ", " + lines[i + 1];
      for (std::string term : Terms(line)) terms.push_back(term);
    }
    for (std::string text : terms) {
      // Once more for each term: a number may also stand after a semicolon within the line, as in
      // "1. a; 2. b".
      text = withoutNumber(text);
      if (text.empty()) continue;
      // A leading or trailing note in parentheses or brackets stays with the English side.
      std::string note;
      // "(veche) casă" gives the note "(veche)" and the text "casă", and "clădire (veche)" gives
      // "clădire" and the same note. A term that is nothing but a note has no blank outside its
      // brackets, so neither test matches and it is looked up whole.
      for (const char* pair : {"()", "[]"}) {
        const std::string close = std::string(1, pair[1]) + " ",
                          open = " " + std::string(1, pair[0]);
        if (text.front() == pair[0] && text.find(close) != std::string::npos) {
          note = text.substr(0, text.find(close) + 1);
          text.erase(0, note.size() + 1);
        }
        if (text.back() == pair[1] && text.rfind(open) != std::string::npos) {
          note += (note.empty() ? "" : " ") + text.substr(text.rfind(open) + 1);
          text.erase(text.rfind(open));
        }
      }
      std::string key = Lower1250(Cp1250(text));
      // Measured after the conversion, in Windows-1250 bytes, since that is what the column holds.
      // The terms counted here must agree with the number the tool reports.
      if (key.size() > 255) {
        ++tooLong;
        continue;
      }
      ++translations;
      auto found = re.Find(key);
      EXPECT_TRUE(found) << text;
      // Unless the short translation is cut before it.
      if (found && !note.empty() && found->Text.size() + note.size() < re.TextWidth()) {
        EXPECT_NE(found->Text.find(Cp1250(note)), std::string::npos) << text;
      }
    }
  }
  // Without these two an index read wrongly would leave the loops with nothing to check and the
  // test would pass.
  EXPECT_GT(headwords, 900);
  EXPECT_GT(translations, 900);
  // The line break is part of the text searched for, so a count of 1 does not match a reported 12.
  const std::string reported =
      "headword longer than 255 bytes (re.dat): " + std::to_string(tooLong) + "\n";
  if (tooLong > 0) EXPECT_NE(run.Out.find(reported), std::string::npos) << run.Out;
  else EXPECT_EQ(run.Out.find("headword longer than"), std::string::npos) << run.Out;
}

// A comma or semicolon outside brackets starts a new headword, one inside does not. The sense
// number of "1. cămin" is dropped, and "casă", a term of two entries, collects both English words
// in the order of the source.
TEST(Mkdict, InversionTakesTheTermsOfTheTranslations) {
  TScratchDir dir;
  WriteText(dir / "en.tsv",
            "house\tcasă, locuință; clădire (veche)\n"
            "home\t1. cămin, casă\n"
            "list\ta, b (c, d)\n");
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "en.tsv") + " --out " + (dir / "out"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  TDictTable re(dir / "out/re.dat");
  ASSERT_TRUE(re.Ok());
  // The order is by bytes and not by the alphabet: ă is 0xE3, above all ASCII letters, so "cămin"
  // comes after "clădire".
  EXPECT_EQ(re.All(), (std::vector<TRecord>{{"a", "list"},
                                            {"b", "list (c, d)"},
                                            {Cp1250("casă"), "house; home"},
                                            {Cp1250("clădire"), "house (veche)"},
                                            {Cp1250("cămin"), "home"},
                                            {Cp1250("locuinţă"), "house"}}));
}

// Windows-1250 has no Cyrillic, so "дом" leaves nothing to store and its entry goes; "casă" does
// not appear in the other direction either. "œ" is also lacking but has a close spelling, "oe",
// and stays.
TEST(Mkdict, HeadwordsOfOtherScriptsAreLeftOutAndNamed) {
  TScratchDir dir;
  WriteText(dir / "en.tsv", "дом\tcasă\nœuvre\toperă\n");
  TRun run =
      RunTool(dir, "mkdict --en-ro " + (dir / "en.tsv") + " --out " + (dir / "out") + " --verbose");
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Out.find("headword of nothing but characters left out (other scripts)\tдом\n"),
            std::string::npos)
      << run.Out;
  TDictTable er(dir / "out/er.dat"), re(dir / "out/re.dat");
  ASSERT_TRUE(er.Ok() && re.Ok());
  EXPECT_EQ(er.All(), (std::vector<TRecord>{{"oeuvre", Cp1250("operă")}}));
  EXPECT_EQ(re.All(), (std::vector<TRecord>{{Cp1250("operă"), "oeuvre"}}));
}

TEST(Mkdict, NotesInParenthesesStayWithTheTranslationWhenInverted) {
  TScratchDir dir;
  WriteText(dir / "en.tsv",
            "landscape\t(pentru tipărire) orizontal\n"
            "portrait\tvertical [tipar]\n"
            "aside\t(în parte)\n");  // nothing but a note: kept whole
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "en.tsv") + " --out " + (dir / "out"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  TDictTable re(dir / "out/re.dat");
  ASSERT_TRUE(re.Ok());
  // A note written before the term moves behind the English word. "(în parte)" is a headword here
  // because no term would be left without it; its bracket sorts before the letters.
  EXPECT_EQ(re.All(), (std::vector<TRecord>{{Cp1250("(în parte)"), "aside"},
                                            {"orizontal", Cp1250("landscape (pentru tipărire)")},
                                            {"vertical", "portrait [tipar]"}}));
}

// Everything in the output folder (its sets gone into), name -> bytes.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  // Names and contents in one map, so that a file added, removed or changed makes two snapshots
  // differ.
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : tooltest::FolderSnapshot(folder))
    files[name] = std::string(bytes.begin(), bytes.end());
  return files;
}

TEST(Mkdict, FailedRebuildLeavesThePreviousFilesByteForByte) {
  TScratchDir dir;
  WriteText(dir / "good.tsv", "kiwi\tkiwi\napple\tmăr\n");
  const std::string out = dir / "out";
  ASSERT_EQ(RunTool(dir, "mkdict --en-ro " + (dir / "good.tsv") + " --out " + out).Exit, 0);
  const auto before = FolderBytes(out);
  // Two tables, their indexes, memo files, folded side indexes and search indexes: in the current set,
  // and the fixed links to them.
  std::string names;
  for (const auto& [name, bytes] : before) names += name + " ";
  // Two directions with six files each: table, index, memo file, the two files of the folded side
  // index and the search index. The links with fixed names repeat those twelve.
  ASSERT_EQ(before.size(), 12u + 2 + 12) << names;

  WriteText(dir / "empty.tsv", "# nothing but a comment\n");
  WriteText(dir / "ifo.txt", "StarDict's dict ifo file\nversion=2.4.2\nwordcount=1\n");
  // The length is given because the text holds zero bytes; without it the string would end after
  // the first letter.
  WriteText(dir / "utf16.tsv", std::string("\xFF\xFEk\0i\0\t\0x\0", 10));
  // Here the name is wrong for the content, in ifo.txt above the content for the name; both must
  // be refused and not read as something else.
  WriteText(dir / "fake.ifo", "kiwi\tkiwi\n");
  WriteText(dir / "blank.index", "\n");
  // There so that the complaint is about the index and not about a missing .dict file.
  WriteText(dir / "blank.dict", "");
  struct TCase {
    std::string Args;
    const char* Message;
  };
  const std::vector<TCase> cases = {
      {"--en-ro " + (dir / "empty.tsv"), "no dictionary entries"},
      {"--en-ro " + (dir / "ifo.txt"), "StarDict .ifo"},
      {"--en-ro " + (dir / "utf16.tsv"), "UTF-16"},
      {"--en-ro " + (dir / "fake.ifo"), "fake.ifo"},
      {"--en-ro " + (dir / "blank.index"), "not a dictd index"},
      // The first source is good, the second cannot be read: nothing is written.
      {"--en-ro " + (dir / "good.tsv") + " --ro-en " + (dir / "missing.tsv"), "cannot read"},
  };
  for (const TCase& c : cases) {
    TRun run = RunTool(dir, "mkdict " + c.Args + " --out " + out);
    EXPECT_EQ(run.Exit, 3) << c.Args;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Args << ": " << run.Err;
    EXPECT_NE(run.Err.find("left as it was"), std::string::npos) << c.Args << ": " << run.Err;
    EXPECT_EQ(FolderBytes(out), before) << c.Args;
  }
  // A folder the new files cannot be written to: the old ones stay as well.
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "good.tsv") + " --out " + out);
  // Given back before the checks, as the scratch folder could not be removed at the end otherwise.
  fs::permissions(out, fs::perms::owner_all);
  // Root may write in spite of the permissions, so for root the build can succeed and there is
  // nothing to check.
  if (::geteuid() != 0) {
    EXPECT_EQ(run.Exit, 3) << run.Out;
    EXPECT_EQ(FolderBytes(out), before);
  }
}

// A block takes 45 records of 90 bytes, and 45 * 32,767 is the 1,474,515 given below, so 1,500,000
// headwords cannot fit however far the column is narrowed.
TEST(Mkdict, RecordLimitIsCheckedBeforeAnythingIsWritten) {
  TScratchDir dir;
  // 1,500,000 distinct headwords of 31 bytes: more than er.dat's 32,767 blocks hold, even
  // with the headwords cut to 24 bytes (1,474,515 records of 24 + 56 + 10 bytes).
  std::string tsv;
  tsv.reserve(1500000 * 35);
  char line[48];
  for (int i = 0; i < 1500000; ++i) {
    int n = std::snprintf(line, sizeof line, "w%030d\tx\n", i);
    tsv.append(line, static_cast<size_t>(n));
  }
  WriteText(dir / "big.tsv", tsv);
  tsv.clear();
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "big.tsv") + " --out " + (dir / "out"));
  EXPECT_EQ(run.Exit, 3);
  EXPECT_NE(run.Err.find("er.dat would need 1500000 records"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("at most 32767 blocks"), std::string::npos) << run.Err;
  // The progress line for writing must not have appeared, and the folder must not exist: the limit
  // is found from the counts alone.
  EXPECT_EQ(run.Err.find("writing"), std::string::npos) << run.Err;
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// One large source for one direction: the direction turned around from it would pass
// the format's limit, so it is left out with a warning (and its older files with it),
// and the direction of the source is built.
TEST(Mkdict, TurnedAroundDirectionPastTheLimitIsLeftOut) {
  TScratchDir dir;
  const std::string out = dir / "out";
  WriteText(dir / "small.tsv", "apple\tmăr\n");
  // A small build first, so that re.dat and its companions exist and their removal by the second
  // build can be seen.
  ASSERT_EQ(RunTool(dir, "mkdict --en-ro " + (dir / "small.tsv") + " --out " + out).Exit, 0);
  ASSERT_TRUE(fs::exists(dir / "out/re.dat"));
  // 1,500,000 distinct 31-byte terms, two an entry: re.dat holds 1,474,515 even with them
  // cut to 24 bytes (24 + 56 + 10 bytes a record).
  std::string tsv;
  tsv.reserve(750000 * 76);
  char line[96];
  for (int i = 0; i < 750000; ++i) {
    // The letters t and u keep the two terms of an entry apart, which makes 1,500,000 different
    // headwords for re.dat out of only 750,000 entries for er.dat.
    int n = std::snprintf(line, sizeof line, "w%07d\tt%030d, u%030d\n", i, i, i);
    tsv.append(line, static_cast<size_t>(n));
  }
  WriteText(dir / "big.tsv", tsv);
  tsv.clear();
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "big.tsv") + " --out " + out);
  // Leaving out the turned-around direction is a warning and not a failure, since the direction
  // that was asked for is there.
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Err.find("warning: re.dat left out"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("at most 32767 blocks"), std::string::npos) << run.Err;
  EXPECT_NE(run.Out.find("re.dat: left out"), std::string::npos) << run.Out;
  for (const char* f : {"re.dat", "re.dx", "re.MB", "re-fold.dat", "re-fold.dx"})
    EXPECT_FALSE(fs::exists(dir / ("out/" + std::string(f)))) << f;
  TDictTable er(dir / "out/er.dat");
  ASSERT_TRUE(er.Ok());
  auto found = er.Find("w0749999");
  ASSERT_TRUE(found);
  // Only the beginning is compared: the two terms and their separator take 64 bytes, more than a
  // column of 56 holds.
  EXPECT_EQ(found->Text.rfind("t000000000000000000000000749999", 0), 0u) << found->Text;
}

// Readers in other processes look a word up again and again while a writer
// rebuilds the folder: each lookup finds the word, in the old pair or the new.
TEST(Mkdict, ReadersDuringARebuildFindTheWord) {
  TScratchDir dir;
  // "kiwi" lies in block 1 of one build and far on in the other, so an index
  // of one build used with the table of the other leads the search astray.
  std::string before, after;
  for (int i = 0; i < 3000; ++i) before += "a" + std::to_string(10000 + i) + "\tcuvant\n";
  for (int i = 0; i < 3000; ++i) after += "w" + std::to_string(10000 + i) + "\tcuvant\n";
  WriteText(dir / "a.tsv", before + "kiwi\tkiwi\n" + after);
  WriteText(dir / "b.tsv", "kiwi\tkiwi\n" + after);
  const std::string out = dir / "out";
  ASSERT_EQ(RunTool(dir, "mkdict --en-ro " + (dir / "a.tsv") + " --out " + out).Exit, 0);
  constexpr int kReaders = 2, kLookups = 60, kRebuilds = 25;
  std::vector<pid_t> readers;
  for (int r = 0; r < kReaders; ++r) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves by _exit and not by return, so it neither goes on with the test nor runs
    // the destructor of dir, which would delete the folder while the parent and the other reader
    // still use it.
    if (pid == 0) {
      int misses = 0;
      for (int i = 0; i < kLookups; ++i) {
        // Not through RunTool: its stdout.txt and stderr.txt are in the one folder that all the
        // processes share here.
        std::string cmd = kTool + " locate " + out + "/er.dat kiwi >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++misses;
      }
      ::_exit(misses > 0 ? 1 : 0);
    }
    readers.push_back(pid);
  }
  for (int i = 0; i < kRebuilds; ++i) {
    // The folder starts as build a, so the first rebuild takes b, and from then on every rebuild
    // moves kiwi to another place in the table.
    const std::string src = dir / (i % 2 ? "a.tsv" : "b.tsv");
    TRun run = RunTool(dir, "mkdict --en-ro " + src + " --out " + out);
    EXPECT_EQ(run.Exit, 0) << run.Err;
  }
  for (pid_t pid : readers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a lookup missed kiwi";
  }
}

const std::string kTabfile = "/usr/lib/stardict-tools/tabfile";
const std::string kText2bin = "/usr/lib/stardict-tools/stardict-text2bin";

// False as well when the program is not installed, since the shell then ends with an error; the
// test for dictzip below uses it so.
bool Quiet(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

TEST(MkdictStarDict, PlainAndMixedTypesWithSynonyms) {
  if (!fs::exists(kTabfile) || !fs::exists(kText2bin))
    GTEST_SKIP() << "stardict-tools not installed";
  TScratchDir dir;
  // tabfile: sametypesequence=m, dictionary packed by dictzip.
  WriteText(dir / "plain.txt", "House\tcasă\\nlocuință\nlandscape\t(pentru tipărire) orizontal\n");
  ASSERT_TRUE(Quiet("cd " + dir.Path.string() + " && " + kTabfile + " plain.txt"));
  ASSERT_TRUE(fs::exists(dir / "plain.dict.dz"));
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "plain.ifo") + " --out " + (dir / "a"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  TDictTable a(dir / "a/er.dat");
  ASSERT_TRUE(a.Ok());
  EXPECT_EQ(a.All(), (std::vector<TRecord>{{"house", Cp1250("casă; locuinţă")},
                                           {"landscape", Cp1250("(pentru tipărire) orizontal")}}));

  // text2bin: a type byte per part, a phonetic part, HTML, Pango, XDXF, a synonym, a picture.
  WriteText(dir / "mixed.xml", R"(<?xml version="1.0" encoding="UTF-8" ?>
<stardict xmlns:xi="http://www.w3.org/2003/XInclude">
<info><version>3.0.0</version><bookname>T</bookname><author>a</author><email>a@b.c</email>
<website>w</website><description>d</description><date>2026.01.01</date><dicttype></dicttype></info>
<contents>
<article><key>house</key><synonym>home</synonym>
<definition type="t"><![CDATA[haus]]></definition>
<definition type="h"><![CDATA[<b>locuință</b><br>clădire &amp; casă<li>adăpost</li>]]></definition>
<definition type="m"><![CDATA[cămin]]></definition>
<definition type="y"><![CDATA[hausu]]></definition>
</article>
<article><key>apple</key>
<definition type="g"><![CDATA[<span foreground="red">măr</span>]]></definition>
<definition type="x"><![CDATA[<k>apple</k><def>pom</def><def>fruct</def>]]></definition>
</article>
</contents></stardict>
)");
  ASSERT_TRUE(Quiet(kText2bin + " " + (dir / "mixed.xml") + " " + (dir / "mixed.ifo")));
  ASSERT_TRUE(fs::exists(dir / "mixed.syn"));
  run = RunTool(dir, "mkdict --en-ro " + (dir / "mixed.ifo") + " --out " + (dir / "b"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  // Two articles and one synonym: "home" is an entry of its own with the article of "house".
  EXPECT_NE(run.Out.find("entries read: 3 "), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("StarDict article part of type 'y' (not text): 1"), std::string::npos)
      << run.Out;
  TDictTable b(dir / "b/er.dat");
  ASSERT_TRUE(b.Ok());
  // The parts in the order of the article: the phonetic one in square brackets before the first
  // text, then the HTML, where <br> and <li> start a new translation and &amp; becomes "&", then
  // the plain text. The part of type y adds nothing but its count.
  const std::string house = Cp1250("[haus] locuinţă; clădire & casă; adăpost; cămin");
  EXPECT_EQ(b.All(), (std::vector<TRecord>{
                         {"apple", Cp1250("măr; pom; fruct")}, {"home", house}, {"house", house}}));
}

TEST(MkdictStarDict, DamagedFilesAreRefusedAndLeaveTheOldTables) {
  if (!fs::exists(kTabfile)) GTEST_SKIP() << "stardict-tools not installed";
  TScratchDir dir;
  WriteText(dir / "d.txt", "kiwi\tkiwi\napple\tmăr\npear\tpară\n");
  ASSERT_TRUE(Quiet("cd " + dir.Path.string() + " && " + kTabfile + " d.txt"));
  const std::string out = dir / "out";
  ASSERT_EQ(RunTool(dir, "mkdict --en-ro " + (dir / "d.ifo") + " --out " + out).Exit, 0);
  const auto before = FolderBytes(out);
  const std::string ifo = ReadText(dir / "d.ifo"), idx = ReadText(dir / "d.idx"),
                    dz = ReadText(dir / "d.dict.dz");
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    // The text looked for must be there: replace throws when it is given the position of a failed
    // find.
    return s.replace(s.find(from), from.size(), to);
  };
  struct TCase {
    const char* Name;
    std::string Ifo, Idx, Dict;
    const char* Message;
  };
  std::string farOffset = idx;
  farOffset[farOffset.size() - 8] = '\x7F';  // the last entry's offset, high byte
  std::string brokenDz = dz;
  // Damages the packed data from the middle on but leaves the last 8 bytes, the checksum and
  // length at the end of a gzip file, as they were.
  for (size_t i = brokenDz.size() / 2; i < brokenDz.size() - 8; ++i) brokenDz[i] = '\x55';
  const std::vector<TCase> cases = {
      {"cut idx", replace(ifo, "idxfilesize=", "idxfilesize=1"), idx.substr(0, idx.size() - 3), dz,
       "idx"},
      {"count", replace(ifo, "wordcount=3", "wordcount=4"), idx, dz, "the .ifo says 4"},
      {"offset", ifo, farOffset, dz, "past the end"},
      {"dictzip", ifo, idx, brokenDz, "d.dict.dz"},
      {"version", replace(ifo, "version=2.4.2", "version=9"), idx, dz, "version"},
  };
  // All three files are written for every case, so the damage of one case does not carry over into
  // the next.
  for (const TCase& c : cases) {
    WriteText(dir / "d.ifo", c.Ifo);
    WriteText(dir / "d.idx", c.Idx);
    WriteText(dir / "d.dict.dz", c.Dict);
    TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "d.ifo") + " --out " + out);
    EXPECT_EQ(run.Exit, 3) << c.Name;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Name << ": " << run.Err;
    EXPECT_EQ(FolderBytes(out), before) << c.Name;
  }
  // A synonym that points past wordcount.
  WriteText(dir / "d.ifo", ifo);
  WriteText(dir / "d.idx", idx);
  WriteText(dir / "d.dict.dz", dz);
  // The word, its ending zero and a number of four bytes, high byte first: 5 + 1 + 4 = 10 bytes,
  // given as the length because of the zeros. It refers to entry 9 of a dictionary of three.
  WriteText(dir / "d.syn", std::string("fruit\0\0\0\0\x09", 10));
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "d.ifo") + " --out " + out);
  EXPECT_EQ(run.Exit, 3);
  EXPECT_NE(run.Err.find("past wordcount 3"), std::string::npos) << run.Err;
  EXPECT_EQ(FolderBytes(out), before);
}

// UTF-8 to UTF-16 LE (the letters the DSL fixtures use are all in the BMP).
std::string Utf16Le(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size();) {
    uint32_t c = static_cast<uint8_t>(utf8[i]);
    // The first byte tells the length of the letter: below 0x80 one byte, below 0xE0 two, else
    // three. ă is C4 83, which gives 0x0103 and is written 03 01, low byte first.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    if (n == 2) c = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
    if (n == 3) c = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
    i += n;
  }
  return out;
}

TEST(MkdictDslXdxf, CardsTagsEscapesAndEncodings) {
  TScratchDir dir;
  const std::string dsl =
      "#NAME \"Test\"\n#INDEX_LANGUAGE \"English\"\n#CONTENTS_LANGUAGE \"Romanian\"\n\n"
      "house\nhome\n"
      "\t[m1][trn]1) [b]casă[/b][/trn] [s]house.wav[/s]{{a comment}}[/m]\n"
      "\t[m1][c green]2)[/c] [i]locuință[/i] \\[veche\\][/m]\n"
      " [m2][ex][lang id=1]~ keeper[/lang] — [*]paznic[/*][/ex][/m]\n"
      "{to }go\n"
      "\t[trn]a merge[/trn] [ref]went[/ref] [p]v.[/p] [com]\\{rar\\}[/com] "
      "[!trs][trs]x[/trs][/!trs]\n";
  WriteText(dir / "u16.dsl", Utf16Le(dsl));
  WriteText(dir / "u8.dsl", dsl);
  WriteText(dir / "bom.dsl", "\xEF\xBB\xBF" + dsl);
  WriteText(dir / "z.dsl", dsl);
  // dictzip puts z.dsl.dz in the place of z.dsl, so the packed file is added to the list only when
  // this worked.
  const bool haveDictzip = Quiet("dictzip " + (dir / "z.dsl"));
  // "house" and "home" share one card, and "~" stands for its first headword, so the record of
  // home says "house keeper" too. The sound file and the {{comment}} are dropped, escaped brackets
  // stay as text, and the part of a headword in braces is left out, so "{to }go" is stored as
  // "go". Each line of the card is one part.
  const std::vector<TRecord> expected = {
      {"go", Cp1250("a merge went v. {rar} x")},  // one card line, one part
      {"home", Cp1250("1) casă; 2) locuinţă [veche]; house keeper — paznic")},
      {"house", Cp1250("1) casă; 2) locuinţă [veche]; house keeper — paznic")}};
  std::vector<std::string> files = {"u16.dsl", "u8.dsl", "bom.dsl"};
  if (haveDictzip) files.push_back("z.dsl.dz");
  else std::printf("dictzip not installed: .dsl.dz left untested\n");
  for (const std::string& f : files) {
    TRun run = RunTool(dir, "mkdict --en-ro " + (dir / f) + " --out " + (dir / ("o-" + f)));
    ASSERT_EQ(run.Exit, 0) << f << ": " << run.Err;
    TDictTable er(dir / ("o-" + f + "/er.dat"));
    ASSERT_TRUE(er.Ok()) << f;
    EXPECT_EQ(er.All(), expected) << f;
  }
  WriteText(dir / "d.xdxf",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xdxf lang_from=\"ENG\" lang_to=\"RUM\">"
            "<full_name>T</full_name>\n<ar><k>Apple</k><k>apples</k>\n<tr>ˈæpl</tr> măr\n"
            "fruct &amp; pom</ar>\n<ar><k>pear</k>pară<br/>păr</ar>\n</xdxf>\n");
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "d.xdxf") + " --out " + (dir / "x"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  TDictTable x(dir / "x/er.dat");
  ASSERT_TRUE(x.Ok());
  // Both <k> headwords get the same article. A line break and <br/> each start a new part, and the
  // phonetic letters are replaced by the closest ones Windows-1250 has.
  EXPECT_EQ(x.All(), (std::vector<TRecord>{{"apple", Cp1250("'aepl măr; fruct & pom")},
                                           {"apples", Cp1250("'aepl măr; fruct & pom")},
                                           {"pear", Cp1250("pară; păr")}}));
  // A card without the # lines a DSL file opens with, and a document whose root is not xdxf: the
  // name alone is not enough to be read.
  WriteText(dir / "bad.dsl", "house\n\tcasă\n");
  WriteText(dir / "bad.xdxf", "<html></html>");
  for (const char* f : {"bad.dsl", "bad.xdxf"}) {
    TRun bad = RunTool(dir, "mkdict --en-ro " + (dir / f) + " --out " + (dir / "bad"));
    EXPECT_EQ(bad.Exit, 3) << f;
    EXPECT_NE(bad.Err.find("not a"), std::string::npos) << bad.Err;
  }
}

TEST(MkdictStarDict, TypeSequenceCompressedIndexAndSeveralSources) {
  if (!fs::exists(kText2bin)) GTEST_SKIP() << "stardict-tools not installed";
  TScratchDir dir;
  // Every article has a phonetic part then a plain one: sametypesequence=tm.
  WriteText(dir / "seq.xml", R"(<?xml version="1.0" encoding="UTF-8" ?>
<stardict xmlns:xi="http://www.w3.org/2003/XInclude">
<info><version>2.4.2</version><bookname>S</bookname><author>a</author><email>a@b.c</email>
<website>w</website><description>d</description><date>2026.01.01</date><dicttype></dicttype></info>
<contents>
<article><key>cat</key><definition type="t"><![CDATA[kat]]></definition>
<definition type="m"><![CDATA[pisică
motan]]></definition></article>
<article><key>dog</key><definition type="t"><![CDATA[dog]]></definition>
<definition type="m"><![CDATA[câine]]></definition></article>
</contents></stardict>
)");
  ASSERT_TRUE(Quiet(kText2bin + " " + (dir / "seq.xml") + " " + (dir / "seq.ifo")));
  // Makes sure text2bin used one type sequence for all the articles; with a type byte at each part
  // the test would cover the other layout again.
  ASSERT_NE(ReadText(dir / "seq.ifo").find("sametypesequence=tm"), std::string::npos);
  // gzip removes seq.idx, so the tool has no unpacked index to fall back on.
  ASSERT_TRUE(Quiet("gzip " + (dir / "seq.idx")));  // .idx.gz is read as well
  ASSERT_TRUE(fs::exists(dir / "seq.idx.gz"));
  // A second English->Romanian source with the same headword: joined, repeats dropped.
  WriteText(dir / "more.tsv", "cat\tmotan\ncat\tpisoi\n");
  TRun run = RunTool(dir, "mkdict --en-ro " + (dir / "seq.ifo") + " --en-ro " + (dir / "more.tsv") +
                              " --out " + (dir / "out"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  TDictTable er(dir / "out/er.dat");
  ASSERT_TRUE(er.Ok());
  // The line break in the first article splits "pisică" and "motan"; "motan" from the second
  // source is a repeat and dropped, "pisoi" is added at the end.
  EXPECT_EQ(er.All(), (std::vector<TRecord>{{"cat", Cp1250("[kat] pisică; motan; pisoi")},
                                            {"dog", Cp1250("[dog] câine")}}));
}
