// vexa-table info FILE: the header values and the column list of a table file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/block_chain.h"
#include "engine/companion_names.h"
#include "engine/memo.h"
#include "engine/tbl.h"
#include "tools/vexa-table/command.h"

namespace {

// Opens a table and prints its header values, its columns and the files that belong beside it.
// RunInfo checks the arguments, prints those three parts in order from one open handle, and only
// then checks the block chain, so a table with chain damage still shows what could be read.
// Missing companion files are marked in the output and do not change the exit code; a refused open
// or a damaged chain does.
constexpr const char* kHelp =
    "usage: vexa-table info FILE\n"
    "Prints the format name, record size, header record count, data start, block\n"
    "size, first and last block of a table file, then one line per field: number,\n"
    "name, kind, width, decimals, offset in the record image and value size.\n"
    "Then a line per file that goes with the table, named by one rule (the stem is\n"
    "the name up to its last \".\"; re.dat: re.dx, re-fold.dat, re.MB, re.fts):\n"
    "  side index: re.dx\n"
    "  folded side index: re-fold.dat, re-fold.dx\n"
    "  memo file: re.MB (Paradox memo file, block size 4096)   (memo columns only)\n"
    "  search index: re.fts\n"
    "with \" (none)\" after a name whose file is absent.\n"
    "Exit 0 on success, 2 for bad usage, 3 when the engine refuses the file.\n";

void PrintHeader(const TTableHandle& h) {
  std::printf("format: %s\n", h.FormatName);
  // The narrower header fields are widened to unsigned to match %u; the brace form would not
  // compile if a field became too wide for it.
  std::printf("record size: %u\n", unsigned{h.RecordSize});
  std::printf("record count: %d\n", h.RecordCount);
  std::printf("data start: %d\n", h.DataStart);
  std::printf("block size: %d\n", h.BlockSize);
  std::printf("first block: %d\n", h.FirstBlock);
  std::printf("last block: %d\n", h.LastBlock);
  std::printf("fields: %u\n", unsigned{h.FieldCount});
}

void PrintFields(const TTableHandle& h) {
  // Starts at 4, the length of the heading "name", and grows to the longest field name. The
  // heading and the rows pass the same width to %-*s, so the columns line up.
  int nameWidth = 4;
  for (const TFieldDesc& d : h.Fields)
    nameWidth = std::max(nameWidth, static_cast<int>(std::strlen(d.Name)));
  std::printf("%5s  %-*s  %-13s  %5s  %8s  %6s  %10s\n", "no", nameWidth, "name", "kind", "width",
              "decimals", "offset", "value size");
  for (const TFieldDesc& d : h.Fields)
    std::printf("%5u  %-*s  %-13s  %5u  %8u  %6u  %10u\n", unsigned{d.Number}, nameWidth, d.Name,
                ColumnTypeName(d.Kind), unsigned{d.Width}, unsigned{d.Decimals}, unsigned{d.Offset},
                unsigned{d.ValueSize});
}

// NAME, followed by " (none)" when no file is there.
std::string Present(const std::string& path) {
  // The error code overload keeps exists from throwing; a path that cannot be examined is shown as
  // absent.
  std::error_code ec;
  const std::string name = std::filesystem::path(path).filename().string();
  return std::filesystem::exists(path, ec) ? name : name + " (none)";
}

// "memo file: NAME (KIND, block size N)", "memo file: NAME (none)", or why it cannot be read.
void PrintMemoFile(TTableHandle* h, const std::string& path) {
  // Without memo columns no memo line is printed at all, not even one marked as absent.
  if (!TblHasMemoFields(h)) return;
  std::string detail;
  const TResult r = TblOpenMemo(h, path, false, &detail);
  // Read after TblOpenMemo, even when that failed: the name and kind printed below come from what
  // the handle then holds.
  const TMemoFile& m = h->Memo;
  // When no path was recorded, the name that was looked for is shown, so an absent memo file can
  // still be named.
  const std::string name = std::filesystem::path(m.Path.empty() ? m.LookedFor : m.Path).filename();
  // Only a missing file prints as (none). Other failures name the kind and the reason, and the
  // command carries on with the remaining lines.
  if (r == tblFileNotFound) {
    std::printf("memo file: %s (none)\n", name.c_str());
  } else if (r != tblOk) {
    std::printf("memo file: %s (%s), unreadable: %s\n", name.c_str(), MemoKindName(m.Kind),
                detail.c_str());
  } else {
    std::printf("memo file: %s (%s, block size %d)\n", name.c_str(), MemoKindName(m.Kind),
                int(m.BlockSize));
  }
}

// A line per companion of the table, named by TblCompanionNames beside the file
// the table was opened from.
void PrintCompanions(TTableHandle* h) {
  const TCompanionNames names = TblCompanionNames(h->Path);
  std::printf("side index: %s\n", Present(names.SideIndex).c_str());
  // An empty folded name means the naming rule gives this table no folded pair, so the line is
  // left out.
  if (!names.FoldedTable.empty())
    std::printf("folded side index: %s, %s\n", Present(names.FoldedTable).c_str(),
                Present(names.FoldedIndex).c_str());
  PrintMemoFile(h, h->Path);
  std::printf("search index: %s\n", Present(names.SearchIndex).c_str());
}

int RunInfo(const std::vector<std::string>& args) {
  std::string path;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return kExitOk;
    }
    // A lone dash is not an option here and is taken as the file name.
    if (a.size() > 1 && a[0] == '-') return UsageError("info", "unknown option " + a);
    if (!path.empty()) return UsageError("info", "one FILE only");
    path = a;
  }
  if (path.empty()) return UsageError("info", "FILE missing");

  THandlePtr h;
  std::string detail;
  // A result of zero means the table opened; any other value is reported along with the detail
  // text.
  if (TResult code = TblOpen(path, true, false, h, &detail)) {
    return ReportError("info", RefusalText(code, detail), kExitRefused);
  }
  PrintHeader(*h);
  PrintFields(*h);
  PrintCompanions(h.get());
  TChainReport chain;
  // The outcome is kept rather than acted on at once, so the table is closed and the printed part
  // finished first.
  const TResult damage = TblCheckBlockChain(h.get(), &chain);
  TblClose(h);
  const int rc = FinishOutput("info");
  // Chain damage outranks the result of the output: when both went wrong, the exit code is the one
  // for a refusal.
  if (damage != tblOk) return ReportError("info", RefusalText(damage, chain.Message), kExitRefused);
  return rc;
}

TCommandRegistrar reg("info", "header values and columns of a table file", &RunInfo);

}  // namespace
