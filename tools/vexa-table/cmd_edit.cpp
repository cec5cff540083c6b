// vexa-table set TABLE RECNO FIELD=VALUE...
// vexa-table delete TABLE RECNO
// Change or delete one record, found by the number `dump --format json` shows
// as its "recno". Every value is checked before the record is written; the
// record goes to disk whole or not at all (TblChangeWhole).
#include <cstdio>
#include <string>
#include <vector>

#include "base/codepage/codepage.h"
#include "engine/memo.h"
#include "tools/vexa-table/command.h"
#include "tools/vexa-table/field_input.h"
#include "tools/vexa-table/memo_access.h"
#include "tools/vexa-table/record_format.h"
#include "tools/vexa-table/table_edit.h"

namespace {

// Two commands, set and delete, share one path: parse the arguments, open the table for writing,
// make the record current, check all that could refuse the change, then run the engine call
// through Journaled. OpenRecord fills a record image that RunSet edits in memory, first with memo
// references and then with plain values, before TblWriteRecord sends it out. Memo content is
// written ahead of the record, and its journal is undone when a later step fails. Both commands
// close the table before they print a confirmation.
constexpr const char* kSetHelp =
    "usage: vexa-table set TABLE RECNO FIELD=VALUE... [--encoding NAME]\n"
    "Changes fields of record RECNO, the number `dump --format json` shows as\n"
    "\"recno\". VALUE is written as `dump` prints it (see `append --help`);\n"
    "FIELD= with nothing after the '=' blanks the field. Every value is checked\n"
    "first: one that does not fit leaves the record as it was (exit 3). A key field\n"
    "of the table's index is not changed (exit 3). A memo field takes its text\n"
    "(blob, graphic and OLE fields: hexadecimal), written to a new place of the\n"
    "memo file beside TABLE before the record refers to it; FIELD= clears it.\n"
    "  --encoding NAME code page of Paradox and EJM text (default windows-1250)\n"
    "Exit 0 when changed; 1 when there is no record RECNO; 3 for a deleted record.\n"
    "Example:\n"
    "  vexa-table set people.dbf 3 NAME=Ana BORN=1999-12-31\n";

constexpr const char* kDeleteHelp =
    "usage: vexa-table delete TABLE RECNO\n"
    "Deletes record RECNO, the number `dump --format json` shows as \"recno\".\n"
    "dBASE and Clarion records keep their place with a deletion mark; a Paradox\n"
    "record leaves its block. EJM tables have no deletion mark and are refused, and\n"
    "so are tables whose records an index depends on (exit 3).\n"
    "Exit 0 when deleted; 1 when there is no record RECNO; 3 when it is deleted already.\n"
    "Example:\n"
    "  vexa-table delete people.dbf 3\n";

struct TAssignment {
  std::string Field, Value;
};

struct TEditArgs {
  std::string Table;
  int32_t RecNo = 0;
  std::vector<TAssignment> Assignments;
  std::string Encoding;  // empty: the table's own (TableTextEncoding)
};

// Parses TABLE RECNO [FIELD=VALUE...]; returns 0, an exit code, or -1 after help.
int ParseEditArgs(const std::string& cmd, const std::vector<std::string>& args, TEditArgs& o) {
  // Plain words are gathered first and read by position afterwards, so options may stand anywhere
  // between them: word 0 is the table, word 1 the record number, the rest are assignments.
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(cmd == "set" ? kSetHelp : kDeleteHelp, stdout);
      return -1;
    }
    // With delete, --encoding does not match here and falls through to the unknown option branch.
    if (a == "--encoding" && cmd == "set") {
      if (i + 1 >= args.size()) return UsageError(cmd, a + " needs a value");
      o.Encoding = args[++i];
      if (!IsKnownCodePage(o.Encoding))
        return UsageError(cmd, "unknown encoding \"" + o.Encoding + "\"");
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      // Only two leading dashes make an option. A word such as -5 goes to the plain words, so as
      // RECNO it is judged by ParseRecordNumber.
      return UsageError(cmd, "unknown option " + a);
    } else {
      words.push_back(a);
    }
  }
  if (words.size() < 2) return UsageError(cmd, "TABLE and RECNO are needed");
  o.Table = words[0];
  if (!ParseRecordNumber(words[1], &o.RecNo))
    return UsageError(cmd, "RECNO must be a record number from 1, not \"" + words[1] + "\"");
  for (size_t i = 2; i < words.size(); ++i) {
    // The split is at the first '=', so NOTE=a=b gives field NOTE and value a=b, and NAME= gives
    // an empty value. In =x the sign is at 0, which leaves no field name, and the word is refused.
    const size_t eq = words[i].find('=');
    // For delete a third word is refused whether or not it holds a '=', so its assignment list
    // stays empty.
    if (cmd != "set") return UsageError(cmd, "unexpected argument \"" + words[i] + "\"");
    if (eq == std::string::npos || eq == 0)
      return UsageError(cmd, "\"" + words[i] + "\" is not FIELD=VALUE");
    o.Assignments.push_back({words[i].substr(0, eq), words[i].substr(eq + 1)});
  }
  if (cmd == "set" && o.Assignments.empty()) return UsageError(cmd, "no FIELD=VALUE given");
  return 0;
}

