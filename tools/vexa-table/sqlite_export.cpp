#include "tools/vexa-table/sqlite_export.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/memo.h"
#include "tools/vexa-table/record_format.h"

namespace {

// How long a database that another connection is writing is waited for.
constexpr int kBusyWaitMs = 2000;

enum TColumnClass { ccText, ccInteger, ccReal, ccBlob };

TColumnClass ClassOf(const TTableHandle* h, const TFieldDesc& d, const TSqliteExport& e) {
  if (e.Memo && e.Memo->Contents && TblIsMemoField(h, d))
    return TblIsTextMemo(d) ? ccText : ccBlob;
  // A dBASE number column without decimals holds whole numbers, whatever its kind.
  if (TblIsNumberText(h, d) && d.Decimals == 0) return ccInteger;
  // A double holds a currency exactly only up to about 15 digits: its decimal text holds any.
  if (TblIsFoxCurrency(h, d)) return ccText;
  switch (d.Kind) {
    case ftString:
    case ftDate:
    case ftTime:
    case ftDateTime:
      return ccText;
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftBoolean:
      return ccInteger;
    case ftFloat:
    case ftCurrency:
      return ccReal;
    default:
      return ccBlob;
  }
}

const char* TypeName(TColumnClass c) {
  return c == ccText ? "TEXT" : c == ccInteger ? "INTEGER" : c == ccReal ? "REAL" : "BLOB";
}

std::string Identifier(const std::string& name) {
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Column names: the field names, made distinct (SQLite ignores ASCII case) with _2, _3...
std::vector<std::string> ColumnNames(const TTableHandle* h, const std::string& encoding) {
  std::vector<std::string> names, seen;
  for (const TFieldDesc& d : h->Fields) {
    const std::string base = FieldNameUtf8(d, encoding);
    std::string name = base.empty() ? "field" + std::to_string(d.Number) : base;
    for (int n = 2; std::find(seen.begin(), seen.end(), Lower(name)) != seen.end(); ++n)
      name = base + "_" + std::to_string(n);
    seen.push_back(Lower(name));
    names.push_back(name);
  }
  return names;
}

struct TDbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct TStmtCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using TDb = std::unique_ptr<sqlite3, TDbCloser>;
using TStmt = std::unique_ptr<sqlite3_stmt, TStmtCloser>;

std::string DbError(sqlite3* db) { return std::string("SQLite: ") + sqlite3_errmsg(db); }

std::string Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? "" : DbError(db);
}

// The value of a hex digit (0 for any other byte: the dump writes digits only).
uint8_t Nibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return 0;
}

std::vector<uint8_t> HexBytes(const std::string& hex) {
  std::vector<uint8_t> out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<uint8_t>(Nibble(hex[2 * i]) << 4 | Nibble(hex[2 * i + 1]));
  return out;
}

int BindCell(sqlite3_stmt* s, int at, TColumnClass c, const TCell& cell) {
  switch (cell.Type) {
    case TCell::ctNull:
      return sqlite3_bind_null(s, at);
    case TCell::ctBool:
      return sqlite3_bind_int(s, at, cell.Text == "true" ? 1 : 0);
    case TCell::ctNumber: {
      // A number written as a whole one that fits 64 bits is an integer; any other a
      // double; in a text column its decimal text.
      if (c == ccText) break;
      const char* first = cell.Text.data();
      const char* last = first + cell.Text.size();
      int64_t whole = 0;
      auto [end, ec] = std::from_chars(first, last, whole);
      if (c != ccReal && ec == std::errc() && end == last)
        return sqlite3_bind_int64(s, at, whole);
      return sqlite3_bind_double(s, at, std::strtod(cell.Text.c_str(), nullptr));
    }
    case TCell::ctBytes:  // a memo's bytes, bound as they are
      if (c == ccBlob)
        return sqlite3_bind_blob(s, at, cell.Text.data(), int(cell.Text.size()), SQLITE_TRANSIENT);
      break;
    case TCell::ctText:
    case TCell::ctHex:
      break;
  }
  if (c == ccBlob) {
    const std::vector<uint8_t> bytes = HexBytes(cell.Text);
    return sqlite3_bind_blob(s, at, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
  }
  return sqlite3_bind_text(s, at, cell.Text.data(), int(cell.Text.size()), SQLITE_TRANSIENT);
}

std::string CreateTable(sqlite3* db, const TTableHandle* h, const TSqliteExport& e) {
  if (h->Fields.empty()) return "a table without fields cannot become a SQLite table";
  const std::vector<std::string> names = ColumnNames(h, e.Encoding);
  std::string sql = "DROP TABLE IF EXISTS " + Identifier(e.TableName) + ";\nCREATE TABLE " +
                    Identifier(e.TableName) + " (";
  for (size_t i = 0; i < names.size(); ++i)
    sql += (i ? ", " : "") + Identifier(names[i]) + " " + TypeName(ClassOf(h, h->Fields[i], e));
  return Exec(db, sql + ")");
}

std::string InsertRecords(sqlite3* db, TTableHandle* h, const TSqliteExport& e, int64_t* records) {
  std::string sql = "INSERT INTO " + Identifier(e.TableName) + " VALUES (";
  for (size_t i = 0; i < h->Fields.size(); ++i) sql += i ? ", ?" : "?";
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &raw, nullptr) != SQLITE_OK)
    return DbError(db);
  TStmt insert(raw);
  TBlockValues values;
  values.WholeNumbers = true;  // dBASE numbers as their text says
  TCellReader reader(h, e.Encoding, e.Memo);
  TCell cell;
  TResult r;
  TblFirst(h);
  // Every field of a block's live records decoded at once; a field outside the
  // record image refuses. The rows decoded before a failure are written.
  do {
    r = TblNextBlockValues(h, &values);
    for (size_t row = 0; row < values.Count; ++row) {
      if (e.Memo) e.Memo->RecNo = values.RecNos[row];
      for (const TFieldDesc& d : h->Fields) {
        reader.Read(d, values, row, &cell);
        if (BindCell(raw, d.Number, ClassOf(h, d, e), cell) != SQLITE_OK) return DbError(db);
      }
      if (sqlite3_step(raw) != SQLITE_DONE) return DbError(db);
      sqlite3_reset(raw);
      ++*records;
    }
  } while (r == tblOk);
  return r == tblAtEnd ? "" : TblResultMessage(r);
}

