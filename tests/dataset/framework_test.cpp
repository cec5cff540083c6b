// The data-access framework over an in-memory dataset: buffer window,
// navigation, data links, editing and field binding.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/data_source.h"
#include "tests/dataset/memory_dataset.h"

namespace {

// Runs the data-access framework on rows held in memory, so each expected word, record number and
// window row follows from how the rows were made. Most tests open a TMemoryDataSet, move or edit
// it, then compare the current record with the expected row. Where controls matter, a TDataSource
// stands between the dataset and a TRecordingLink, which stores each notification as text and
// reads back the rows of its window. Tests clear the recorded events after set-up when only the
// later ones count. The link's window size has to be set after it is joined to the dataset through
// the source, as the tests here do.
std::vector<TMemoryDataSet::TRow> Rows(int n) {
  std::vector<TMemoryDataSet::TRow> rows;
  // Row i carries the word w(100 + i), so record number r, counted from 1, shows w(99 + r): record
  // 5 is w104.
  for (int i = 0; i < n; ++i) rows.push_back({"w" + std::to_string(100 + i), i});
  return rows;
}

// A link that records what it is told and can read the rows of its window.
class TRecordingLink : public TDataLink {
 public:
  std::vector<std::string> Events;
  // Reads the window by making each of its rows active in turn, because a field gives the value of
  // the active row. It sends no move to the dataset, so the cursor stays put.
  std::vector<std::string> Words() {
    std::vector<std::string> words;
    int saved = ActiveRecord();
    for (int row = 0; row < RecordCount(); ++row) {
      SetActiveRecord(row);
      words.push_back(DataSet()->FieldByName("WORD")->AsString());
    }
    // The loop ends with the window's last row active; without this the dataset's fields would go
    // on reading that row instead of the current record.
    SetActiveRecord(saved);
    return words;
  }

 protected:
  void ActiveChanged() override { Events.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { Events.push_back("changed"); }
  // The distance is how many rows the window itself moved: 0 when only the active row changed
  // inside it, negative towards the start.
  void DataSetScrolled(int distance) override {
    Events.push_back("scrolled " + std::to_string(distance));
  }
  void RecordChanged(TField* field) override {
    Events.push_back(field ? "field " + field->FieldName() : "record");
  }
  void EditingChanged() override { Events.push_back(Editing() ? "editing" : "not editing"); }
};

std::string Word(TDataSet& ds) { return ds.FieldByName("WORD")->AsString(); }

TEST(Framework, OpenFetchesFirstRecordAndNavigates) {
  TMemoryDataSet ds(Rows(5));
  ds.Open();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  ASSERT_EQ(ds.FieldCount(), 2);
  EXPECT_EQ(ds.Fields(0)->FieldNo(), 1);
  EXPECT_EQ(Word(ds), "w100");
  ds.Next();
  EXPECT_EQ(Word(ds), "w101");
  EXPECT_FALSE(ds.Bof());
  // From w101, record 2 of 5, only three records are left, so MoveBy returns the 3 steps made and
  // not the 10 asked for.
  EXPECT_EQ(ds.MoveBy(10), 3);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(Word(ds), "w104");
  EXPECT_EQ(ds.RecNo(), 5);
  ds.Prior();
  EXPECT_EQ(Word(ds), "w103");
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(Word(ds), "w104");
  ds.First();
  EXPECT_EQ(Word(ds), "w100");
  // A move that cannot leave the first record returns 0 and still reports Bof.
  EXPECT_EQ(ds.MoveBy(-1), 0);
  EXPECT_TRUE(ds.Bof());
}

TEST(Framework, EmptyDataSetIsBofAndEof) {
  TMemoryDataSet ds;
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Bof());
  EXPECT_TRUE(ds.Eof());
  // The fields exist even without a record, and read as null.
  EXPECT_TRUE(ds.FieldByName("WORD")->IsNull());
  EXPECT_EQ(ds.MoveBy(1), 0);
}

TEST(Framework, LinkWindowFollowsScrolls) {
  TMemoryDataSet ds(Rows(10));
  TDataSource source;
  TRecordingLink link;
  link.SetDataSource(&source);
  source.SetDataSet(&ds);
  ds.Open();
  link.SetBufferCount(3);
  EXPECT_EQ(ds.BufferCount(), 3);
  EXPECT_EQ(link.RecordCount(), 3);
  EXPECT_EQ(link.Words(), (std::vector<std::string>{"w100", "w101", "w102"}));
  EXPECT_EQ(link.ActiveRecord(), 0);

  link.Events.clear();
  // From row 0, two steps end on row 2, the last of the three.
  ds.MoveBy(2);  // inside the window: no buffer moves
  EXPECT_EQ(link.ActiveRecord(), 2);
  ASSERT_FALSE(link.Events.empty());
  EXPECT_EQ(link.Events.back(), "scrolled 0");

  link.Events.clear();
  ds.Next();  // past the window: one row scrolls in
  EXPECT_EQ(link.Events.back(), "scrolled 1");
  EXPECT_EQ(link.ActiveRecord(), 2);
  EXPECT_EQ(link.Words(), (std::vector<std::string>{"w101", "w102", "w103"}));
  EXPECT_EQ(Word(ds), "w103");  // reading rows restores the active record

  // From w103 on row 2, two steps reach row 0 within the window; the third scrolls one row in at
  // the top, hence a distance of -1.
  ds.MoveBy(-3);
  EXPECT_EQ(link.ActiveRecord(), 0);
  EXPECT_EQ(link.Words(), (std::vector<std::string>{"w100", "w101", "w102"}));
  EXPECT_EQ(link.Events.back(), "scrolled -1");
}

TEST(Framework, GrowingAndShrinkingTheWindowKeepsTheActiveRecord) {
  TMemoryDataSet ds(Rows(10));
  TDataSource source;
  TRecordingLink link;
  source.SetDataSet(&ds);
  link.SetDataSource(&source);
  ds.Open();
  link.SetBufferCount(4);
  ds.MoveBy(6);
  EXPECT_EQ(Word(ds), "w106");
  link.SetBufferCount(2);
  EXPECT_EQ(Word(ds), "w106");
  // Two rows leave only 0 and 1 as valid active rows; the test does not fix which of them holds
  // w106.
  EXPECT_LE(link.ActiveRecord(), 1);
  link.SetBufferCount(6);
  EXPECT_EQ(Word(ds), "w106");
  // Only w107 to w109 follow w106, so filling six rows also takes records from before it.
  EXPECT_EQ(link.RecordCount(), 6);
  std::vector<std::string> words = link.Words();
  EXPECT_EQ(words[static_cast<size_t>(link.ActiveRecord())], "w106");
}

TEST(Framework, ResyncRefetchesAroundTheCursor) {
  TMemoryDataSet ds(Rows(20));
  TDataSource source;
  TRecordingLink link;
  source.SetDataSet(&ds);
  link.SetDataSource(&source);
  ds.Open();
  link.SetBufferCount(5);
  // Position the cursor elsewhere behind the framework's back, then resync.
  TBookmark mark = {12, 0, 0, 0};
  // The mark's first value counts rows from zero, so 12 leads to w112.
  ds.GotoBookmark(mark);
  EXPECT_EQ(Word(ds), "w112");
  // A jump is reported as a full change, not as a scroll distance, since the window's rows are
  // fetched anew.
  EXPECT_EQ(link.Events.back(), "changed");
  std::vector<std::string> words = link.Words();
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[static_cast<size_t>(link.ActiveRecord())], "w112");
}