// Opens the table and makes record RecNo current; returns 0 or the exit code.
int OpenRecord(const std::string& cmd, const TEditArgs& o, THandlePtr& h,
               std::vector<uint8_t>& image) {
  if (int rc = OpenForWriting(cmd, o.Table, h)) return rc;
  const TResult r = GoToRecord(h.get(), o.RecNo, image);
  // The end of the table means there is no such record and has its own exit code; other failures
  // go through EditRefused.
  if (r == tblAtEnd) {
    return ReportError(cmd, "record " + std::to_string(o.RecNo) + " not found", kExitNotFound);
  }
  // A record already marked deleted stops set here, but delete lets it through, so its outcome
  // comes from the later checks and TblDeleteRecord.
  if (r != tblOk && !(r == tblRecordDeleted && cmd == "delete"))
    return EditRefused(cmd, TblResultMessage(r));
  return 0;
}

// Runs write as one change of the table, whole or not at all; returns the exit code.
template <typename TWrite>
int Journaled(const std::string& cmd, TTableHandle* h, TWrite write) {
  std::string detail;
  // The callable does its work inside TblChangeWhole, and the TResult it returns is what reports a
  // failed step, so a callable must return the first error and not go on.
  const TResult r = TblChangeWhole(h, write, &detail);
  if (r == tblOk) return kExitOk;
  return EditRefused(cmd, RefusalText(r, detail) + "; the table is as it was");
}

// Checks and parses every assignment; returns an empty string or what is wrong.
std::string ParseAssignments(TTableHandle* h, const TEditArgs& o, const std::string& encoding,
                             std::vector<std::pair<const TFieldDesc*, TFieldValue>>* values) {
  const TTableIndex index = TableIndex(h, o.Table);
  // Assignments are handled in command-line order and the first bad one ends the loop. Only values
  // is filled here; the record image and the files are not written, so a refusal needs no undoing.
  for (const TAssignment& a : o.Assignments) {
    const TFieldDesc* d = FindField(h, a.Field, encoding);
    if (!d) return "the table has no field \"" + a.Field + "\"";
    // A negative KeyFields makes each field count as a key. Otherwise the fields numbered up to
    // KeyFields do: with KeyFields 2, field 2 is refused and field 3 may change.
    if (index.Present && (index.KeyFields < 0 || d->Number <= index.KeyFields))
      return FieldNameUtf8(*d, encoding) + " is a key of " + index.What +
             "; changing it would put the index out of step";
    TFieldValue value;
    const std::string error = TblIsMemoField(h, *d)
                                  ? ParseMemoValue(h, *d, a.Value, encoding, &value)
                                  : ParseFieldValue(h, *d, a.Value, encoding, &value);
    if (!error.empty()) return FieldNameUtf8(*d, encoding) + ": " + error;
    // A field named twice gets two entries. They are applied in this order, so the later value is
    // set last.
    values->emplace_back(d, std::move(value));
  }
  return "";
}

// Whether a value to be written is memo content, which needs the memo file.
bool NeedsMemoFile(const TTableHandle* h,
                   const std::vector<std::pair<const TFieldDesc*, TFieldValue>>& values) {
  // A blank memo value does not count, so clearing a memo does not by itself require opening the
  // memo file for writing.
  for (const auto& [d, value] : values)
    if (TblIsMemoField(h, *d) && !value.IsBlank()) return true;
  return false;
}

