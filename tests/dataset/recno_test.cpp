// Positioning by record number ends where the record-by-record walk ends: the
// same record, the same rows in the buffer window, the same Bof and Eof, on
// every family, with deleted records, partly filled and emptied blocks, after
// appends through the dataset and after another handle changed the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "dataset/alp_table.h"
#include "platform/db/data_source.h"
#include "tests/dataset/dict_fixture.h"

namespace {

// The walk record by record, as the dataset positions without the engine's help.
class TWalkingTable : public TALPTable {
 protected:
  void DoSetRecNo(int value) override {
    DisableControls();
    const int cur = GetRecNo();
    if (value > cur) {
      while (!Eof() && GetRecNo() < value) Next();
    } else if (value < cur && value < cur - value) {
      First();
      while (!Eof() && GetRecNo() < value) Next();
      Next();
      Prior();
    } else if (value < cur) {
      while (!Bof() && GetRecNo() > value) Prior();
    }
    EnableControls();
  }
};

// One dataset with a window of rows, as the grid shows it.
struct TViewed {
  TALPTable& Table;
  TDataSource Source;
  TDataLink Link;
  TViewed(TALPTable& table, const std::string& folder, const std::string& name, int rows)
      : Table(table) {
    Link.SetDataSource(&Source);
    Source.SetDataSet(&Table);
    Table.SetDatabaseName(folder);
    Table.SetTableName(name);
    Table.Open();
    Link.SetBufferCount(rows);
  }
  // Record number, Bof, Eof, the active row and every row's number and first field.
  std::string State() {
    std::string s = std::to_string(Table.RecNo()) + (Table.Bof() ? " bof" : "") +
                    (Table.Eof() ? " eof" : "") + " row " + std::to_string(Link.ActiveRecord()) +
                    ":";
    const int saved = Link.ActiveRecord();
    for (int i = 0; i < Link.RecordCount(); ++i) {
      Link.SetActiveRecord(i);
      s += " " + std::to_string(Table.RecNo()) + "=" + Table.Fields(0)->AsString();
    }
    Link.SetActiveRecord(saved);
    return s;
  }
};

// Moves both from record from to record to and compares them after each move.
void ExpectSameLanding(TViewed& fast, TViewed& walked, int from, int to) {
  fast.Table.SetRecNo(from);
  walked.Table.SetRecNo(from);
  ASSERT_EQ(fast.State(), walked.State()) << "to " << from;
  fast.Table.SetRecNo(to);
  walked.Table.SetRecNo(to);
  EXPECT_EQ(fast.State(), walked.State()) << from << " -> " << to;
}

// Targets across a table of about n numbers: both ends, beyond them, and a spread between.
std::vector<int> Targets(int n) {
  std::vector<int> t = {-3, 0, 1, 2, 3, n / 2, n - 2, n - 1, n, n + 1, n + 50};
  for (int i = 5; i < n; i += n / 13 + 1) t.push_back(i);
  return t;
}

void ExpectSameLandings(const std::string& folder, const std::string& name, int numbers) {
  for (int rows : {1, 6}) {
    TALPTable fastTable;
    TWalkingTable walkedTable;
    TViewed fast(fastTable, folder, name, rows);
    TViewed walked(walkedTable, folder, name, rows);
    const std::vector<int> targets = Targets(numbers);
    for (int from : targets)
      for (int to : targets) ExpectSameLanding(fast, walked, from, to);
  }
}

std::string Numbered(const char* prefix, int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%05d", prefix, i);
  return text;
}

class RecNoPositioning : public ::testing::Test {
 protected:
  tb::TTempDir dir;

