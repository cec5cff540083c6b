// Paradox block chains: damaged ones refused by dump (CSV, JSON, SQLite) and
// info with a message naming the check and the block, never given as data; set
// puts right a header count an interrupted older writer left wrong and refuses
// every other damage; a block emptied by delete leaves the chain, as pxlib reads it.
#include <gtest/gtest.h>
#ifdef VEXA_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "tools/tool_run.h"

namespace {

using tb::TByteVec;
using tooltest::RunTool;
using tooltest::TRun;

// A Paradox 7 table of 1 KiB blocks, three blocks of two records "r1".."r6".
TByteVec ThreeBlocks() {
  tb::TPxBuilder b(0x0C, 1);
  b.Field("Name", tb::pxAlpha, 4).RecordsPerBlock(2);
  for (int i = 1; i <= 6; ++i) b.Record(tb::PdxAlpha("r" + std::to_string(i), 4));
  return b.Build();
}

void Put16(TByteVec& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Offset of block n's header.
size_t BlockAt(const TByteVec& bytes, int n) {
  return size_t{bytes[2]} + size_t{bytes[3]} * 256 + static_cast<size_t>(n - 1) * 1024;
}

struct TDamage {
  const char* name;
  void (*apply)(TByteVec&);
  const char* message;
  // What a walk through the records says, when it meets the damage elsewhere (null: the same).
  const char* walkMessage = nullptr;
};

const TDamage kDamages[] = {
    {"a block linking to itself", [](TByteVec& b) { Put16(b, BlockAt(b, 2), 2); },
     "block chain: block 2 links to block 2, which the chain has reached before"},
    {"a block linking back", [](TByteVec& b) { Put16(b, BlockAt(b, 3), 1); },
     "block chain: block 3 links to block 1, which the chain has reached before",
     // the walk counts its reads: it tells the loop once it has read as many blocks as the file has
     "block chain: block 1 links to block 2, which the chain has reached before"},
    {"a block linking past the end", [](TByteVec& b) { Put16(b, BlockAt(b, 2), 40); },
     "block chain: block 2 links to block 40, past the end of the file"},
    {"a first block past the end", [](TByteVec& b) { Put16(b, 14, 40); },
     "block chain: the header's first block 40 lies past the end of the file"},
    {"an overfull block", [](TByteVec& b) { Put16(b, BlockAt(b, 1) + 4, 2000); },
     "block chain: block 1 states more records than a block holds"},
    {"a header count too high", [](TByteVec& b) { b[6] = 7; },
     "block chain: the blocks hold 6 records, the header counts 7"},
};

class DamagedChain : public ::testing::Test {
 protected:
  TRun Run(const std::vector<std::string>& args, const std::string& prefix = "") {
    return RunTool(dir, args, prefix);
  }
  tb::TTempDir dir;
};

TEST_F(DamagedChain, DumpAndInfoRefuseWithTheCheckAndTheBlock) {
  for (const TDamage& d : kDamages) {
    TByteVec bytes = ThreeBlocks();
    d.apply(bytes);
    const std::string table = dir.Write("t.db", bytes);
    const std::string db = dir.PathOf("out.sqlite");
    std::filesystem::remove(db);
    const std::string refusal = std::string("Invalid file: ") + d.message + "\n";
    for (const char* format : {"csv", "json"}) {
      const TRun r = Run({"dump", table, "--format", format});
      EXPECT_EQ(r.exitCode, 3) << d.name << " " << format;
      EXPECT_EQ(r.out, "") << d.name << " " << format;
      EXPECT_EQ(r.err, "vexa-table dump: " + refusal) << d.name << " " << format;
    }
    const TRun sqlite = Run({"dump", table, "--format", "sqlite", "--out", db});
    EXPECT_EQ(sqlite.exitCode, 3) << d.name;
    EXPECT_EQ(sqlite.err, "vexa-table dump: " + refusal) << d.name;
    EXPECT_FALSE(std::filesystem::exists(db)) << d.name;
    const TRun info = Run({"info", table});
    EXPECT_EQ(info.exitCode, 3) << d.name;
    EXPECT_EQ(info.err, "vexa-table info: " + refusal) << d.name;
    EXPECT_NE(info.out.find("record count:"), std::string::npos) << d.name;
  }
}

// locate opens without reading every block: a key before the damage is found;
// a key that is not there walks to the damage and is refused with the check and
// the block, never reported as "not found".
TEST_F(DamagedChain, LocateRefusesWhereItsWalkMeetsTheDamage) {
  for (const TDamage& d : kDamages) {
    const std::string name = d.name;
    if (name == "a header count too high") continue;  // no walk can tell; dump and info refuse it
    TByteVec bytes = ThreeBlocks();
    d.apply(bytes);
    const std::string table = dir.Write("t.db", bytes);
    const TRun far = Run({"locate", table, "r7"});
    EXPECT_EQ(far.exitCode, 3) << d.name;
    EXPECT_EQ(far.out, "") << d.name;
    EXPECT_EQ(far.err, std::string("vexa-table locate: Invalid file: ") +
                           (d.walkMessage ? d.walkMessage : d.message) + "\n")
        << d.name;
    // Block 1 is sound and reached when only a later block's link is damaged.
    if (name == "a first block past the end" || name == "an overfull block") continue;
    const TRun near = Run({"locate", table, "r1"});
    EXPECT_EQ(near.exitCode, 0) << d.name << ": " << near.err;
    EXPECT_NE(near.out.find("\"r1\""), std::string::npos) << d.name << ": " << near.out;
  }
}

// A one-shot locate on a table of hundreds of blocks reads a few of them: the
// side index leads to the block, and the open checks no chain.
TEST_F(DamagedChain, ALocateOnALargeTableReadsAFewBlocks) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  std::string tsv;
  for (int i = 0; i < 20000; ++i) tsv += "w" + std::to_string(100000 + i) + "\tt\n";
  const std::string source = dir.Write("en.tsv", TByteVec(tsv.begin(), tsv.end()));
  ASSERT_EQ(Run({"mkdict", "--en-ro", source, "--out", dir.PathOf("out")}).exitCode, 0);
  const std::string table = dir.PathOf("out/er.dat"), trace = dir.PathOf("trace");
  const int64_t blocks = static_cast<int64_t>(std::filesystem::file_size(table)) / 4096;
  ASSERT_GT(blocks, 200);
  const TRun r = Run({"locate", table, "w113333"}, tooltest::UnderStrace("-e trace=pread64", trace));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("w113333"), std::string::npos);
  const std::string lines = tooltest::TextOf(trace);
  int64_t reads = 0;
  for (size_t at = lines.find("pread64("); at != std::string::npos; at = lines.find("pread64(", at + 1))
    ++reads;
  EXPECT_GT(reads, 0);
  EXPECT_LE(reads, 16) << "of " << blocks << " blocks:\n" << lines;
}

