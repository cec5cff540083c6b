// vexa-table dump FILE [--format csv|json] [--encoding NAME] [--no-memo]
// vexa-table dump FILE --format sqlite --out DB [--table NAME] [--no-memo]
// Prints every live record in storage order, as CSV (RFC 4180, header line of
// field names) or as one JSON document, or writes them into a SQLite database.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/codepage/codepage.h"
#include "engine/block_chain.h"
#include "engine/tbl.h"
#include "tools/vexa-table/command.h"
#include "tools/vexa-table/memo_access.h"
#include "tools/vexa-table/record_format.h"
#include "tools/vexa-table/sqlite_export.h"

namespace {

// A table is opened for reading, its field layout is checked, and its records then go either to
// stdout as text or to a SQLite exporter. For text, a head is put into a shared output buffer, the
// walk adds the records block by block, and the buffer is emptied to stdout whenever it is large.
// One TMemoReading goes through the whole run: it says whether memo contents are wanted, carries
// the current record number for warnings and decides at the end whether the exit code reports
// lacking memos. The JSON text is opened by the head, separated by the walk and closed by RunDump,
// so these three must stay in step.
constexpr const char* kHelp =
    "usage: vexa-table dump FILE [--format csv|json] [--encoding NAME] [--no-memo]\n"
    "       vexa-table dump FILE --format sqlite --out DB [--table NAME] [--no-memo]\n"
    "Prints every live record of FILE in storage order.\n"
    "  --format csv    RFC 4180 with a header line of field names (default)\n"
    "  --format json   {\"format\", \"fields\": [...], \"records\": [{\"recno\", \"values\"}...]}\n"
    "  --format sqlite writes the records as table NAME (default: FILE's name without\n"
    "                  its extension) of the SQLite database DB, replacing a table of\n"
    "                  that name; typed columns (INTEGER, REAL, TEXT, ISO dates and\n"
    "                  times as TEXT, BLOB for stored-bytes kinds), NULL for blank.\n"
    "                  DB changes only when everything is written.\n"
    "  --encoding NAME code page of Paradox and EJM text (default windows-1250)\n"
    "  --no-memo       memo, blob and graphic columns as their stored reference\n"
    "                  (hexadecimal) instead of the content of the memo file\n"
    "Memo columns give the content of the memo file beside FILE (.MB, .dbt): memo\n"
    "text as text, blob, graphic and OLE contents as hexadecimal (BLOB in SQLite).\n"
    "A memo file that is missing or damaged leaves those cells blank with a\n"
    "warning on stderr naming the file and the record, and the exit code is 4.\n"
    "Exit 0 on success, 2 for bad usage, 3 when the engine refuses the file.\n"
    "Example:\n"
    "  vexa-table dump re.dat --format sqlite --out dictionary.sqlite --table re\n";

struct TDumpOptions {
  std::string Path;
  bool Json = false;
  bool Sqlite = false;
  std::string Out, Table;
  std::string Encoding;  // empty: the table's own (TableTextEncoding)
  bool NoMemo = false;
};

// Parses the arguments; returns 0 to go on, or the exit code to end with (-1: help shown).
int ParseOptions(const std::vector<std::string>& args, TDumpOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return -1;
    }
    if (a == "--no-memo") {
      o.NoMemo = true;
      continue;
    }
    if (a == "--format" || a == "--encoding" || a == "--out" || a == "--table") {
      if (i + 1 >= args.size()) return UsageError("dump", a + " needs a value");
      const std::string& v = args[++i];
      if (a == "--encoding") {
        if (!IsKnownCodePage(v)) return UsageError("dump", "unknown encoding \"" + v + "\"");
        o.Encoding = v;
      } else if (a == "--out" || a == "--table") {
        // Refusing an empty value lets an empty Out or Table mean "not given" in the checks below
        // and in DumpToSqlite.
        if (v.empty()) return UsageError("dump", a + " needs a value");
        (a == "--out" ? o.Out : o.Table) = v;
      } else if (v == "csv" || v == "json" || v == "sqlite") {
        // Both flags are assigned each time, so the last --format wins: json followed by csv
        // leaves both false.
        o.Json = v == "json";
        o.Sqlite = v == "sqlite";
      } else {
        return UsageError("dump", "unknown format \"" + v + "\" (csv, json or sqlite)");
      }
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("dump", "unknown option " + a);
    } else if (o.Path.empty()) {
      o.Path = a;
    } else {
      return UsageError("dump", "more than one FILE");
    }
  }
  if (o.Path.empty()) return UsageError("dump", "FILE missing");
  // These combinations are judged after the loop, because --out may stand before --format on the
  // command line.
  if (o.Sqlite && o.Out.empty()) return UsageError("dump", "--format sqlite needs --out DB");
  if (!o.Sqlite && !(o.Out.empty() && o.Table.empty()))
    return UsageError("dump", "--out and --table go with --format sqlite");
  return 0;
}