TEST(Framework, DataSourceStateFollowsAttachAndDetach) {
  TMemoryDataSet a(Rows(3)), b(Rows(2));
  a.Open();
  b.Open();
  TDataSource source;
  std::vector<TDataSetState> states;
  source.OnStateChange = [&](TDataSource& s) { states.push_back(s.State()); };
  TRecordingLink link;
  link.SetDataSource(&source);
  source.SetDataSet(&a);
  source.SetDataSet(&b);
  // Both datasets are already open, so the first attach gives dsBrowse at once. Replacing a with b
  // passes through dsInactive, so listeners never go straight from one dataset's rows to the
  // other's.
  EXPECT_EQ(states, (std::vector<TDataSetState>{dsBrowse, dsInactive, dsBrowse}));
  EXPECT_EQ(link.Events, (std::vector<std::string>{"active", "inactive", "active"}));
  b.Close();
  EXPECT_EQ(source.State(), dsInactive);
  EXPECT_FALSE(link.Active());
}

TEST(Framework, DisableControlsHoldsEventsUntilEnabled) {
  TMemoryDataSet ds(Rows(5));
  TDataSource source;
  TRecordingLink link;
  source.SetDataSet(&ds);
  link.SetDataSource(&source);
  ds.Open();
  link.Events.clear();
  ds.DisableControls();
  ds.Next();
  ds.Next();
  EXPECT_TRUE(link.Events.empty());
  ds.EnableControls();
  // The two moves arrive as one full change when controls are enabled, not as two scrolls.
  EXPECT_EQ(link.Events, (std::vector<std::string>{"changed"}));
}