TEST_F(DamagedChain, SetRepairsAWrongCountAndRefusesOtherDamage) {
  for (const TDamage& d : kDamages) {
    TByteVec bytes = ThreeBlocks();
    d.apply(bytes);
    const std::string table = dir.Write("t.db", bytes);
    const TRun r = Run({"set", table, "1", "Name=x1"});
    if (std::string(d.name) == "a header count too high") {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      const TRun dump = Run({"dump", table});
      EXPECT_EQ(dump.exitCode, 0) << dump.err;
      EXPECT_EQ(dump.out, "Name\r\nx1\r\nr2\r\nr3\r\nr4\r\nr5\r\nr6\r\n");
      continue;
    }
    EXPECT_EQ(r.exitCode, 3) << d.name;
    EXPECT_EQ(r.err, std::string("vexa-table set: Invalid file: ") + d.message +
                         "; the table is as it was\n")
        << d.name;
    EXPECT_EQ(tb::ReadFile(table), bytes) << d.name;
  }
}

// The Name of every record as pxlib reads the table, after "records: N".
std::vector<std::string> PxlibNames(const std::string& path) {
#ifdef VEXA_HAVE_PXLIB
  pxdoc_t* px = PX_new2([](pxdoc_t*, int, const char*, void*) {}, nullptr, nullptr, nullptr);
  std::vector<std::string> names;
  if (PX_open_file(px, path.c_str()) == 0) {
    names.push_back("records: " + std::to_string(PX_get_num_records(px)));
    char record[4];
    for (int i = 0; i < PX_get_num_records(px); ++i)
      names.push_back(PX_get_record(px, i, record) ? std::string(record, strnlen(record, 4))
                                                   : "unreadable");
    PX_close(px);
  }
  PX_delete(px);
  return names;
#else
  (void)path;
  return {};
#endif
}