  // Deletes through the engine the records whose first field is in words
  // (Paradox shifts the rest of the block down: partly filled blocks).
  void DeleteWords(const std::string& name, const std::set<std::string>& words) {
    THandlePtr h;
    ASSERT_EQ(TblOpen(dir.PathOf(name), false, false, h), tblOk);
    std::vector<uint8_t> image(h->DataSize);
    for (bool again = true; again;) {
      again = false;
      TblFirst(h.get());
      while (TblNext(h.get(), image.data(), nullptr) == tblOk) {
        const std::string word(reinterpret_cast<const char*>(image.data()), 6);
        if (words.count(word) && TblDeleteRecord(h.get()) == tblOk) again = true;
      }
    }
    TblClose(h);
  }
};

TEST_F(RecNoPositioning, ParadoxWithPartlyFilledAndEmptiedBlocks) {
  fx::TDictShape shape;  // 1 KiB blocks of 20 records
  ASSERT_EQ(fx::WriteDict(dir.PathOf("re.dat"), dir.PathOf("re.dx"), fx::NumberedWords(300), shape),
            0);
  std::set<std::string> gone;
  for (int i = 0; i < 300; i += 7) gone.insert(Numbered("w", 2 * i));
  for (int i = 100; i < 120; ++i) gone.insert(Numbered("w", 2 * i));  // block 6 whole
  for (int i = 280; i < 300; ++i) gone.insert(Numbered("w", 2 * i));  // the last block whole
  DeleteWords("re.dat", gone);
  ExpectSameLandings(dir.Path(), "re.dat", 300);
}

TEST_F(RecNoPositioning, ParadoxBuiltWithFewRecordsPerBlock) {
  tb::TPxBuilder b(0x0C, 1);
  b.Field("WORD", tb::pxAlpha, 10).RecordsPerBlock(3);
  for (int i = 0; i < 40; ++i) b.Record(tb::PdxAlpha(Numbered("p", i), 10));
  dir.Write("p.db", b.Build());
  ExpectSameLandings(dir.Path(), "p.db", 40 * 33);
}

TEST_F(RecNoPositioning, DBaseWithDeletedRecordsAcrossBlocks) {
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 250);  // 131 records of 251 bytes per 32 KiB block
  for (int i = 0; i < 500; ++i) {
    const bool deleted = i < 3 || i % 9 == 4 || (i >= 120 && i < 280) || i >= 495;
    b.Record({Numbered("d", i)}, deleted);
  }
  dir.Write("d.dbf", b.Build());
  ExpectSameLandings(dir.Path(), "d.dbf", 500);
}

TEST_F(RecNoPositioning, ClarionWithDeletedRecords) {
  tb::TClarionBuilder b;
  b.Field(tb::clString, "CL:NAME", 12);
  for (int i = 0; i < 60; ++i)
    b.Record(tb::Padded(Numbered("c", i), 12), i % 5 == 2 || i == 59 ? 0x10 : 0);
  dir.Write("c.dat", b.Build());
  ExpectSameLandings(dir.Path(), "c.dat", 60);
}

TEST_F(RecNoPositioning, Ejm) {
  tb::TEjmBuilder b;
  b.Field("NAME", ftString, 12);
  for (int i = 0; i < 45; ++i) b.Record(tb::Padded(Numbered("e", i), 12, 0));
  dir.Write("e.ejm", b.Build());
  ExpectSameLandings(dir.Path(), "e.ejm", 45);
}

// Records appended through the dataset, and by another handle while the
// dataset stays open, are reached by number as the walk reaches them.
TEST_F(RecNoPositioning, AfterAppends) {
  ASSERT_EQ(fx::WriteDict(dir.PathOf("re.dat"), dir.PathOf("re.dx"), fx::NumberedWords(90)), 0);
  TALPTable fastTable;
  TViewed fast(fastTable, dir.Path(), "re.dat", 4);
  fastTable.SetRecNo(50);  // the numbering is known from here on
  for (int i = 0; i < 30; ++i) {
    fastTable.Append();
    fastTable.Fields(0)->SetAsString(Numbered("x", i));
    fastTable.Post();
  }
  {
    THandlePtr other;
    ASSERT_EQ(TblOpen(dir.PathOf("re.dat"), false, false, other), tblOk);
    std::vector<uint8_t> image(other->DataSize, 0);
    for (int i = 0; i < 45; ++i) {
      const std::string word = Numbered("y", i);
      std::copy(word.begin(), word.end(), image.begin());
      ASSERT_EQ(TblAppendRecord(other.get(), image.data()), tblOk);
    }
    TblClose(other);
  }
  TWalkingTable walkedTable;
  TViewed walked(walkedTable, dir.Path(), "re.dat", 4);
  fastTable.First();
  for (int to : {100, 119, 120, 150, 165, 170, 1}) ExpectSameLanding(fast, walked, 40, to);
  fastTable.SetRecNo(165);
  EXPECT_EQ(fastTable.Fields(0)->AsString(), "y00044");
}

}  // namespace
