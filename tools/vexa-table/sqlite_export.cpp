#include "tools/vexa-table/sqlite_export.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tools/vexa-table/record_format.h"

namespace {

enum TColumnClass { ccText, ccInteger, ccReal, ccBlob };

TColumnClass ClassOf(uint8_t kind) {
  switch (kind) {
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

// Copies the database at from (when there is one) into db.
std::string CopyExisting(sqlite3* db, const std::string& from) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) return "";
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(from.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  TDb source(raw);
  if (opened != SQLITE_OK) return from + ": " + DbError(raw);
  sqlite3_backup* backup = sqlite3_backup_init(db, "main", raw, "main");
  if (!backup) return from + ": " + DbError(db);
  const int stepped = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE) return from + ": " + DbError(db);
  return "";
}

std::vector<uint8_t> HexBytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

int BindCell(sqlite3_stmt* s, int at, TColumnClass c, const TCell& cell) {
  switch (cell.Type) {
    case TCell::ctNull:
      return sqlite3_bind_null(s, at);
    case TCell::ctBool:
      return sqlite3_bind_int(s, at, cell.Text == "true" ? 1 : 0);
    case TCell::ctNumber:
      if (c == ccInteger)
        return sqlite3_bind_int64(s, at, std::strtoll(cell.Text.c_str(), nullptr, 10));
      return sqlite3_bind_double(s, at, std::strtod(cell.Text.c_str(), nullptr));
    case TCell::ctText:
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
    sql += (i ? ", " : "") + Identifier(names[i]) + " " + TypeName(ClassOf(h->Fields[i].Kind));
  return Exec(db, sql + ")");
}

std::string InsertRecords(sqlite3* db, TTableHandle* h, const TSqliteExport& e, int64_t* records) {
  std::string sql = "INSERT INTO " + Identifier(e.TableName) + " VALUES (";
  for (size_t i = 0; i < h->Fields.size(); ++i) sql += i ? ", ?" : "?";
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &raw, nullptr) != SQLITE_OK)
    return DbError(db);
  TStmt insert(raw);
  std::vector<uint8_t> image(size_t{h->DataSize} + 1, 0);
  TCellReader reader(h, e.Encoding);
  TCell cell;
  TResult r;
  TblFirst(h);
  while ((r = TblNext(h, image.data(), nullptr)) == tblOk) {
    for (const TFieldDesc& d : h->Fields) {
      if (!reader.Read(d, image.data(), &cell))
        return TblResultMessage(tblInvalidFieldDesc);
      if (BindCell(raw, d.Number, ClassOf(d.Kind), cell) != SQLITE_OK) return DbError(db);
    }
    if (sqlite3_step(raw) != SQLITE_DONE) return DbError(db);
    sqlite3_reset(raw);
    ++*records;
  }
  return r == tblAtEnd ? "" : TblResultMessage(r);
}

std::string WriteDatabase(const std::string& path, TTableHandle* h, const TSqliteExport& e,
                          int64_t* records) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  TDb db(raw);
  if (opened != SQLITE_OK) return DbError(raw);
  std::string error = CopyExisting(raw, e.DbPath);
  if (error.empty()) error = Exec(raw, "PRAGMA journal_mode=MEMORY; BEGIN");
  if (error.empty()) error = CreateTable(raw, h, e);
  if (error.empty()) error = InsertRecords(raw, h, e, records);
  if (error.empty()) error = Exec(raw, "COMMIT");
  if (error.empty() && sqlite3_close(db.release()) != SQLITE_OK) error = "SQLite: cannot close";
  return error;
}

// Mode of the new file: that of the database it replaces, else 0666 less the umask.
mode_t NewFileMode(const std::string& dbPath) {
  struct stat st;
  if (::stat(dbPath.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string ExportToSqlite(TTableHandle* h, const TSqliteExport& e, int64_t* records) {
  *records = 0;
  std::string temp = e.DbPath + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return "cannot create a file beside " + e.DbPath;
  const bool moded = ::fchmod(fd, NewFileMode(e.DbPath)) == 0;
  ::close(fd);
  std::string error = moded ? WriteDatabase(temp, h, e, records) : "cannot set the file's mode";
  if (error.empty()) {
    const int check = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (check < 0 || ::fsync(check) != 0) error = "Cannot write file";
    if (check >= 0) ::close(check);
  }
  if (error.empty() && ::rename(temp.c_str(), e.DbPath.c_str()) != 0)
    error = "cannot rename the new database to " + e.DbPath;
  if (!error.empty()) ::unlink(temp.c_str());
  return error;
}
