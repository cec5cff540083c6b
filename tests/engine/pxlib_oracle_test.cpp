// The engine's reading of real Paradox files against pxlib, an independent
// Paradox reader: the same records in the same order with the same values.
#ifdef VEXA_HAVE_PXLIB

#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/memo.h"
#include "engine/tbl.h"
#include "interop.h"
#include "pxlib_blob.h"

namespace {

// Every value as comparable text; "null" for a blank value.
using TRow = std::vector<std::string>;

// The tables compared value by value. Their memo columns come out as "-" on both sides, which is
// why db_CUSTOMER.DB and db_HERCULES.DB turn up again in the memo test below.
const char* const kFiles[] = {
    "areas_ZIPCODES.DB",   "db_AREACODE.DB",    "db_CUSTOMER.DB",         "db_GENERAL.DB",
    "db_HERCULES.DB",      "db_ORDERS.DB",      "db_ROMAN8.db",           "fields_bcd.db",
    "fields_bytes.db",     "fields_date35.db",  "fields_date4.db",        "fields_date5.db",
    "fields_date7.db",     "fields_logical.db", "fields_long.db",         "fields_time.db",
    "fields_timestamp.db", "joins_fk1.db",      "joins_paradox-ascii.db",
    // 16 KB blocks; version 3.0.
    "geog_County.DB",      "mtdemo_FILMS.DB",
};

std::string Path(const char* name) { return InteropPath(std::string("paradox/") + name); }

// Two lower-case digits for each byte with leading zeros kept, so 0A FF gives "0aff"; buf has room
// for the two digits and the terminating zero.
std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char buf[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", p[i]);
    s += buf;
  }
  return s;
}

// Seventeen significant digits are enough to tell any two finite doubles apart, so equal text
// means the same value and no tolerance is involved: 0.1 prints as 0.10000000000000001.
std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// ---- pxlib side ---------------------------------------------------------------------

struct TPxDoc {
  pxdoc_t* doc = PX_new();
  // Runs on every return from the readers, including the early one after a failed open.
  ~TPxDoc() {
    PX_close(doc);
    PX_delete(doc);
  }
};

// Must give the same text as EngineValue for the same column, so a change to the form of a value
// here needs the matching change there. data points at the field inside the raw record.
std::string PxValue(pxdoc_t* px, const pxfield_t& f, char* data) {
  switch (f.px_ftype) {
    case pxfAlpha: {
      char* s = nullptr;
      if (PX_get_data_alpha(px, data, f.px_flen, &s) <= 0 || !s) return "null";
      std::string v(s);
      // pxlib allocated the string, so it goes back through the document's own free function once
      // it has been copied.
      px->free(px, s);
      return v;
    }
    case pxfShort: {
      short v;
      return PX_get_data_short(px, data, f.px_flen, &v) > 0 ? std::to_string(v) : "null";
    }
    case pxfDate:
    case pxfLong:
    case pxfAutoInc:
    case pxfTime: {
      // pxlib tests a long for zero by reading 8 bytes on 64-bit hosts, so a blank
      // long (00 00 00 00) followed by non-zero bytes comes back as the value
      // -2^31 instead of null; that value is the blank form.
      long v;
      // Paradox stores a long with its top bit inverted, so the bytes 00 00 00 00 decode to
      // 0x80000000, which is INT32_MIN.
      if (PX_get_data_long(px, data, f.px_flen, &v) <= 0 || v == INT32_MIN) return "null";
      return std::to_string(v);
    }
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp: {
      double v;
      return PX_get_data_double(px, data, f.px_flen, &v) > 0 ? Num(v) : "null";
    }
    case pxfLogical: {
      char v;
      return PX_get_data_byte(px, data, f.px_flen, &v) > 0 ? (v ? "true" : "false") : "null";
    }
    // Given raw at full width and never as "null", as EngineValue does for ftBytes.
    case pxfBytes:
      return Hex(reinterpret_cast<const uint8_t*>(data), f.px_flen);
    default:  // BCD, memo and binary columns: not compared
      return "-";
  }
}