TEST(Framework, GuardsEnableControlsAndEndUpdatesOnEveryWayOut) {
  TMemoryDataSet ds(Rows(5));
  TDataSource source;
  TRecordingLink link;
  source.SetDataSet(&ds);
  link.SetDataSource(&source);
  ds.Open();
  link.Events.clear();
  {
    TControlsDisabled outer(ds);
    {
      // The guards nest: the end of the inner one must not release the events, which wait for the
      // outer one to end.
      TControlsDisabled inner(ds);
      ds.Next();
    }
    EXPECT_TRUE(ds.ControlsDisabled());
    EXPECT_TRUE(link.Events.empty());
  }
  EXPECT_FALSE(ds.ControlsDisabled());
  EXPECT_EQ(link.Events, (std::vector<std::string>{"changed"}));
  try {
    TControlsDisabled disabled(ds);
    TFieldDefsUpdate update(ds.FieldDefs());
    ds.Next();
    // Unwinding destroys the guards in reverse order, first the definitions update and then the
    // disabled controls, before the handler runs.
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(ds.ControlsDisabled());
  // A definition list out of update builds again on Update.
  ds.FieldDefs().SetUpdated(false);
  EXPECT_NO_THROW(ds.FieldDefs().Update());
}

TEST(Framework, EditPostAndCancel) {
  TMemoryDataSet ds(Rows(3));
  TDataSource source;
  TRecordingLink link;
  source.SetDataSet(&ds);
  link.SetDataSource(&source);
  ds.Open();
  EXPECT_THROW(ds.FieldByName("WORD")->SetAsString("x"), EDatabaseError);  // not editing
  ds.Edit();
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_TRUE(link.Editing());
  ds.FieldByName("WORD")->SetAsString("changed");
  EXPECT_TRUE(ds.Modified());
  ds.Post();
  EXPECT_EQ(ds.State(), dsBrowse);
  // Field writes reach the stored rows through Post; the cancelled edit below leaves this row as
  // it was.
  EXPECT_EQ(ds.Rows[0].Word, "changed");
  EXPECT_EQ(Word(ds), "changed");

  ds.Edit();
  ds.FieldByName("WORD")->SetAsString("dropped");
  ds.Cancel();
  EXPECT_EQ(ds.Rows[0].Word, "changed");
  EXPECT_EQ(Word(ds), "changed");
}

TEST(Framework, InsertAppendAndDelete) {
  TMemoryDataSet ds(Rows(3));
  std::vector<std::string> calls;
  ds.BeforeInsert = [&](TDataSet&) { calls.push_back("BeforeInsert"); };
  ds.AfterPost = [&](TDataSet&) { calls.push_back("AfterPost"); };
  ds.AfterDelete = [&](TDataSet&) { calls.push_back("AfterDelete"); };
  ds.Open();
  ds.Next();
  // Insert places the new row before the current one: with w101 current at index 1, the new row
  // takes index 1.
  ds.Insert();
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName("WORD")->SetAsString("new");
  ds.Post();
  ASSERT_EQ(ds.Rows.size(), 4u);
  EXPECT_EQ(ds.Rows[1].Word, "new");
  EXPECT_EQ(Word(ds), "new");

  ds.Append();
  ds.FieldByName("WORD")->SetAsString("last");
  ds.Post();
  EXPECT_EQ(ds.Rows.back().Word, "last");

  ds.Insert();
  ds.Cancel();
  EXPECT_EQ(ds.Rows.size(), 5u);

  ds.First();
  // Deleting w100 makes the record after it current, which is the row inserted earlier.
  ds.Delete();
  EXPECT_EQ(ds.Rows.size(), 4u);
  EXPECT_EQ(Word(ds), "new");
  // Append fires BeforeInsert too. The third BeforeInsert belongs to the cancelled insert, which
  // has no AfterPost.
  EXPECT_EQ(calls, (std::vector<std::string>{"BeforeInsert", "AfterPost", "BeforeInsert",
                                             "AfterPost", "BeforeInsert", "AfterDelete"}));
}

TEST(Framework, CheckBrowseModePostsAPendingEdit) {
  TMemoryDataSet ds(Rows(3));
  ds.Open();
  ds.Edit();
  ds.FieldByName("WORD")->SetAsString("kept");
  ds.Next();  // posts first
  EXPECT_EQ(ds.Rows[0].Word, "kept");
  EXPECT_EQ(ds.State(), dsBrowse);
}

TEST(Framework, ScrollEventsFireAroundMoves) {
  TMemoryDataSet ds(Rows(3));
  int before = 0, after = 0;
  ds.BeforeScroll = [&](TDataSet&) { ++before; };
  ds.AfterScroll = [&](TDataSet&) { ++after; };
  ds.Open();
  // Only the after count is reset, so the check on the other one also shows that Open fires no
  // BeforeScroll.
  after = 0;
  ds.Next();
  ds.Last();
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 2);
}

