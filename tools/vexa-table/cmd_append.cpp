// vexa-table append TABLE --from FILE.csv [--encoding NAME]
// Appends one record per CSV row. Every row is turned into a record image
// before the table is touched, so a value that does not fit stops the command
// with the table as it was. The records are written into a copy of the table
// that replaces it in one rename: a failed write or a killed run leaves the
// table exactly as it was.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/codepage/codepage.h"
#include "dictionary/source_stream.h"
#include "engine/memo.h"
#include "tools/vexa-table/command.h"
#include "tools/vexa-table/csv_read.h"
#include "tools/vexa-table/field_input.h"
#include "tools/vexa-table/memo_access.h"
#include "tools/vexa-table/record_format.h"
#include "tools/vexa-table/table_edit.h"

namespace {

constexpr const char* kHelp =
    "usage: vexa-table append TABLE --from FILE.csv [--encoding NAME]\n"
    "Appends one record to TABLE for every row of a CSV file (RFC 4180, UTF-8).\n"
    "The header row names the fields (any case, any order); fields it does not\n"
    "name stay blank, and so does an empty cell. Values are written as `dump`\n"
    "prints them: 42, -3.5, 2004-02-29, 10:30:00.250, 2004-02-29T10:30:00,\n"
    "true/false, text, and stored-bytes kinds as hexadecimal. Memo columns take\n"
    "their text (blob, graphic and OLE columns: hexadecimal), written to the memo\n"
    "file beside TABLE before the records that refer to it.\n"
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
  std::string Encoding;  // empty: the table's own (TableTextEncoding)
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

// Reads the CSV file at path, up to kMaxSourceText bytes (the rule of mkdict's
// sources), so that a device or an endless pipe cannot take the machine's
// memory. Answers an empty string or what failed.
std::string ReadCsvFile(const std::string& path, std::string* text) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return std::string(TblResultMessage(tblCannotOpen)) + " " + path;
  std::vector<char> chunk(1 << 16);
  std::string error;
  for (;;) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
    if (static_cast<int64_t>(text->size() + n) > kMaxSourceText) {
      error = path + ": longer than " + std::to_string(kMaxSourceText >> 20) +
              " MiB, more than append reads at once; nothing appended";
      break;
    }
    text->append(chunk.data(), n);
    if (n < chunk.size()) {
      if (std::ferror(in)) error = std::string(TblResultMessage(tblCannotRead)) + " " + path;
      break;
    }
  }
  std::fclose(in);
  if (!error.empty()) text->clear();
  return error;
}

// The field of every CSV column; returns an empty string or what is wrong.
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

// A new record: its image and the memo contents to be written before it.
struct TNewRecord {
  std::vector<uint8_t> Image;
  std::vector<std::pair<const TFieldDesc*, TFieldValue>> Memos;
};

// Turns every data row into a record image; returns an empty string or what does not fit.
std::string BuildImages(TTableHandle* h, const std::vector<TCsvRow>& rows,
                        const std::vector<const TFieldDesc*>& columns, const std::string& encoding,
                        std::vector<TNewRecord>* records) {
  TFieldValue value;
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::string where = "row " + std::to_string(r);
    if (rows[r].size() != columns.size())
      return where + ": " + std::to_string(rows[r].size()) + " cells, the header names " +
             std::to_string(columns.size());
    TNewRecord record;
    record.Image.assign(size_t{h->DataSize} + 1, 0);
    TblBlankRecord(h, record.Image.data());
    for (size_t c = 0; c < columns.size(); ++c) {
      const TFieldDesc& d = *columns[c];
      const bool memo = TblIsMemoField(h, d);
      const std::string error = memo ? ParseMemoValue(h, d, rows[r][c], encoding, &value)
                                     : ParseFieldValue(h, d, rows[r][c], encoding, &value);
      if (!error.empty()) return where + ", column " + FieldNameUtf8(d, encoding) + ": " + error;
      if (memo) {
        if (!value.IsBlank()) record.Memos.emplace_back(&d, value);
      } else if (TResult e = PutFieldValue(h, d, record.Image.data(), value)) {
        return where + ", column " + FieldNameUtf8(d, encoding) + ": " + TblResultMessage(e);
      }
    }
    records->push_back(std::move(record));
  }
  return "";
}

// Writes the record's memos into the memo file and their references into its image.
TResult PutMemos(TTableHandle* h, TNewRecord& record, std::string* detail) {
  for (const auto& [d, value] : record.Memos)
    if (TResult r = TblPutMemo(h, d->Number, record.Image.data(), value.Bytes, detail)) return r;
  return tblOk;
}

// Every memo goes into the memo file, and is durable, before any record refers
// to it; the records are then appended as one change of the table, whole or
// not at all (TblChangeWhole). A failure takes the memos back; a
// run stopped at any moment leaves the table as it was (memos it wrote are
// unreferenced space of the memo file).
int AppendAll(TTableHandle* h, std::vector<TNewRecord>& records) {
  TMemoJournal memoJournal(h);
  const bool memos = TblMemoFileSize(h) >= 0;
  std::string detail;
  TResult r = tblOk;
  for (auto& record : records)
    if ((r = PutMemos(h, record, &detail)) != tblOk) break;
  if (r == tblOk && memos && !TblSyncMemoFile(h)) r = tblCannotWrite;
  std::string error;
  if (r == tblOk) {
    r = TblChangeWhole(
        h,
        [&]() -> TResult {
          for (auto& record : records)
            if (TResult e = TblAppendRecord(h, record.Image.data())) return e;
          return tblOk;
        },
        &detail);
  }
  if (r != tblOk)
    error = std::string(TblResultMessage(r)) + (detail.empty() ? "" : " (" + detail + ")");
  if (!error.empty()) {
    const bool undone = memoJournal.Undo();
    return EditRefused("append", error + (undone ? "; nothing was appended"
                                                 : "; the memo file could not be put back"));
  }
  std::printf("appended %zu records\n", records.size());
  return FinishConfirmation("append");
}

bool HasMemos(const std::vector<TNewRecord>& records) {
  for (const TNewRecord& record : records)
    if (!record.Memos.empty()) return true;
  return false;
}

int RunAppend(const std::vector<std::string>& args) {
  TAppendArgs o;
  if (int rc = ParseOptions(args, o)) return rc < 0 ? kExitOk : rc;
  std::string text;
  if (std::string error = ReadCsvFile(o.From, &text); !error.empty())
    return EditRefused("append", error);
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
  std::vector<TNewRecord> records;
  std::string error = MapColumns(h.get(), rows[0], encoding, &columns);
  if (error.empty()) error = BuildImages(h.get(), rows, columns, encoding, &records);
  if (!error.empty()) return EditRefused("append", error + "; nothing appended");
  if (HasMemos(records))
    if (int rc = OpenMemoForWriting("append", h.get(), o.Table)) return rc;
  const int rc = AppendAll(h.get(), records);
  TblClose(h);
  return rc;
}

// RunAppend is local to this file and is reached through the pointer handed over here.
TCommandRegistrar reg("append", "appends the rows of a CSV file as records", &RunAppend);

}  // namespace
