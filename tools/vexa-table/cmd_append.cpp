// vexa-table append TABLE --from FILE.csv [--encoding NAME]
// Appends one record per CSV row. Every row is turned into a record image
// before the table is touched, so a value that does not fit stops the command
// with the table as it was; a write that fails half-way is taken back.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/codepage/codepage.h"
#include "tools/vexa-table/command.h"
#include "tools/vexa-table/csv_read.h"
#include "tools/vexa-table/field_input.h"
#include "tools/vexa-table/record_format.h"
#include "tools/vexa-table/table_edit.h"

namespace {

// Appending runs in two phases: the CSV is parsed and its rows become record images in memory, and
// then the images are written under one journal. The first phase maps header names to fields and
// converts the cells, and an error there ends the command before a record is written. In the
// second phase the journal keeps the areas that will change before the first append, and a failure
// undoes the whole batch. The images have to be built against the same open handle they are
// appended to, since their layout comes from its fields.
constexpr const char* kHelp =
    "usage: vexa-table append TABLE --from FILE.csv [--encoding NAME]\n"
    "Appends one record to TABLE for every row of a CSV file (RFC 4180, UTF-8).\n"
    "The header row names the fields (any case, any order); fields it does not\n"
    "name stay blank, and so does an empty cell. Values are written as `dump`\n"
    "prints them: 42, -3.5, 2004-02-29, 10:30:00.250, 2004-02-29T10:30:00,\n"
    "true/false, text, and stored-bytes kinds as hexadecimal.\n"
    "Every row is checked before anything is written: a value that does not fit\n"
    "its field (too long, out of range, not a date, a character the table's code\n"
    "page lacks) is reported with its row (1 = the first row after the header) and\n"
    "column, and the table stays as it was (exit 3). Tables whose records an index\n"
    "depends on (keyed Paradox tables, a side index beside the table, a dBASE\n"
    "production index) are refused, so that no index disagrees with its table.\n"
    "  --from FILE     the CSV file\n"
    "  --encoding NAME code page of Paradox and EJM text (default windows-1250)\n"
    "Prints \"appended N records\". Example:\n"
    "  vexa-table append people.dbf --from new-people.csv\n";

struct TAppendArgs {
  std::string Table, From;
  std::string Encoding = kWindows1250;
};

// Answers 0 to go on, -1 after showing the help, or the exit code of a usage error. RunAppend
// turns the -1 into success.
int ParseOptions(const std::vector<std::string>& args, TAppendArgs& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return -1;
    }
    if (a == "--from" || a == "--encoding") {
      if (i + 1 >= args.size()) return UsageError("append", a + " needs a value");
      // The word after the option is taken as its value whatever it looks like, so "--from
      // --encoding" names a file called --encoding.
      const std::string& v = args[++i];
      if (a == "--from") {
        o.From = v;
      } else if (!IsKnownCodePage(v)) {
        return UsageError("append", "unknown encoding \"" + v + "\"");
      } else {
        o.Encoding = v;
      }
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("append", "unknown option " + a);
    } else if (o.Table.empty()) {
      o.Table = a;
    } else {
      return UsageError("append", "more than one TABLE");
    }
  }
  // Required arguments are checked after the loop because options and TABLE may come in any order.
  if (o.Table.empty()) return UsageError("append", "TABLE missing");
  if (o.From.empty()) return UsageError("append", "--from FILE.csv missing");
  return 0;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  // Binary mode keeps the line ends as they are in the file, leaving them to the CSV parser.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  // An empty file still counts as read: inserting no characters sets the fail bit of the string
  // stream, not of in. The missing header is dealt with later.
  return !in.bad();
}

// The field of every CSV column; answers an empty string or what is wrong.
std::string MapColumns(const TTableHandle* h, const TCsvRow& header, const std::string& encoding,
                       std::vector<const TFieldDesc*>* columns) {
  for (const std::string& name : header) {
    // Fields already taken are passed along, so a repeated header name goes to another field of
    // that name. With two NAME fields, a third NAME column finds nothing here, but the search
    // without the taken fields succeeds and selects the "more often" message.
    const TFieldDesc* d = FindField(h, name, encoding, *columns);
    if (d) {
      columns->push_back(d);
    } else if (FindField(h, name, encoding)) {
      return "column \"" + name + "\" is named more often than the table has such fields";
    } else {
      return "column \"" + name + "\": the table has no field of that name";
    }
  }
  return "";
}

