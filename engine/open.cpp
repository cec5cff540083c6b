// TblOpen and TblClose: the life of a table handle.
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/clarion.h"
#include "engine/dbase.h"
#include "engine/ejm.h"
#include "engine/format.h"
#include "engine/paradox.h"
#include "engine/tbl.h"

namespace {

// The longest header the open reads.
constexpr int64_t kMaxHeadSize = 64 * 1024;

// Bytes of the file the family parser may look at.
int64_t HeaderLength(const TTableHandle& h) {
  TBytes head(h.Head);
  if (IsDBaseFamily(h.Format)) return TblDBaseHeaderLength(head);
  if (IsParadoxFamily(h.Format)) return TblParadoxHeaderLength(head);
  if (IsClarionFamily(h.Format)) return TblClarionHeaderLength(head, h.FileHandle.Size());
  if (IsEjmFamily(h.Format)) return TblEjmHeaderLength(head);
  return 0;
}

// A header that does not fit the first kHeadSize bytes is read whole, up to
// kMaxHeadSize; bytes past the end of the file stay 0. Headers that fit cost no read.
TResult ReadLongHeader(TTableHandle& h) {
  const int64_t wanted = std::min(HeaderLength(h), kMaxHeadSize);
  if (wanted <= static_cast<int64_t>(h.Head.size())) return tblOk;
  const size_t had = h.Head.size();
  h.Head.resize(static_cast<size_t>(wanted), 0);
  if (!h.FileHandle.Seek(static_cast<int64_t>(had))) return tblCannotSeek;
  if (h.FileHandle.Read(h.Head.data() + had, static_cast<int32_t>(wanted - had)) < 0)
    return tblCannotRead;
  return tblOk;
}

TResult ParseHeader(TTableHandle* h) {
  if (IsDBaseFamily(h->Format)) return TblParseDBase(h);
  if (IsParadoxFamily(h->Format)) return TblParseParadox(h);
  if (IsClarionFamily(h->Format)) return TblParseClarion(h);
  if (IsEjmFamily(h->Format)) return TblParseEjm(h);
  return tblUnsupportedFormat;
}

void SetFormat(TTableHandle& h, TFormatKind format) {
  h.Format = format;
  std::memset(h.FormatName, 0, sizeof h.FormatName);
  std::strncpy(h.FormatName, FormatSignatures[format].Name, sizeof h.FormatName - 1);
}

}  // namespace

namespace {

TResult OpenHandle(const std::string& path, bool readOnly, bool exclusive, THandlePtr& h);

}  // namespace

TResult TblOpen(const std::string& path, bool readOnly, bool exclusive, THandlePtr& handle,
                std::string* detail) {
  if (detail) detail->clear();
  if (handle) return tblInvalidHandle;
  THandlePtr h;
  const TResult r = OpenHandle(path, readOnly, exclusive, h);
  if (r == tblOk) {
    handle = std::move(h);
  } else if (detail && h) {
    *detail = h->Refusal;
  }
  return r;
}

namespace {

// Opens path into h; on a refusal h, when set, holds in Refusal why.
// The file at path, its links resolved; path itself when it cannot be resolved
// (the open then reports why).
std::string ResolvedPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

// Opens the file that path resolves to. When that file goes between resolving and
// opening (an old set removed as a new one is put in place), path is resolved again.
// On a refusal why receives the cause in words.
bool OpenResolved(const std::string& path, bool readOnly, bool exclusive, TOsFile* file,
                  std::string* resolved, std::string* why) {
  constexpr int kTries = 3;
  for (int i = 0; i < kTries; ++i) {
    std::string now = ResolvedPath(path);
    if (file->Open(now, readOnly, exclusive, why)) {
      *resolved = std::move(now);
      return true;
    }
    if (now == *resolved) return false;  // the same file refused twice
    *resolved = std::move(now);
  }
  return false;
}

TResult OpenHandle(const std::string& path, bool readOnly, bool exclusive, THandlePtr& out) {
  // On every early return below TblOpen frees the handle, and with it the file.
  out = std::make_unique<TTableHandle>();
  TTableHandle* h = out.get();
  std::string resolved;
  if (!OpenResolved(path, readOnly, exclusive, &h->FileHandle, &resolved, &h->Refusal))
    return tblCannotOpen;
  h->Path = std::move(resolved);
  h->Exclusive = exclusive;
  h->ReadOnly = readOnly;
  if (!h->FileHandle.Seek(0)) return tblCannotSeek;
  h->Head.assign(kHeadSize, 0);
  if (h->FileHandle.Read(h->Head.data(), kHeadSize) < 0) return tblCannotRead;

  const TFormatKind format = TblDetectFormat(h->Head);
  if (format == fmtUnknown) {
    h->Refusal = h->FileHandle.Size() == 0 ? "the file is empty"
                                           : "its first bytes match no known table format";
    return tblUnsupportedFormat;
  }
  SetFormat(*h, format);
  h->Index.Reset();

  if (TResult r = ReadLongHeader(*h)) return r;
  if (TResult r = ParseHeader(h)) {
    if (h->Refusal.empty() && r == tblInvalidFile)
      h->Refusal = std::string(h->FormatName) + ": the header values do not fit together";
    return r;
  }

  h->Buffer = std::make_unique<IBuffer>(h);
  h->RecPos = h->DataStart;
  h->BufferPos = h->DataStart;
  TblComputeBlockLayout(h);
  return tblOk;
}

}  // namespace

TResult TblClose(THandlePtr& handle) {
  if (!handle) return tblInvalidHandle;
  handle->Buffer.reset();
  handle.reset();  // frees Fields and Head, closes the table file and the side index file
  return tblOk;
}