// Writes the memo values into the memo file and their references into image;
// returns an empty string or what failed.
std::string PutMemos(TTableHandle* h,
                     const std::vector<std::pair<const TFieldDesc*, TFieldValue>>& values,
                     uint8_t* image) {
  std::string detail;
  bool wrote = false;
  for (const auto& [d, value] : values) {
    // Plain fields are left for the journaled step in RunSet; this pass touches the image only
    // through TblPutMemo.
    if (!TblIsMemoField(h, *d)) continue;
    // Any result other than zero is a failure. Memos put before it stay in the memo file until the
    // caller undoes the journal.
    if (TResult r = TblPutMemo(h, d->Number, image, value.Bytes, &detail))
      return detail.empty() ? TblResultMessage(r) : detail;
    wrote = wrote || !value.IsBlank();
  }
  // The sync is what makes the content durable before a record points at it, so its failure counts
  // as a failed write. With blank memos alone nothing was added and it is left out.
  if (wrote && !TblSyncMemoFile(h)) return TblResultMessage(tblCannotWrite);
  return "";
}

int RunSet(const std::vector<std::string>& args) {
  TEditArgs o;
  // Help gives -1, which becomes a successful exit; positive codes are passed on as they are.
  if (int rc = ParseEditArgs("set", args, o)) return rc < 0 ? kExitOk : rc;
  THandlePtr h;
  std::vector<uint8_t> image;
  if (int rc = OpenRecord("set", o, h, image)) return rc;
  const std::string encoding = TableTextEncoding(h.get(), o.Encoding);
  std::vector<std::pair<const TFieldDesc*, TFieldValue>> values;
  if (std::string error = ParseAssignments(h.get(), o, encoding, &values); !error.empty())
    return EditRefused("set", error + "; the record is as it was");
  // The memo file is opened only after all values have parsed, so a bad value is refused before
  // that file is touched.
  if (NeedsMemoFile(h.get(), values))
    if (int rc = OpenMemoForWriting("set", h.get(), o.Table)) return rc;
  // The memos go to new places of the memo file, durable before the record refers to them.
  TMemoJournal memoJournal(h.get());
  if (std::string error = PutMemos(h.get(), values, image.data()); !error.empty()) {
    // Takes back the memos written before the one that failed; the record itself has not been
    // written yet.
    memoJournal.Undo();
    return EditRefused("set", error + "; the record is as it was");
  }
  // The image already holds the memo references from PutMemos. This step adds the plain values and
  // writes the record once, so several fields change together.
  const int rc = Journaled("set", h.get(), [&]() -> TResult {
    for (const auto& [d, value] : values) {
      // SetCurrentFieldValue is for plain fields; running it on a memo field would interfere with
      // the reference already placed in the image.
      if (TblIsMemoField(h.get(), *d)) continue;
      if (TResult r = SetCurrentFieldValue(h.get(), *d, image.data(), value)) return r;
    }
    return TblWriteRecord(h.get(), image.data());
  });
  // When the record was not changed, nothing refers to the new memo content, so it is taken back.
  // The journal was made on this handle, so this has to come before TblClose.
  if (rc != kExitOk) memoJournal.Undo();
  TblClose(h);
  if (rc != kExitOk) return rc;
  std::printf("record %d changed\n", int(o.RecNo));
  return FinishConfirmation("set");
}

int RunDelete(const std::vector<std::string>& args) {
  TEditArgs o;
  if (int rc = ParseEditArgs("delete", args, o)) return rc < 0 ? kExitOk : rc;
  THandlePtr h;
  std::vector<uint8_t> image;
  if (int rc = OpenRecord("delete", o, h, image)) return rc;
  if (IsEjmFamily(h->Format))
    return EditRefused("delete", "EJM records carry no deletion mark and cannot be deleted");
  const TTableIndex index = TableIndex(h.get(), o.Table);
  // Any index refuses a delete, whereas set refuses only key fields: removing a record takes its
  // key values away too.
  if (index.Present)
    return EditRefused("delete", "the table has " + index.What +
                                     " that deleting would put out of step; nothing deleted");
  // TblDeleteRecord gets no record number. It acts on the record OpenRecord made current, so
  // nothing in between may move the handle.
  const int rc = Journaled("delete", h.get(), [&] { return TblDeleteRecord(h.get()); });
  TblClose(h);
  if (rc != kExitOk) return rc;
  std::printf("record %d deleted\n", int(o.RecNo));
  return FinishConfirmation("delete");
}

// The registrars are objects at namespace scope, constructed at program start, which ties each
// command name to its function without a central list here.
TCommandRegistrar setReg("set", "changes fields of one record", &RunSet);
TCommandRegistrar deleteReg("delete", "deletes one record", &RunDelete);

}  // namespace