// Turns every data row into a record image; answers an empty string or what does not fit.
std::string BuildImages(TTableHandle* h, const std::vector<TCsvRow>& rows,
                        const std::vector<const TFieldDesc*>& columns, const std::string& encoding,
                        std::vector<std::vector<uint8_t>>* images) {
  TFieldValue value;
  // Row 0 is the header, so r is also the row number shown to the user, where 1 is the first data
  // row.
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::string where = "row " + std::to_string(r);
    // Later steps use c for both the cell and its column, so the counts must agree. A second data
    // row of 2 cells under a header of 3 gives "row 2: 2 cells, the header names 3".
    if (rows[r].size() != columns.size())
      return where + ": " + std::to_string(rows[r].size()) + " cells, the header names " +
             std::to_string(columns.size());
    std::vector<uint8_t> image(size_t{h->DataSize} + 1, 0);
    // The image starts as a blank record, which is what fields without a CSV column keep.
    TblBlankRecord(h, image.data());
    for (size_t c = 0; c < columns.size(); ++c) {
      const TFieldDesc& d = *columns[c];
      const std::string error = ParseFieldValue(h, d, rows[r][c], encoding, &value);
      if (!error.empty()) return where + ", column " + FieldNameUtf8(d, encoding) + ": " + error;
      // A nonzero result is an error, so this test relies on tblOk being zero.
      if (TResult e = PutFieldValue(h, d, image.data(), value))
        return where + ", column " + FieldNameUtf8(d, encoding) + ": " + TblResultMessage(e);
    }
    // Images gather in memory until all rows have passed, so memory use grows with the CSV.
    images->push_back(std::move(image));
  }
  return "";
}

// Keeps what appending may overwrite: the header, the end of the file, and a
// Paradox table's last block, whose record count and next-block link change.
bool KeepAppendArea(TTableHandle* h, TWriteJournal& journal) {
  const int64_t size = h->FileHandle.Size();
  // The sum is made in 64 bits. With a block size of 2048 and records of 100 bytes, the last 2149
  // bytes of the file are kept.
  const int64_t tail = int64_t{h->BlockSize} + h->RecordSize + 1;
  bool ok = journal.Keep(0, h->DataStart) && journal.Keep(size - tail, tail);
  // The last block may lie anywhere in the file, so the tail does not cover it for certain. A
  // LastBlock of 0 means there is no such block to keep.
  if (IsParadoxFamily(h->Format) && h->LastBlock > 0)
    ok = ok && journal.Keep(TblBlockOffset(h, h->LastBlock), h->BlockSize);
  return ok;
}

int AppendAll(TTableHandle* h, const std::vector<std::vector<uint8_t>>& images) {
  // One journal spans the batch: if the fifth record fails, undoing it takes back the first four
  // as well.
  TWriteJournal journal(h);
  if (!KeepAppendArea(h, journal)) return EditRefused("append", TblResultMessage(tblCannotRead));
  for (const auto& image : images) {
    const TResult r = TblAppendRecord(h, image.data());
    if (r != tblOk) {
      const bool undone = journal.Undo();
      return EditRefused(
          "append", std::string(TblResultMessage(r)) +
                        (undone ? "; nothing was appended" : "; the table could not be put back"));
    }
  }
  // Records count as appended once the commit succeeds. A CSV with just a header passes through
  // here too and reports 0 records.
  if (!journal.Commit()) {
    journal.Undo();
    return EditRefused("append", TblResultMessage(tblCannotWrite));
  }
  std::printf("appended %zu records\n", images.size());
  return FinishOutput("append");
}

int RunAppend(const std::vector<std::string>& args) {
  TAppendArgs o;
  if (int rc = ParseOptions(args, o)) return rc < 0 ? kExitOk : rc;
  std::string text;
  // The CSV is read and parsed before the table is opened, so a faulty CSV ends the command
  // without opening the table for writing.
  if (!ReadWholeFile(o.From, &text))
    return EditRefused("append", std::string(TblResultMessage(tblCannotOpen)) + " " + o.From);
  std::vector<TCsvRow> rows;
  if (std::string error = ParseCsv(text, &rows); !error.empty())
    return EditRefused("append", o.From + ": " + error);
  if (rows.empty()) return EditRefused("append", o.From + ": no header row");

  THandlePtr h;
  if (int rc = OpenForWriting("append", o.Table, h)) return rc;
  const TTableIndex index = TableIndex(h.get(), o.Table);
  if (index.Present)
    return EditRefused("append", "the table has " + index.What +
                                     " that new records would put out of step; nothing appended");
  const std::string encoding = TableTextEncoding(h.get(), o.Encoding);
  std::vector<const TFieldDesc*> columns;
  std::vector<std::vector<uint8_t>> images;
  std::string error = MapColumns(h.get(), rows[0], encoding, &columns);
  // Conversion needs the complete column list, so it is skipped when the mapping failed and the
  // first error is the one reported.
  if (error.empty()) error = BuildImages(h.get(), rows, columns, encoding, &images);
  if (!error.empty()) return EditRefused("append", error + "; nothing appended");
  // The journal lives inside AppendAll and is gone before TblClose releases the handle it was
  // built on.
  const int rc = AppendAll(h.get(), images);
  TblClose(h);
  return rc;
}

// RunAppend is local to this file and is reached through the pointer handed over here.
TCommandRegistrar reg("append", "appends the rows of a CSV file as records", &RunAppend);

}  // namespace