std::vector<TRow> ReadWithPxlib(const std::string& path) {
  TPxDoc px;
  std::vector<TRow> rows;
  if (PX_open_file(px.doc, path.c_str()) < 0) return rows;
  const int fields = PX_get_num_fields(px.doc);
  pxfield_t* desc = PX_get_fields(px.doc);
  int recordSize = 0;
  for (int i = 0; i < fields; ++i) recordSize += desc[i].px_flen;
  // The 8 spare bytes keep pxlib's 8-byte test of a long inside the buffer: on a 4-byte last
  // column it reads 4 bytes past the record.
  std::vector<char> record(recordSize + 8);
  for (int r = 0; r < PX_get_num_records(px.doc); ++r) {
    // Stopping early leaves fewer rows, which the caller's size comparison reports.
    if (!PX_get_record(px.doc, r, record.data())) break;
    TRow row;
    char* p = record.data();
    for (int i = 0; i < fields; ++i) {
      row.push_back(PxValue(px.doc, desc[i], p));
      // Fields lie packed in column order, so widths of 10, 4 and 8 start at 0, 10 and 14. Every
      // column has to advance p, even one that is not compared.
      p += desc[i].px_flen;
    }
    rows.push_back(row);
  }
  return rows;
}

// ---- engine side --------------------------------------------------------------------

template <typename T>
T Load(const std::vector<uint8_t>& v) {
  T x;
  // Copied because the byte buffer promises no alignment for T. v must hold at least sizeof(T)
  // bytes.
  std::memcpy(&x, v.data(), sizeof x);
  return x;
}

std::string EngineValue(TTableHandle* h, const TFieldDesc& d, const std::vector<uint8_t>& image) {
  // The 8 extra zero bytes let Load read a double whatever ValueSize is, and end a string that
  // fills its whole width.
  std::vector<uint8_t> value(size_t{d.ValueSize} + 8, 0);
  uint8_t blank = 0;
  EXPECT_EQ(TblGetField(h, d.Number, image.data(), value.data(), &blank), tblOk);
  // These kinds are settled before the blank test because PxValue does not look for blanks in them
  // either: a blank BCD value has to give "-", not "null".
  switch (d.Kind) {
    case ftBytes:
      return Hex(image.data() + d.Offset, d.FileWidth);
    case ftBCD:
    case ftMemo:
    case ftBlob:
    case ftFmtMemo:
    case ftGraphic:
    case ftParadoxOle:
    case ftUnknown:
      return "-";
    default:
      break;
  }
  if (blank) return "null";
  switch (d.Kind) {
    case ftString:
      return std::string(reinterpret_cast<const char*>(value.data()));
    case ftSmallint:
      return std::to_string(Load<int16_t>(value));
    case ftInteger:
    case ftAutoInc:
    case ftTime:
      return std::to_string(Load<int32_t>(value));
    case ftDate:
      return std::to_string(Load<int32_t>(value));
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      return Num(Load<double>(value));
    case ftBoolean:
      // A logical value can be two bytes wide or one, and any non-zero value counts as true.
      return (d.ValueSize >= 2 ? Load<int16_t>(value) : value[0]) ? "true" : "false";
    default:
      return "?";
  }
}

std::vector<TRow> ReadWithEngine(const std::string& path) {
  std::vector<TRow> rows;
  THandlePtr h;
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns rows; the null test below does the early exit.
  EXPECT_EQ(TblOpen(path, true, false, h), tblOk) << path;
  if (!h) return rows;
  std::vector<uint8_t> image(h->DataSize);
  TblFirst(h.get());
  // The first TblNext after TblFirst delivers the first record. Any result but tblOk ends the
  // loop, so an error midway shows as a missing row.
  while (TblNext(h.get(), image.data(), nullptr) == tblOk) {
    TRow row;
    for (const TFieldDesc& d : h->Fields) row.push_back(EngineValue(h.get(), d, image));
    rows.push_back(row);
  }
  TblClose(h);
  return rows;
}

TEST(PxlibOracle, InteropFilesReadTheSame) {
  SKIP_WITHOUT_INTEROP("paradox");
  for (const char* name : kFiles) {
    const std::string path = Path(name);
    if (!std::filesystem::exists(path)) continue;
    const auto expected = ReadWithPxlib(path);
    const auto actual = ReadWithEngine(path);
    // A differing count does not stop the test: the common rows are still compared, so the first
    // record that differs is named too.
    EXPECT_EQ(actual.size(), expected.size()) << name;
    for (size_t r = 0; r < std::min(actual.size(), expected.size()); ++r) {
      ASSERT_EQ(actual[r], expected[r]) << name << " record " << r + 1;
    }
  }
}

