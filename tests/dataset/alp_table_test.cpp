// TALPTable over real table files: opening, field definitions, fetching,
// record numbers, bookmarks, writing refusals and the framework's links.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dataset/alp_table.h"
#include "platform/db/data_source.h"
#include "tests/dataset/dict_fixture.h"

namespace {

// Exposes the fetch and bookmark-flag operations for direct checks.
class TProbeTable : public TALPTable {
 public:
  using TALPTable::GetBookmarkFlag;
  using TALPTable::GetRecord;
  // Hides the dataset's own Active(), which tells whether the table is open: on a TProbeTable this
  // name gives the buffer of the current record.
  TRecordBuffer Active() { return ActiveBuffer(); }
  // Gives direct fetches a buffer other than the active record's, so that they do not overwrite
  // it.
  TRecordBuffer Spare() { return CalcBuffer(); }
};

// Adds nothing to the base; it lets the write test attach a link and so give the dataset a window
// of several rows.
class TRowsLinkForWrites : public TDataLink {};

// GoogleTest makes a new fixture for every test, so each one has a folder of its own and the same
// file names can be used again.
class AlpTable : public ::testing::Test {
 protected:
  tb::TTempDir dir;
  // Writes the table and its .dx companion and returns the bare file name, since Point() passes
  // the folder separately. EXPECT is used because ASSERT needs a function that returns void.
  std::string Dict(const fx::TRows& rows, const fx::TDictShape& shape = {},
                   const std::string& name = "re") {
    EXPECT_EQ(fx::WriteDict(dir.PathOf(name + ".dat"), dir.PathOf(name + ".dx"), rows, shape), 0);
    return name + ".dat";
  }
  // Has to come before Open(): both names are refused while the table is open.
  void Point(TALPTable& t, const std::string& table) {
    t.SetDatabaseName(dir.Path());
    t.SetTableName(table);
  }
};

// The first column holds the word, which is enough to tell which record the table stands on.
std::string Word(TDataSet& t) { return t.Fields(0)->AsString(); }

TEST_F(AlpTable, OpensAndWalksAParadoxTable) {
  TALPTable t;
  // The words go up in steps of two: record n holds w followed by 2(n-1), so the first is w00000
  // and the hundredth w00198.
  Point(t, Dict(fx::NumberedWords(100)));
  t.SetReadOnly(true);
  t.Open();
  EXPECT_EQ(t.FullPath(), dir.Path() + "/re.dat");
  ASSERT_EQ(t.FieldCount(), 2);
  EXPECT_EQ(t.Fields(0)->FieldName(), "WORD");
  EXPECT_EQ(t.Fields(0)->Size(), 20);
  EXPECT_EQ(t.Fields(1)->FieldNo(), 2);
  EXPECT_EQ(Word(t), "w00000");
  EXPECT_EQ(t.Fields(1)->AsString(), "t0");
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_EQ(t.RecordCount(), 100);
  // Starts at 1 because Open() already stands on the first record, which the loop does not count.
  int seen = 1;
  std::string previous = Word(t);
  for (t.Next(); !t.Eof(); t.Next()) {
    EXPECT_LT(previous, Word(t));
    previous = Word(t);
    ++seen;
  }
  EXPECT_EQ(seen, 100);
  t.Last();
  EXPECT_EQ(Word(t), "w00198");
  EXPECT_EQ(t.RecNo(), 100);
  t.Close();
  EXPECT_EQ(t.Handle(), nullptr);
  EXPECT_EQ(t.FieldCount(), 0);  // default fields go with the close
}

TEST_F(AlpTable, MissingFileRaisesCannotOpenAndStaysClosed) {
  TALPTable t;
  Point(t, "none.dat");
  try {
    t.Open();
    FAIL();
  } catch (const ZARERazidovaz& e) {
    EXPECT_STREQ(e.what(), "Cannot open file");
  }
  // A failed open must leave neither the open state nor a handle behind, so the object can be used
  // again.
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(t.Handle(), nullptr);
}

TEST_F(AlpTable, UnknownFormatRaisesUnsupported) {
  dir.Write("junk.dat", tb::TByteVec(100, 0));
  TALPTable t;
  Point(t, "junk.dat");
  // The inner catch checks the text and throws again, so that EXPECT_THROW sees the type too. If
  // nothing were thrown, the inner catch would stay silent and only the outer check would fail.
  EXPECT_THROW(
      try { t.Open(); } catch (const ZARERazidovaz& e) {
        EXPECT_STREQ(e.what(), "Unsupported file format");
        throw;
      },
      ZARERazidovaz);
}

// A damaged block chain opens (the open reads no block), gives the records
// before the damage, and raises the refusal when a walk reaches it: never a shorter list.
TEST_F(AlpTable, ADamagedBlockChainRaisesInvalidFileWhereTheWalkMeetsIt) {
  tb::TPxBuilder b(0x0C, 1);
  // Two records to a block put a and b in block 1, c and d in block 2.
  b.Field("WORD", tb::pxAlpha, 4).RecordsPerBlock(2);
  for (const char* w : {"a", "b", "c", "d"}) b.Record(tb::PdxAlpha(w, 4));
  tb::TByteVec bytes = b.Build();
  // Bytes 2 and 3 hold the header's length, low byte first; one block of 1024 bytes further on,
  // block 2 begins. A header of 2048 is stored as 0 and 8, which puts block 2 at 3072.
  const size_t block2 = size_t{bytes[2]} + size_t{bytes[3]} * 256 + 1024;
  bytes[block2] = 2;  // block 2 links to itself
  bytes[block2 + 1] = 0;
  dir.Write("loop.dat", bytes);
  TALPTable t;
  Point(t, "loop.dat");
  ASSERT_NO_THROW(t.Open());
  EXPECT_EQ(t.FieldByName("WORD")->AsString(), "a");
  // The record d lies in the damaged block itself, but it is reached before the bad link has to be
  // followed.
  EXPECT_TRUE(t.Locate("WORD", TVariant(std::string("d")), {}));
  EXPECT_EQ(t.FieldByName("WORD")->AsString(), "d");
  EXPECT_THROW(t.Locate("WORD", TVariant(std::string("z")), {}), ZARERazidovaz);  // not "not found"
  // The error does not close the table: it can go back to the start and be walked again.
  t.First();
  std::vector<std::string> seen;
  EXPECT_THROW(
      try {
        // The value is stored before Next() is called, so d is in the list when the step after it
        // raises.
        for (; !t.Eof(); t.Next()) seen.push_back(t.FieldByName("WORD")->AsString());
      } catch (const ZARERazidovaz& e) {
        EXPECT_STREQ(e.what(),
                     "Invalid file: block chain: block 2 links to block 2, which the chain has "
                     "reached before");
        throw;
      },
      ZARERazidovaz);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(AlpTable, NamesAndFolderOnlyChangeWhileClosed) {
  TALPTable t;
  Point(t, Dict(fx::NumberedWords(3)));
  t.Open();
  EXPECT_THROW(t.SetTableName("x.dat"), EDatabaseError);
  EXPECT_THROW(t.SetDatabaseName("/tmp"), EDatabaseError);
  EXPECT_THROW(t.SetExclusive(true), EDatabaseError);
  t.SetReadOnly(true);  // accepted; used at the next open
  EXPECT_TRUE(t.ReadOnly());
  // The same setter that was refused above works again once the table is closed.
  t.Close();
  t.SetTableName("er.dat");
  EXPECT_EQ(t.TableName(), "er.dat");
}

TEST_F(AlpTable, DuplicateNamesGetNumberedFromTheDescriptorsOwnName) {
  dir.Write("dup.dbf", tb::TDbfBuilder()
                           .Field("WORD", 'C', 4)
                           .Field("word", 'C', 4)
                           .Field("WORD", 'C', 4)
                           .Field("WORD_1", 'C', 4)
                           .Record({"a", "b", "c", "d"})
                           .Build());
  TALPTable t;
  Point(t, "dup.dbf");
  t.Open();
  std::vector<std::string> names;
  for (int i = 0; i < t.FieldCount(); ++i) names.push_back(t.Fields(i)->FieldName());
  // Names are compared without regard to case, and a clash adds a number to the column's own name.
  // The second column becomes word_1; for the third WORD_1 is then taken, so it gets WORD_2; the
  // fourth clashes with word_1 and becomes WORD_1_1.
  EXPECT_EQ(names, (std::vector<std::string>{"WORD", "word_1", "WORD_2", "WORD_1_1"}));
  EXPECT_EQ(t.FieldByName("WORD_2")->AsString(), "c");
  EXPECT_EQ(t.Fields(3)->AsString(), "d");
}

TEST_F(AlpTable, DefinitionSizesFollowTheDataType) {
  // Paradox: auto-increment, long integer, BCD and alpha columns.
  tb::TPxBuilder px;
  px.Field("ID", 0x16, 4).Field("N", 0x04, 4).Field("AMT", 0x17, 17).Field("NAME", 0x01, 12);
  px.Record(
      tb::Join({tb::PdxLong(1), tb::PdxLong(7), tb::TByteVec(17, 0), tb::PdxAlpha("ana", 12)}));
  dir.Write("kinds.db", px.Build());
  THandlePtr h;
  // A second handle, opened on the engine directly, gives the raw descriptors to compare the
  // dataset's definitions with.
  ASSERT_EQ(TblOpen(dir.PathOf("kinds.db"), true, false, h), 0);
  TALPTable t;
  Point(t, "kinds.db");
  t.Open();
  TFieldDefs& defs = t.FieldDefs();
  ASSERT_EQ(defs.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    // Descriptors are counted from 0, while FieldNo counts from 1.
    const TFieldDesc& d = h->Fields[static_cast<size_t>(i)];
    EXPECT_EQ(defs[i].DataType, d.Kind) << i;
    EXPECT_EQ(defs[i].FieldNo, i + 1);
    EXPECT_FALSE(defs[i].Required);
  }
  // Masked, so that only the read-only bit is checked and others may be set beside it.
  EXPECT_EQ(defs[0].Attributes & faReadonly, faReadonly);  // ftAutoInc
  EXPECT_TRUE(t.Fields(0)->ReadOnly());
  EXPECT_EQ(defs[1].Size, 0);  // ftInteger
  EXPECT_EQ(defs[1].Attributes, 0u);
  // For a BCD column the definition's Size takes the descriptor's Precision, and its Precision the
  // descriptor's Decimals.
  if (h->Fields[2].Kind == ftBCD) {
    EXPECT_EQ(defs[2].Size, h->Fields[2].Precision);
    EXPECT_EQ(defs[2].Precision, h->Fields[2].Decimals);
  }
  // Only types of variable length carry a size: the text column has its 12, the integer above has
  // 0.
  EXPECT_EQ(defs[3].Size, 12);
  EXPECT_EQ(t.FieldByName("N")->AsInteger(), 7);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "ana");
  TblClose(h);
}

// A 16- or 32-bit field never hands out a stored number wrapped: one it cannot
// hold whole is refused, naming the field, the record and the number.
TEST_F(AlpTable, NumberAFieldCannotHoldIsRefusedByName) {
  dir.Write("n.dbf", tb::TDbfBuilder()
                         .Field("QTY", 'N', 6)
                         .Field("BIG", 'N', 11)
                         .Record({"42", "-7"})
                         .Record({"72226", "4294967296"})
                         .Record({"12.5", "-2147483649"})
                         .Record({"1e5", "0"})
                         .Record({"", "2147483647"})
                         .Build());
  TALPTable t;
  Point(t, "n.dbf");
  t.Open();
  EXPECT_EQ(t.FieldByName("QTY")->AsInteger(), 42);
  EXPECT_EQ(t.FieldByName("BIG")->AsInteger(), -7);
  // What the refusals prevent: cut to 16 bits 72226 would read as 6690, and cut to 32 bits
  // 4294967296 would read as 0 and -2147483649 as 2147483647. 12.5 would lose its fraction, and
  // 1e5 is worked out to 100000 before the range is checked.
  const struct {
    int record;
    const char* field;
    const char* message;
  } refused[] = {
      {2, "QTY", "Field 'QTY' of record 2 holds 72226, which is outside the range of a 16-bit "
              "integer field (-32768 to 32767)"},
      {2, "BIG", "Field 'BIG' of record 2 holds 4294967296, which is outside the range of a 32-bit "
              "integer field (-2147483648 to 2147483647)"},
      {3, "QTY", "Field 'QTY' of record 3 holds 12.5, which is not the whole number an integer "
              "field holds"},
      {3, "BIG", "Field 'BIG' of record 3 holds -2147483649, which is outside the range of a "
              "32-bit integer field (-2147483648 to 2147483647)"},
      {4, "QTY", "Field 'QTY' of record 4 holds 100000, which is outside the range of a 16-bit "
              "integer field (-32768 to 32767)"},
  };
  // The cases must stay in record order, because the loop only ever steps forward.
  for (const auto& c : refused) {
    while (t.RecNo() < c.record) t.Next();
    try {
      t.FieldByName(c.field)->AsInteger();
      // Unlike FAIL(), this does not leave the test, so the remaining cases are still tried.
      ADD_FAILURE() << c.message;
    } catch (const EDatabaseError& e) {
      // Searches for the text instead of comparing it whole, so the message may carry more around
      // it.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(t.FieldByName(c.field)->IsNull());  // the blank test reads no value
  }
  // Record 5 has the two edges: an empty number is null, and 2147483647 is the largest value a
  // 32-bit field holds.
  t.Next();
  EXPECT_TRUE(t.FieldByName("QTY")->IsNull());
  EXPECT_EQ(t.FieldByName("BIG")->AsInteger(), 2147483647);
}

TEST_F(AlpTable, LongDescriptorNameIsTakenWhole) {
  std::string name36(36, 'N');
  dir.Write("long.ejm",
            tb::TEjmBuilder().Field(name36, ftString, 3).Record(tb::Padded("abc", 3, 0)).Build());
  THandlePtr h;
  // Tries the built file on the engine first, so that a file it does not accept skips the test
  // instead of failing it.
  if (TblOpen(dir.PathOf("long.ejm"), true, false, h) != 0)
    GTEST_SKIP() << "EJM fixture not opened";
  TblClose(h);
  TALPTable t;
  Point(t, "long.ejm");
  t.Open();
  ASSERT_EQ(t.FieldCount(), 1);
  EXPECT_EQ(t.Fields(0)->FieldName(), name36);
}

TEST_F(AlpTable, PersistentFieldsBindAndKeepTheirDisplaySettings) {
  TALPTable t;
  Point(t, Dict(fx::NumberedWords(5), {32, 75, 1, true, "ROMANA", "ENGLEZA"}));
  // Created before the open, which then binds the field to the column of the same name. The
  // references stay good because the dataset uses these objects instead of making its own.
  TField& ro = t.CreatePersistentField("ROMANA", ftString, 32);
  ro.SetDisplayLabel("Romanian");
  ro.SetDisplayWidth(30);
  ro.SetReadOnly(true);
  TField& en = t.CreatePersistentField("ENGLEZA", ftString, 75);
  en.SetDisplayLabel("English");
  t.SetReadOnly(true);
  t.Open();
  EXPECT_EQ(ro.AsString(), "w00000");
  EXPECT_EQ(en.AsString(), "t0");
  EXPECT_EQ(ro.DisplayLabel(), "Romanian");
  EXPECT_EQ(ro.DisplayWidth(), 30);
  // No width was set for this field, so it follows the column's size of 75.
  EXPECT_EQ(en.DisplayWidth(), 75);
  t.Close();
  // Persistent fields outlive the close, whereas the default ones in the first test are gone after
  // it.
  EXPECT_EQ(t.FieldCount(), 2);
}

TEST_F(AlpTable, PersistentFieldTheTableLacksRaisesFieldNotFound) {
  TALPTable t;
  Point(t, Dict(fx::NumberedWords(5)));
  t.CreatePersistentField("ROMANA", ftString, 32);
  try {
    t.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Field 'ROMANA' not found"), std::string::npos)
        << e.what();
  }
  // The file itself can be opened and only the binding of the field fails, so everything done up
  // to then has to be undone.
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(t.Handle(), nullptr);
}

TEST_F(AlpTable, ExclusiveOpenKeepsEarlierDefinitions) {
  TALPTable t;
  Point(t, Dict(fx::NumberedWords(5)));
  t.SetExclusive(true);
  // First open: the shared second open is refused, no definitions exist, and
  // the persistent field finds none.
  t.CreatePersistentField("WORD", ftString, 20);
  EXPECT_THROW(t.Open(), EDatabaseError);
  EXPECT_FALSE(t.Active());
  // Once built by a shared open, the definitions survive an exclusive one.
  t.SetExclusive(false);
  t.Open();
  t.Close();
  t.SetExclusive(true);
  // Works this time because the definitions left by the shared open are still there for the
  // persistent field to bind to.
  t.Open();
  EXPECT_EQ(t.FieldDefs().Count(), 2);
  EXPECT_EQ(Word(t), "w00000");
}

TEST_F(AlpTable, GetRecordAnswersBofAndEofWithoutRaising) {
  TProbeTable t;
  Point(t, Dict(fx::NumberedWords(3)));
  t.Open();
  // The engine stands on the first record after the open's fetch: back from it is BOF.
  t.First();
  // The last argument asks for errors to be raised. Running off either end is an ordinary answer
  // and not an error, so even with true nothing is thrown.
  EXPECT_EQ(t.GetRecord(t.Spare(), gmPrior, true), grBOF);
  t.Last();
  EXPECT_EQ(t.GetRecord(t.Spare(), gmNext, true), grEOF);
}

TEST_F(AlpTable, DeletedRecordMadeCurrentByBookmarkIsAnError) {
  dir.Write(
      "del.dbf",
      tb::TDbfBuilder().Field("W", 'C', 5).Record({"a"}).Record({"b"}, true).Record({"c"}).Build());
  TProbeTable t;
  Point(t, "del.dbf");
  t.Open();
  // The record marked as deleted is not counted.
  EXPECT_EQ(t.RecordCount(), 2);
  // Position of record 2: the data start plus one record.
  THandlePtr h;
  ASSERT_EQ(TblOpen(dir.PathOf("del.dbf"), true, false, h), 0);
  // A position is a byte offset into the file: with data starting at 65 and records of 6 bytes,
  // record 2 lies at 71.
  int32_t position = h->DataStart + h->RecordSize;
  TblClose(h);
  // Moves the engine directly, behind the dataset's back, because ordinary steps pass over a
  // deleted record.
  ASSERT_EQ(TblGotoPosition(t.Handle(), position), 0);
  // With false as the last argument the same failure comes back as a result instead of an
  // exception.
  EXPECT_EQ(t.GetRecord(t.Spare(), gmCurrent, false), grError);
  try {
    t.GetRecord(t.Spare(), gmCurrent, true);
    FAIL();
  } catch (const ZARERazidovaz& e) {
    EXPECT_STREQ(e.what(), "Record deleted");
  }
}

TEST_F(AlpTable, SetRecNoWalksToTheTarget) {
  TALPTable t;
  Point(t, Dict(fx::NumberedWords(20)));
  t.Open();
  struct TCase {
    int from, to;
  } cases[] = {{10, 3}, {10, 8}, {10, 12}, {10, 10}, {5, 25}, {5, 1}};
  // The pairs go far back, a little back, forward, nowhere, past the end and to the first record.
  // A target past the end stops at the last: 5 to 25 ends on 20.
  for (const TCase& c : cases) {
    t.SetRecNo(c.from);
    ASSERT_EQ(t.RecNo(), c.from);
    t.SetRecNo(c.to);
    EXPECT_EQ(t.RecNo(), std::min(c.to, 20)) << c.from << " -> " << c.to;
    // Checks the data as well as the number: record n must hold the word at index n-1.
    EXPECT_EQ(Word(t), fx::NumberedWords(20)[static_cast<size_t>(t.RecNo() - 1)].first);
  }
}

TEST_F(AlpTable, NewRecordHasNoNumberAndTheInsertedFlag) {
  TProbeTable t;
  Point(t, Dict(fx::NumberedWords(3)));
  t.Open();
  t.Insert();
  // A record not yet stored has no place in the file, hence -1 and not a guess at its later
  // number.
  EXPECT_EQ(t.RecNo(), -1);
  EXPECT_EQ(t.GetBookmarkFlag(t.Active()), bfInserted);
  t.Cancel();
  EXPECT_EQ(Word(t), "w00000");
}

TEST_F(AlpTable, CancelledInsertLeavesTheRecordsAsStored) {
  TALPTable t;
  Point(t, Dict(fx::NumberedWords(3)));
  t.Open();
  t.Insert();
  t.Fields(1)->SetAsString("dropped");
  t.Cancel();
  EXPECT_EQ(Word(t), "w00000");
  EXPECT_EQ(t.Fields(1)->AsString(), "t0");
  // Steps away and back, so that the record is checked after moving too and not only as Cancel()
  // left it.
  t.Next();
  t.Prior();
  EXPECT_EQ(t.Fields(1)->AsString(), "t0");
}

TEST_F(AlpTable, CancelledAppendReturnsToTheLastRecord) {
  for (int words : {3, 300}) {  // one block, several blocks
    TALPTable t;
    Point(t, Dict(fx::NumberedWords(words)));
    t.Open();
    t.Append();
    t.Cancel();
    EXPECT_EQ(Word(t), fx::NumberedWords(words).back().first) << words;
    // Both rounds write the same file, so the table is closed before the next one replaces it.
    t.Close();
  }
}

TEST_F(AlpTable, AppendedRecordIsStoredAtTheEndWithItsValues) {
  const std::string path = Dict(fx::NumberedWords(3));
  {
    // The scope ends this table before another reads the file, so what is checked below comes from
    // the file and not from buffers.
    TALPTable t;
    Point(t, path);
    t.Open();
    t.Append();
    t.Fields(0)->SetAsString("zz");
    t.Fields(1)->SetAsString("added");
    t.Post();
    EXPECT_EQ(Word(t), "zz");
    t.Close();
  }
  TALPTable again;
  Point(again, path);
  again.Open();
  again.Last();
  EXPECT_EQ(Word(again), "zz");
  EXPECT_EQ(again.Fields(1)->AsString(), "added");
  again.Prior();
  // The record the dataset stood on while appending keeps its own values.
  EXPECT_EQ(Word(again), fx::NumberedWords(3).back().first);
  EXPECT_EQ(again.Fields(1)->AsString(), fx::NumberedWords(3).back().second);
}

TEST_F(AlpTable, PostingAnEditToAReadOnlyTableRaisesCannotWrite) {
  TALPTable t;
  Point(t, Dict(fx::NumberedWords(3)));
  t.SetReadOnly(true);
  t.Open();
  // Editing is allowed on a read-only table; the refusal comes only when Post() tries to write.
  t.Edit();
  t.Fields(1)->SetAsString("changed");
  try {
    t.Post();
    FAIL();
  } catch (const ZARERazidovaz& e) {
    EXPECT_STREQ(e.what(), "Cannot write file");
  }
  // The failed Post() leaves the edit open with the changed text in it, and Cancel() brings the
  // stored value back.
  t.Cancel();
  EXPECT_EQ(t.Fields(1)->AsString(), "t0");
}

TEST_F(AlpTable, EditPostWritesTheFileAndCancelLeavesIt) {
  TALPTable t;
  Point(t, Dict(fx::NumberedWords(300)));
  TDataSource source;
  TRowsLinkForWrites link;
  link.SetDataSource(&source);
  source.SetDataSet(&t);
  t.Open();
  // Five rows are buffered, so the edited record has to be written from the right row and to its
  // own place in the file.
  link.SetBufferCount(5);
  t.MoveBy(100);  // a record in another block than the window's first
  t.Edit();
  t.Fields(1)->SetAsString("posted");
  t.Post();
  EXPECT_EQ(t.Fields(1)->AsString(), "posted");
  t.Next();
  t.Edit();
  t.Fields(1)->SetAsString("dropped");
  t.Cancel();
  // MoveBy(100) from record 1 led to record 101 with t100, and Next() to record 102, whose stored
  // text is t101.
  EXPECT_EQ(t.Fields(1)->AsString(), "t101");
  t.Close();
  // Opened afresh, so that the checks below read the file: the posted text is there and the
  // cancelled one is not.
  t.Open();
  t.MoveBy(100);
  EXPECT_EQ(Word(t), "w00200");
  EXPECT_EQ(t.Fields(1)->AsString(), "posted");
  t.Next();
  EXPECT_EQ(t.Fields(1)->AsString(), "t101");
}

TEST_F(AlpTable, DeleteRemovesTheRecord) {
  dir.Write("d.dbf",
            tb::TDbfBuilder().Field("W", 'C', 5).Record({"a"}).Record({"b"}).Record({"c"}).Build());
  TALPTable t;
  Point(t, "d.dbf");
  t.Open();
  t.Next();
  t.Delete();
  // The record after the deleted one takes its place as the current one.
  EXPECT_EQ(Word(t), "c");
  t.Close();
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
  // From a the next step leads straight to c, so the deletion holds in the file too.
  t.Next();
  EXPECT_EQ(Word(t), "c");
}

TEST_F(AlpTable, ClearedFieldIsBlankInTheRecordAndInTheFile) {
  // dBASE fills a cleared field with spaces, its blank byte; zero bytes would
  // read as a value.
  dir.Write("d.dbf",
            tb::TDbfBuilder().Field("W", 'C', 5).Field("N", 'N', 6).Record({"a", "12"}).Build());
  TALPTable t;
  Point(t, "d.dbf");
  t.Open();
  t.Edit();
  t.Fields(0)->Clear();
  t.Fields(1)->Clear();
  EXPECT_TRUE(t.Fields(0)->IsNull());
  EXPECT_TRUE(t.Fields(1)->IsNull());
  // Up to here the blanks were seen in the record buffer; after the reopening they are read from
  // the file.
  t.Post();
  t.Close();
  t.Open();
  EXPECT_TRUE(t.Fields(0)->IsNull());
  EXPECT_TRUE(t.Fields(1)->IsNull());
}

TEST_F(AlpTable, BlankTestReadsNoValue) {
  fx::TRows rows = {{"a", ""}, {"b", "x"}};
  TALPTable t;
  Point(t, Dict(rows));
  t.Open();
  // An empty text counts as blank, and only for this record: the same field has a value in the
  // next one.
  EXPECT_TRUE(t.Fields(1)->IsNull());
  EXPECT_FALSE(t.Fields(0)->IsNull());
  t.Next();
  EXPECT_FALSE(t.Fields(1)->IsNull());
}

TEST_F(AlpTable, FilterSettingsChangeNothing) {
  TALPTable t;
  Point(t, Dict(fx::NumberedWords(10)));
  // If it were applied, this filter would leave one record of the ten.
  t.Filter = "WORD = 'w00004'";
  t.Filtered = true;
  t.Open();
  int n = 0;
  for (; !t.Eof(); t.Next()) ++n;
  EXPECT_EQ(n, 10);
}

TEST_F(AlpTable, RecordCountNeedsAnOpenTable) {
  TALPTable t;
  EXPECT_THROW(t.RecordCount(), EDatabaseError);  // closed
}

// A link that reads the rows of its window, as the grid does.
class TRowsLink : public TDataLink {
 public:
  // Adds up the distances the dataset reports, so several small scrolls show as one sum.
  int Scrolled = 0;
  // Makes each row of the window active in turn, since the fields read from whichever row that is.
  // The row active before is set again at the end; otherwise the dataset's fields would go on
  // reading the last row.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    int saved = ActiveRecord();
    for (int i = 0; i < RecordCount(); ++i) {
      SetActiveRecord(i);
      rows.push_back(DataSet()->Fields(0)->DisplayText());
    }
    SetActiveRecord(saved);
    return rows;
  }

 protected:
  void DataSetScrolled(int distance) override { Scrolled += distance; }
};

TEST_F(AlpTable, LinkedWindowShowsRowsAroundTheActiveRecord) {
  TALPTable t;
  Point(t, Dict(fx::NumberedWords(200)));
  TDataSource source;
  TRowsLink link;
  link.SetDataSource(&source);
  source.SetDataSet(&t);
  t.Open();
  // Set after the open, so the dataset has to fill the larger window from the records that follow.
  link.SetBufferCount(10);
  EXPECT_EQ(link.RecordCount(), 10);
  EXPECT_EQ(link.Rows().front(), "w00000");
  t.MoveBy(15);
  EXPECT_EQ(Word(t), "w00030");
  EXPECT_EQ(link.ActiveRecord(), 9);
  // The window holds 10 rows and starts with row 0 active. Of the 15 steps, 9 reach the bottom row
  // and the other 6 scroll the window, which leaves row 9 active on record 16, the word w00030.
  EXPECT_EQ(link.Scrolled, 6);
  EXPECT_EQ(link.Rows().back(), "w00030");
  t.Last();
  // The last of the 200 words is 2 x 199, and it sits in the bottom row with the window full above
  // it.
  EXPECT_EQ(link.Rows().back(), "w00398");
  EXPECT_EQ(link.ActiveRecord(), 9);
}

}  // namespace