TEST(Framework, FrameworkChecksRaiseDatabaseErrors) {
  TMemoryDataSet ds(Rows(3));
  EXPECT_THROW(ds.CheckActive(), EDatabaseError);
  EXPECT_THROW(ds.First(), EDatabaseError);
  ds.Open();
  EXPECT_THROW(ds.CheckInactive(), EDatabaseError);
  EXPECT_THROW(ds.CreatePersistentField("X", ftString, 3), EDatabaseError);
  EXPECT_THROW(ds.FieldByName("MISSING"), EDatabaseError);
}

TEST(Framework, PersistentFieldsBindByNameAndRefuseMissingOrMismatched) {
  {
    TMemoryDataSet ds(Rows(2));
    // The lower-case name still binds to the column WORD: names match whatever their case.
    TField& word = ds.CreatePersistentField("word", ftString, 20);
    word.SetDisplayLabel("Headword");
    word.SetDisplayWidth(30);
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), 1);  // only the persistent field
    EXPECT_EQ(word.FieldNo(), 1);
    EXPECT_EQ(word.AsString(), "w100");
    EXPECT_EQ(word.DisplayLabel(), "Headword");
    EXPECT_EQ(word.DisplayWidth(), 30);
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 1);  // persistent fields survive a close
  }
  struct TCase {
    const char* name;
    TFieldType type;
    const char* message;
  } cases[] = {
      {"MISSING", ftString, "Field 'MISSING' not found"},
      {"N", ftString, "Type mismatch for field 'N'"},
  };
  for (const TCase& c : cases) {
    TMemoryDataSet ds(Rows(2));
    ds.CreatePersistentField(c.name, c.type, 5);
    try {
      ds.Open();
      // Reached only if Open raised nothing; the failure is recorded and the loop goes on to the
      // next case.
      ADD_FAILURE() << c.name;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // An open that fails while binding fields must leave the dataset closed.
    EXPECT_FALSE(ds.Active());
  }
}

TEST(Framework, ReadOnlyFieldRefusesWrites) {
  TMemoryDataSet ds(Rows(2));
  ds.Open();
  ds.FieldByName("N")->SetReadOnly(true);
  // Edit mode comes first, so that the refusal is due to the read-only field and not to the browse
  // state.
  ds.Edit();
  EXPECT_THROW(ds.FieldByName("N")->SetAsInteger(5), EDatabaseError);
  ds.Cancel();
}

TEST(Framework, BaseLocateMatchesTextOfOneField) {
  TMemoryDataSet ds(Rows(10));
  ds.Open();
  EXPECT_TRUE(ds.Locate("WORD", std::string("w105"), 0));
  EXPECT_EQ(ds.RecNo(), 6);
  // All ten words match this prefix once case is ignored. Record 1 is found although record 6 was
  // current, so the search starts from the first record.
  EXPECT_TRUE(ds.Locate("WORD", std::string("W10"), loPartialKey | loCaseInsensitive));
  EXPECT_EQ(ds.RecNo(), 1);
  ds.MoveBy(3);
  EXPECT_FALSE(ds.Locate("WORD", std::string("zz"), loPartialKey));
  // The miss leaves the cursor on record 4, where MoveBy put it.
  EXPECT_EQ(ds.RecNo(), 4);
}

TEST(Framework, DestroyingAnOpenDataSetClosesItWithoutCloseEvents) {
  int closeEvents = 0;
  TDataSource source;
  TRecordingLink link;
  link.SetDataSource(&source);
  {
    // The inner scope destroys the dataset while the source and link still live, so the source
    // must drop its pointer to it.
    TMemoryDataSet ds(Rows(3));
    ds.BeforeClose = [&](TDataSet&) { ++closeEvents; };
    ds.AfterClose = [&](TDataSet&) { ++closeEvents; };
    source.SetDataSet(&ds);
    ds.Open();
    EXPECT_TRUE(link.Active());
  }
  EXPECT_EQ(closeEvents, 0);
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_EQ(source.State(), dsInactive);
  EXPECT_FALSE(link.Active());
}

TEST(Framework, VarToStrGivesTextOfEachKind) {
  EXPECT_EQ(VarToStr(TVariant{}), "");
  EXPECT_EQ(VarToStr(TVariant{std::string("abc")}), "abc");
  // A literal is a char pointer, which C++ readily converts to bool; taken that way it would print
  // as True.
  EXPECT_EQ(VarToStr(TVariant{"literal"}), "literal");  // text, not a logical
  EXPECT_EQ(VarToStr(TVariant{int64_t{-12}}), "-12");
  EXPECT_EQ(VarToStr(TVariant{2.5}), "2.5");
  EXPECT_EQ(VarToStr(TVariant{true}), "True");
}

}  // namespace