// ---- Memo files ------------------------------------------------------------------------
//
// pxlib reads the memos through a blob file set up by tests/pxlib_blob.h.

// Every memo of the table as pxlib reads it: hex of the bytes, "null" when blank.
std::vector<TRow> MemosWithPxlib(const std::string& path, const std::string& mbPath) {
  // Declared before mb, so it is destroyed after it and the document outlives the blob file
  // attached to it.
  TPxDoc px;
  std::vector<TRow> rows;
  if (PX_open_file(px.doc, path.c_str()) < 0) return rows;
  pxblob::TPxBlobFile mb(px.doc, mbPath);
  EXPECT_TRUE(mb.Open()) << mbPath;
  const int fields = PX_get_num_fields(px.doc);
  pxfield_t* desc = PX_get_fields(px.doc);
  int recordSize = 0;
  for (int i = 0; i < fields; ++i) recordSize += desc[i].px_flen;
  std::vector<char> record(recordSize + 8);
  for (int r = 0; r < PX_get_num_records(px.doc); ++r) {
    if (!PX_get_record(px.doc, r, record.data())) break;
    TRow row;
    char* p = record.data();
    for (int i = 0; i < fields; ++i) {
      // Only memo columns add to the row, while p moves past all of them.
      if (pxblob::IsBlobType(desc[i].px_ftype)) {
        std::string bytes;
        const int got = pxblob::ReadMemo(px.doc, desc[i], p, &bytes);
        // "error" is not valid hex, so a failed read cannot match a memo the engine did read.
        row.push_back(got > 0   ? Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())
                      : got == 0 ? "null"
                                 : "error");
      }
      p += desc[i].px_flen;
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<TRow> MemosWithEngine(const std::string& path) {
  std::vector<TRow> rows;
  THandlePtr h;
  EXPECT_EQ(TblOpen(path, true, false, h), tblOk) << path;
  if (!h) return rows;
  std::string detail;
  // The engine gets only the table's path and finds the memo file itself, whereas pxlib is told
  // which file to use.
  EXPECT_EQ(TblOpenMemo(h.get(), path, false, &detail), tblOk) << detail;
  std::vector<uint8_t> image(h->DataSize), content;
  TblFirst(h.get());
  while (TblNext(h.get(), image.data(), nullptr) == tblOk) {
    TRow row;
    for (const TFieldDesc& d : h->Fields) {
      // Has to pick the same columns as pxblob::IsBlobType, or the rows differ in length.
      if (!TblIsMemoField(h.get(), d)) continue;
      uint8_t blank = 0;
      const TResult r = TblGetMemo(h.get(), d.Number, image.data(), &content, &blank, &detail);
      EXPECT_EQ(r, tblOk) << path << ": " << detail;
      // The blank flag decides, not the length: an empty memo that is not flagged blank would give
      // "" and differ from "null".
      row.push_back(blank ? "null" : Hex(content.data(), content.size()));
    }
    rows.push_back(row);
  }
  TblClose(h);
  return rows;
}

TEST(PxlibOracle, InteropMemosReadTheSame) {
  SKIP_WITHOUT_INTEROP("paradox/db_CUSTOMER.MB");
  const std::pair<const char*, const char*> kMemoFiles[] = {
      {"db_CUSTOMER.DB", "db_CUSTOMER.MB"}, {"db_HERCULES.DB", "db_HERCULES.MB"},
      {"fields_memo.db", "fields_memo.mb"}, {"fields_fmemo.db", "fields_fmemo.mb"},
      {"fields_graphic.db", "fields_graphic.mb"}, {"fields_ole.db", "fields_ole.mb"},
  };
  for (const auto& [table, memo] : kMemoFiles) {
    const auto expected = MemosWithPxlib(Path(table), Path(memo));
    const auto actual = MemosWithEngine(Path(table));
    // Two empty lists would compare equal, so a table that pxlib cannot open or finds empty has to
    // fail here.
    ASSERT_FALSE(expected.empty()) << table;
    EXPECT_EQ(actual.size(), expected.size()) << table;
    for (size_t r = 0; r < std::min(actual.size(), expected.size()); ++r)
      ASSERT_EQ(actual[r], expected[r]) << table << " record " << r + 1;
  }
}

}  // namespace

#endif  // VEXA_HAVE_PXLIB
