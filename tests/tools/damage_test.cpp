// Damaged Paradox block chains refused by dump (CSV, JSON, SQLite) and info
// with a message naming the check and the block, never given as data; set
// puts right a header count an interrupted older writer left wrong and
// refuses every other damage.
#include <gtest/gtest.h>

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
};

const TDamage kDamages[] = {
    {"a block linking to itself", [](TByteVec& b) { Put16(b, BlockAt(b, 2), 2); },
     "block chain: block 2 links to block 2, which the chain has reached before"},
    {"a block linking back", [](TByteVec& b) { Put16(b, BlockAt(b, 3), 1); },
     "block chain: block 3 links to block 1, which the chain has reached before"},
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
  TRun Run(const std::vector<std::string>& args) { return RunTool(dir, args); }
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

}  // namespace