// Where the export goes. A symbolic link is followed to the database it names;
// anything but a regular file or a new name in an existing folder is refused.
struct TTarget {
  std::string Path;  // the database file itself
  bool New = false;  // no file there yet: one is created, and removed on failure
};

std::string FindTarget(const std::string& out, TTarget* t) {
  struct stat st;
  if (::lstat(out.c_str(), &st) != 0) {
    if (errno != ENOENT) return "cannot reach " + out + ": " + std::strerror(errno);
    const std::string folder = std::filesystem::path(out).parent_path().string();
    struct stat dir;
    if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
      return "cannot create a file beside " + out + ": no such folder";
    *t = {out, true};
    return "";
  }
  if (S_ISLNK(st.st_mode)) {
    char* resolved = ::realpath(out.c_str(), nullptr);
    if (!resolved)
      return out + " is a symbolic link that leads to no database; nothing written";
    t->Path = resolved;
    std::free(resolved);
    if (::stat(t->Path.c_str(), &st) != 0) return "cannot reach " + t->Path;
  } else {
    t->Path = out;
  }
  if (!S_ISREG(st.st_mode))
    return t->Path + " is not a regular file (a folder, device or pipe); nothing written";
  return "";
}

// Removes a database being created, with any journal SQLite left beside it.
void RemoveCreated(const std::string& path) {
  for (const char* tail : {"", "-journal", "-wal", "-shm"}) ::unlink((path + tail).c_str());
}

// One transaction in the database itself: SQLite keeps its own journal, a
// write-ahead log left by an earlier writer, and the locks of other connections
// (a database another connection is writing is waited for a while, then refused).
std::string WriteDatabase(const TTarget& t, TTableHandle* h, const TSqliteExport& e,
                          int64_t* records) {
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | (t.New ? SQLITE_OPEN_CREATE : 0);
  const int opened = sqlite3_open_v2(t.Path.c_str(), &raw, flags, nullptr);
  TDb db(raw);
  if (opened != SQLITE_OK)
    return t.New ? "cannot create a file beside " + t.Path + ": " + DbError(raw)
                 : t.Path + ": " + DbError(raw);
  sqlite3_busy_timeout(raw, kBusyWaitMs);
  std::string error = Exec(raw, "BEGIN IMMEDIATE");
  if (!error.empty()) return t.Path + ": " + error;
  error = CreateTable(raw, h, e);
  if (error.empty()) error = InsertRecords(raw, h, e, records);
  if (error.empty()) error = Exec(raw, "COMMIT");
  if (!error.empty()) {
    (void)Exec(raw, "ROLLBACK");  // the transaction may already be gone
    return error;
  }
  if (sqlite3_close(db.release()) != SQLITE_OK) return t.Path + ": SQLite: cannot close";
  return "";
}

}  // namespace

namespace {

// A new database is written under a name beside it (".NAME.vexa-new") and
// renamed into place once complete, so that a run stopped at any moment leaves
// no database at the name given; the next run removes what it left. A file
// another program puts at the name meanwhile is never replaced.
std::string WriteNewDatabase(const TTarget& target, TTableHandle* h, const TSqliteExport& e,
                             int64_t* records) {
  const std::filesystem::path path(target.Path);
  TTarget building{(path.parent_path() / ("." + path.filename().string() + ".vexa-new")).string(),
                   true};
  RemoveCreated(building.Path);
  std::string error = WriteDatabase(building, h, e, records);
  if (error.empty() && ::renameat2(AT_FDCWD, building.Path.c_str(), AT_FDCWD, target.Path.c_str(),
                                   RENAME_NOREPLACE) != 0)
    error = errno == EEXIST
                ? target.Path + " was made by another program meanwhile; nothing written"
                : "cannot put " + target.Path + " in place: " + std::strerror(errno);
  RemoveCreated(building.Path);
  return error;
}

}  // namespace

std::string ExportToSqlite(TTableHandle* h, const TSqliteExport& e, int64_t* records) {
  *records = 0;
  TTarget target;
  if (std::string error = FindTarget(e.DbPath, &target); !error.empty()) return error;
  std::string error =
      target.New ? WriteNewDatabase(target, h, e, records) : WriteDatabase(target, h, e, records);
  if (!error.empty()) *records = 0;
  return error;
}