// Writes what has gathered in out once it is large, or always when flush is set.
void Emit(std::string& out, bool flush) {
  // The limit is 65536 bytes: a buffer of 65535 waits for more records, one of 65536 is written.
  // Clearing it afterwards keeps the memory needed for a long table small.
  if (!flush && out.size() < (1u << 16)) return;
  std::fwrite(out.data(), 1, out.size(), stdout);
  out.clear();
}

int Refuse(TResult code, const std::string& detail = {}) {
  return ReportError("dump", RefusalText(code, detail), kExitRefused);
}

void AppendJsonHead(std::string& out, const TTableHandle* h, const std::string& encoding) {
  out.append("{\"format\": ");
  AppendJsonString(out, h->FormatName);
  out.append(", \"fields\": [");
  for (const TFieldDesc& d : h->Fields) {
    // Separators depend on the fields being numbered from 1 in list order. The CSV head and the
    // record writers rely on the same numbering.
    if (d.Number > 1) out.append(", ");
    out.append("{\"name\": ");
    AppendJsonString(out, FieldNameUtf8(d, encoding));
    out.append(", \"kind\": ");
    AppendJsonString(out, ColumnTypeName(d.Kind));
    out.append(", \"width\": " + std::to_string(d.Width));
    out.append(", \"decimals\": " + std::to_string(d.Decimals) + "}");
  }
  // The records array is left open here. DumpRecords fills it, and RunDump closes both the array
  // and the document.
  out.append("],\n\"records\": [");
}

void AppendCsvHead(std::string& out, const TTableHandle* h, const std::string& encoding) {
  for (const TFieldDesc& d : h->Fields) {
    if (d.Number > 1) out.push_back(',');
    AppendCsvText(out, FieldNameUtf8(d, encoding));
  }
  out.append("\r\n");
}

void AppendCsvRecord(std::string& out, const TTableHandle* h, const TBlockValues& values,
                     size_t row, TCellReader& reader, TCell& cell) {
  const size_t lineStart = out.size();
  for (const TFieldDesc& d : h->Fields) {
    reader.Read(d, values, row, &cell);
    if (d.Number > 1) out.push_back(',');
    if (cell.Type == TCell::ctHex)
      out.append(cell.Text);
    else if (cell.Type != TCell::ctNull)
      AppendCsvText(out, cell.Text);
  }
  // A line of one empty cell is written "" so that it does not read as no cell at all.
  if (out.size() == lineStart) out.append("\"\"");
  out.append("\r\n");
}

// Each field's `"NAME": ` as a JSON record's values begin, decoded once for the dump.
std::vector<std::string> JsonKeys(const TTableHandle* h, const std::string& encoding) {
  std::vector<std::string> keys;
  for (const TFieldDesc& d : h->Fields) {
    std::string key = d.Number > 1 ? ", " : "";
    AppendJsonString(key, FieldNameUtf8(d, encoding));
    keys.push_back(key + ": ");
  }
  return keys;
}

// {"recno": N, "values": {FIELD: VALUE, ...}} of a record decoded at once; keys from JsonKeys.
void AppendJsonValues(std::string& out, const TTableHandle* h, const TBlockValues& values,
                      size_t row, const std::vector<std::string>& keys, TCellReader& reader,
                      TCell& cell) {
  out.append("{\"recno\": ");
  out.append(std::to_string(values.RecNos[row]));
  out.append(", \"values\": {");
  for (size_t i = 0; i < h->Fields.size(); ++i) {
    reader.Read(h->Fields[i], values, row, &cell);
    out.append(keys[i]);
    AppendJsonCell(out, cell);
  }
  out.append("}}");
}