TEST_F(DamagedChain, AnEmptiedBlockLeavesTheChain) {
  // The record number of the record named name, as dump --format json gives it.
  const auto RecNoOf = [this](const std::string& table, const std::string& name) {
    const std::string json = Run({"dump", table, "--format", "json"}).out;
    const size_t at = json.find("\"Name\": \"" + name + "\"");
    const size_t recno = json.rfind("\"recno\": ", at);
    if (at == std::string::npos || recno == std::string::npos) return std::string("0");
    return json.substr(recno + 9, json.find(',', recno) - recno - 9);
  };
  struct TCase {
    std::vector<std::string> deletes;  // records by name, deleted in turn
    std::vector<std::string> left;
  };
  const TCase cases[] = {
      {{"r1", "r2"}, {"r3", "r4", "r5", "r6"}},   {{"r3", "r4"}, {"r1", "r2", "r5", "r6"}},
      {{"r5", "r6"}, {"r1", "r2", "r3", "r4"}},   {{"r4", "r3", "r5", "r6"}, {"r1", "r2"}},
      {{"r1", "r2", "r3", "r4", "r5", "r6"}, {}},
  };
  for (const TCase& c : cases) {
    const std::string table = dir.Write("t.db", ThreeBlocks());
    std::string what = "delete";
    for (const std::string& name : c.deletes) {
      what += " " + name;
      ASSERT_EQ(Run({"delete", table, RecNoOf(table, name)}).exitCode, 0) << what;
    }
    std::string csv = "Name\r\n";
    for (const std::string& name : c.left) csv += name + "\r\n";
    const TRun dump = Run({"dump", table});
    EXPECT_EQ(dump.exitCode, 0) << what << ": " << dump.err;
    EXPECT_EQ(dump.out, csv) << what;
    const TRun info = Run({"info", table});
    EXPECT_EQ(info.exitCode, 0) << what << ": " << info.err;
#ifdef VEXA_HAVE_PXLIB
    std::vector<std::string> want{"records: " + std::to_string(c.left.size())};
    want.insert(want.end(), c.left.begin(), c.left.end());
    EXPECT_EQ(PxlibNames(table), want) << what;
#endif
    // The table goes on taking records after its blocks were emptied.
    const std::string rows = dir.Write("rows.csv", {'N', 'a', 'm', 'e', '\n', 'n', '7', '\n'});
    ASSERT_EQ(Run({"append", table, "--from", rows}).exitCode, 0) << what;
    EXPECT_EQ(Run({"dump", table}).out, csv + "n7\r\n") << what;
  }
}

// ---- A side index found wrong for its table -----------------------------------------

uint16_t Get16(const TByteVec& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Every entry of a one-level side index leads to data block to (a Paradox short).
void LeadEveryEntryTo(TByteVec& dx, uint16_t to) {
  const size_t entry = Get16(dx, 0), header = Get16(dx, 2), block = size_t{dx[5]} * 1024;
  ASSERT_EQ(dx[32], 1) << "the index is expected to have one level";
  for (size_t at = header; at + block <= dx.size(); at += block) {
    const int16_t last = static_cast<int16_t>(Get16(dx, at + 4));
    for (int i = 0; last >= 0 && i <= last / static_cast<int>(entry); ++i) {
      const size_t child = at + 6 + static_cast<size_t>(i) * entry + entry - 6;
      dx[child] = static_cast<uint8_t>((to >> 8) ^ 0x80);
      dx[child + 1] = static_cast<uint8_t>(to);
    }
  }
}

TEST_F(DamagedChain, ASideIndexFoundWrongIsLeftForAScan) {
  std::string tsv;
  for (int i = 0; i < 3000; ++i) tsv += "w" + std::to_string(10000 + i) + "\tt\n";
  const std::string source = dir.Write("en.tsv", TByteVec(tsv.begin(), tsv.end()));
  ASSERT_EQ(Run({"mkdict", "--en-ro", source, "--out", dir.PathOf("out")}).exitCode, 0);
  const std::string table = dir.PathOf("out/er.dat"), index = dir.PathOf("out/er.dx");
  const TByteVec sound = tb::ReadFile(index);
  const uint16_t lastBlock = Get16(tb::ReadFile(table), 16);
  ASSERT_GT(lastBlock, 2);
  struct TCase {
    const char* name;
    void (*damage)(TByteVec&, uint16_t);
    const char* why;
  };
  const TCase cases[] = {
      {"entries leading to the last block",
       [](TByteVec& dx, uint16_t last) { LeadEveryEntryTo(dx, last); }, "it leads to block "},
      {"an entry size of another width",
       [](TByteVec& dx, uint16_t) { dx[0] = static_cast<uint8_t>(dx[0] + 2); },
       "its entries hold keys of "},
  };
  for (const TCase& c : cases) {
    TByteVec dx = sound;
    c.damage(dx, lastBlock);
    tb::WriteFile(index, dx);
    for (const char* key : {"w10000", "w10001", "w11500", "w12998", "w12999"}) {
      const TRun scan = Run({"locate", table, key, "--no-index"});
      const TRun led = Run({"locate", table, key, "--verbose"});
      EXPECT_EQ(led.exitCode, 0) << c.name << " " << key << ": " << led.err;
      EXPECT_EQ(led.out, scan.out) << c.name << " " << key;
      // A key in the last block is found right from there: only the others show the check.
      const bool early = std::string(key) < "w12000";
      if (early || std::string(c.why) != "it leads to block ") {
        EXPECT_NE(led.err.find(std::string("the side index was not trusted (") + c.why),
                  std::string::npos)
            << c.name << " " << key << ": " << led.err;
      }
    }
  }
  tb::WriteFile(index, sound);
  const TRun trusted = Run({"locate", table, "w11500", "--verbose"});
  EXPECT_EQ(trusted.exitCode, 0);
  EXPECT_EQ(trusted.err, "");
}

}  // namespace