// Walks the table from its first record; returns the engine's code that ended the walk.
TResult DumpRecords(TTableHandle* h, const TDumpOptions& o, const std::string& encoding,
                    std::string& out, TMemoReading* memo) {
  TBlockValues values;
  values.WholeNumbers = true;  // dBASE numbers as their text says
  TCellReader reader(h, encoding, memo);
  TCell cell;
  const std::vector<std::string> keys = o.Json ? JsonKeys(h, encoding) : std::vector<std::string>{};
  bool first = true;
  TblFirst(h);
  for (;;) {
    // Every field of a block's live records decoded at once; a field outside
    // the record image refuses. The rows decoded before a failure are written.
    const TResult r = TblNextBlockValues(h, &values);
    for (size_t row = 0; row < values.Count; ++row) {
      memo->RecNo = values.RecNos[row];
      if (o.Json) {
        out.append(first ? "\n" : ",\n");
        AppendJsonValues(out, h, values, row, keys, reader, cell);
      } else {
        AppendCsvRecord(out, h, values, row, reader, cell);
      }
      ReportMemoProblems("dump", *memo);
      first = false;
      Emit(out, false);
    }
    if (r != tblOk) return r;
  }
}

// Every field must lie inside the record image for the dump to begin.
bool FieldsFitRecord(const TTableHandle* h) {
  // A field may end exactly at the end of the image: with a DataSize of 40, offset 32 and width 8
  // pass, while width 9 refuses the table.
  for (const TFieldDesc& d : h->Fields)
    if (size_t{d.Offset} + d.FileWidth > h->DataSize) return false;
  return true;
}

int DumpToSqlite(THandlePtr& h, const TDumpOptions& o, const std::string& encoding,
                 TMemoReading* memo) {
  // The stem drops the folder and the last extension, so data/re.dat gives the table name re.
  const std::string table =
      o.Table.empty() ? std::filesystem::path(o.Path).stem().string() : o.Table;
  int64_t records = 0;
  const std::string error = ExportToSqlite(h.get(), {o.Out, table, encoding, memo}, &records);
  // The table is closed and memo warnings are given whether or not the export worked. The error is
  // reported after them.
  TblClose(h);
  ReportMemoProblems("dump", *memo);
  if (!error.empty()) {
    return ReportError("dump", error, kExitRefused);
  }
  std::printf("wrote %lld records to table %s of %s\n", static_cast<long long>(records),
              table.c_str(), o.Out.c_str());
  const int rc = FinishOutput("dump");
  // Lacking memos change the exit code only of a run that succeeded otherwise, so an output error
  // is not hidden.
  return rc == kExitOk && memo->Lacking ? kExitMemoLacking : rc;
}

int RunDump(const std::vector<std::string>& args) {
  TDumpOptions o;
  if (int rc = ParseOptions(args, o)) return rc < 0 ? kExitOk : rc;

  THandlePtr h;
  std::string detail;
  if (TResult r = TblOpen(o.Path, true, false, h, &detail)) return Refuse(r, detail);
  if (!FieldsFitRecord(h.get())) {
    TblClose(h);
    return Refuse(tblInvalidFieldDesc);
  }
  TChainReport chain;
  if (TResult r = TblCheckBlockChain(h.get(), &chain)) return Refuse(r, chain.Message);
  const std::string encoding = TableTextEncoding(h.get(), o.Encoding);
  TMemoReading memo;
  memo.Contents = !o.NoMemo;
  memo.ContentsAsBytes = o.Sqlite;  // a BLOB column takes the bytes themselves
  if (memo.Contents) OpenMemoForReading("dump", h.get(), o.Path);
  if (o.Sqlite) {
    if (std::string clash = OutputOverInput(o.Out, {o.Path}); !clash.empty()) {
      TblClose(h);
      return ReportError("dump", "--out " + clash + "; nothing was written", kExitRefused);
    }
    return DumpToSqlite(h, o, encoding, &memo);
  }
  std::string out;
  if (o.Json) AppendJsonHead(out, h.get(), encoding);
  else AppendCsvHead(out, h.get(), encoding);

  const TResult end = DumpRecords(h.get(), o, encoding, out, &memo);
  if (o.Json) out.append("\n]}\n");
  Emit(out, true);
  TblClose(h);
  if (end != tblAtEnd) return Refuse(end);
  const int rc = FinishOutput("dump");
  return rc == kExitOk && memo.Lacking ? kExitMemoLacking : rc;
}

// Help and dispatch are given the name, the summary and the function here. RunDump has no other
// caller in this file.
TCommandRegistrar reg("dump", "every live record as CSV, JSON or a SQLite table", &RunDump);

}  // namespace
