// Memo files beside a table: finding and opening them, and reading and writing a
// field's memo through the layout of the table's family.
#include "engine/memo.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "base/codepage/codepage.h"
#include "engine/companion_names.h"
#include "engine/dbf_memo.h"
#include "engine/foxpro.h"
#include "engine/pdx_memo.h"

namespace {

// Folds ASCII letters only, whatever the locale. Other bytes pass unchanged, and the length stays
// the same, which FindMemoFile relies on when it compares sizes.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The memo file beside tablePath, named by TblCompanionNames: found with its
// extension in upper case, in lower case, or in any other case found in the folder.
std::string FindMemoFile(const std::string& tablePath, TMemoKind kind, std::string* lookedFor) {
  namespace fs = std::filesystem;
  // Only the extension varies in case; the stem must match exactly. For CUST.DBF the names tried
  // are CUST.DBT and CUST.dbt, then a listing of the folder finds CUST.Dbt but passes over
  // cust.dbt.
  const TCompanionNames names = TblCompanionNames(tablePath);
  const fs::path memo(kind == mkParadox  ? names.ParadoxMemo
                      : kind == mkFoxPro ? names.FoxProMemo
                                         : names.DBaseMemo);
  const fs::path folder = memo.parent_path();
  const std::string upper = memo.filename().string();
  const size_t stemSize = upper.rfind('.') + 1;  // the name always ends in ".MB", ".DBT" or ".FPT"
  const std::string lower = upper.substr(0, stemSize) + Lower(upper.substr(stemSize));
  *lookedFor = memo.string();
  // The error_code forms keep the file system calls from throwing for a missing or unreadable
  // folder; the search then just ends with no file found.
  std::error_code ec;
  for (const std::string& name : {upper, lower}) {
    const fs::path p = folder / name;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  // Listing the folder is the slower way, so it is used only after both direct names have failed.
  // A table path without a folder is searched in ".".
  const std::string wanted = Lower(upper);
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == wanted.size() && name.compare(0, stemSize, upper, 0, stemSize) == 0 &&
        Lower(name) == wanted && it->is_regular_file(ec))
      return (folder / name).string();
  }
  return "";
}

// Field numbers start at 1. Besides the kind, this checks that the whole reference lies inside the
// record, so callers can use the image at d.Offset for d.FileWidth bytes without a further test.
const TFieldDesc* MemoField(const TTableHandle* h, uint16_t fieldNo) {
  if (!h || fieldNo < 1 || fieldNo > h->Fields.size()) return nullptr;
  const TFieldDesc& d = h->Fields[fieldNo - 1];
  if (!TblIsMemoField(h, d) || size_t{d.Offset} + d.FileWidth > h->DataSize) return nullptr;
  return &d;
}

std::string FileName(const TMemoFile& m) {
  return std::filesystem::path(m.Path.empty() ? m.LookedFor : m.Path).filename().string();
}

// Hands code back unchanged so that callers can return the call itself. A memo file that was never
// tried comes first, as neither of its names is set then.
TResult Fail(TResult code, const TMemoFile& m, const std::string& why, std::string* detail) {
  if (detail) {
    if (!m.Tried)
      *detail = "the memo file has not been opened";
    else if (code == tblFileNotFound && m.Path.empty())
      *detail = "memo file " + FileName(m) + " not found beside the table";
    else
      *detail = "memo file " + FileName(m) + (why.empty() ? "" : ": " + why);
  }
  return code;
}

bool WriteAll(TMemoFile& m, int64_t offset, TBytes bytes) {
  return m.File.WriteAt(offset, bytes.data(), bytes.size());
}

// dBASE text is kept in the OEM code page, as the table's text fields.
std::vector<uint8_t> AnsiToOem(TBytes text) {
  // Goes through UTF-8 as the common form between the two code pages; TblGetMemo converts back
  // with TblOemToAnsi.
  const std::string ansi(text.begin(), text.end());
  const std::string oem = FromUtf8(ToUtf8(ansi, "windows-1251"), "CP866");
  return std::vector<uint8_t>(oem.begin(), oem.end());
}

// Appends the memo at the end of the file and does not reuse the space of the one it replaces. The
// image is changed last, so after a failure it still holds the old reference.
TResult PutParadoxMemo(TTableHandle* h, const TFieldDesc& d, uint8_t* image, TBytes content,
                       std::string* detail) {
  TMemoFile& m = h->Memo;
  const int64_t size = m.File.Size();
  std::vector<uint8_t> head(kPdxMemoModCountAt + 2, 0);
  if (size < kPdxMemoChunk ||
      m.File.ReadAt(0, head.data(), static_cast<int32_t>(head.size())) != int32_t(head.size()))
    return Fail(tblInvalidFile, m, "the header block is missing", detail);
  uint16_t mod = 0;
  (void)ReadU16LE(head, kPdxMemoModCountAt, &mod);  // inside the bytes read
  // Each stored memo carries the next modification count, which also goes into the header; after
  // 65535 it starts again at 0.
  mod = static_cast<uint16_t>(mod + 1);
  // Rounds the size up to a whole chunk: a file one byte longer than three chunks puts the memo at
  // four, and one of exactly three puts it at three.
  const int64_t offset = (size + kPdxMemoChunk - 1) / kPdxMemoChunk * kPdxMemoChunk;
  std::vector<uint8_t> stored(d.FileWidth), block;
  std::string why;
  // The reference holds a 32-bit offset, so the limit has to be tested before the cast would cut
  // it.
  if (offset > UINT32_MAX ||
      !PdxEncodeMemo(d.Kind, content, static_cast<uint32_t>(offset), mod, stored, &block, &why))
    return Fail(tblInvalidFile, m, why.empty() ? "the memo file is full" : why, detail);
  // An empty block means the encoder put everything into the reference, so the file and its count
  // stay as they are.
  if (!block.empty()) {
    std::vector<uint8_t> count(2);
    (void)WriteU16LE(count, 0, mod);  // two bytes
    if (!WriteAll(m, offset, block) || !WriteAll(m, kPdxMemoModCountAt, count))
      return Fail(tblCannotWrite, m, "cannot write the memo", detail);
  }
  std::copy(stored.begin(), stored.end(), image + d.Offset);
  return tblOk;
}

// The memo type a FoxPro memo of field d states in its header.
uint32_t FptMemoType(const TFieldDesc& d) {
  // OLE and blob columns share the object type.
  return d.Kind == ftMemo ? kFptText : d.Kind == ftGraphic ? kFptPicture : kFptObject;
}

// Takes the next free block from the file's header, writes the memo there and moves the header's
// pointer past it. As with Paradox, the record image gets its reference only once both writes have
// succeeded.
TResult PutDBaseMemo(TTableHandle* h, const TFieldDesc& d, uint8_t* image, TBytes content,
                     std::string* detail) {
  TMemoFile& m = h->Memo;
  uint32_t block = 0;
  std::string why;
  if (TResult r = DbfNextFreeBlock(m, &block, &why)) return Fail(r, m, why, detail);
  const bool fox = m.Kind == mkFoxPro;
  // FoxPro text is stored in the table's own code page, as given.
  const std::vector<uint8_t> text =
      fox ? std::vector<uint8_t>(content.begin(), content.end()) : AnsiToOem(content);
  std::vector<uint8_t> stored(d.FileWidth), bytes;
  if (!DbfEncodeMemo(m, text, block, stored, &bytes, &why, FptMemoType(d)))
    return Fail(tblInvalidFile, m, why, detail);
  if (!bytes.empty()) {
    // A memo of 1024 bytes at block 5 with 512-byte blocks makes 7 the next free block. The
    // division drops any remainder, so the encoder must deliver whole blocks.
    const uint32_t next = block + static_cast<uint32_t>(bytes.size() / size_t(m.BlockSize));
    std::vector<uint8_t> free(4);
    (void)(fox ? WriteU32BE(free, 0, next) : WriteU32LE(free, 0, next));  // four bytes
    // The memo goes first: if the second write fails, the header still calls these blocks free and
    // the next memo simply overwrites them. The offset is worked out in 64 bits, as a block number
    // times the block size can pass 32.
    if (!WriteAll(m, int64_t{block} * m.BlockSize, bytes) || !WriteAll(m, kDbtNextFreeAt, free))
      return Fail(tblCannotWrite, m, "cannot write the memo", detail);
  }
  std::copy(stored.begin(), stored.end(), image + d.Offset);
  return tblOk;
}

}  // namespace

const char* MemoKindName(TMemoKind kind) {
  switch (kind) {
    case mkParadox:
      return "Paradox memo file";
    case mkDBase3:
      return "dBASE III memo file";
    case mkDBase4:
      return "dBASE IV memo file";
    case mkFoxPro:
      return "FoxPro memo file";
    default:
      return "";
  }
}

// FoxPro is tested first because the dBASE branch accepts text memos only and would lose its OLE,
// picture and blob columns.
bool TblIsMemoField(const TTableHandle* h, const TFieldDesc& d) {
  if (!h) return false;
  if (IsFoxProFamily(h->Format))
    return d.Kind == ftMemo || d.Kind == ftDBaseOle || d.Kind == ftGraphic || d.Kind == ftBlob;
  if (IsDBaseFamily(h->Format)) return d.Kind == ftMemo;
  if (IsParadoxFamily(h->Format))
    return d.Kind == ftMemo || d.Kind == ftBlob || d.Kind == ftFmtMemo ||
           d.Kind == ftParadoxOle || d.Kind == ftGraphic;
  return false;
}

bool TblHasMemoFields(const TTableHandle* h) {
  return h && std::any_of(h->Fields.begin(), h->Fields.end(),
                          [h](const TFieldDesc& d) { return TblIsMemoField(h, d); });
}

bool TblIsTextMemo(const TFieldDesc& d) { return d.Kind == ftMemo; }

TMemoKind TblMemoKindOf(const TTableHandle* h) {
  if (!TblHasMemoFields(h)) return mkNone;
  if (IsParadoxFamily(h->Format)) return mkParadox;
  if (IsFoxProFamily(h->Format)) return mkFoxPro;
  // Of the formats left, dBASE III has a memo layout of its own; the rest share that of dBASE IV.
  return h->Format == fmtDBase3 ? mkDBase3 : mkDBase4;
}

// Starts from a fresh TMemoFile, so nothing of an earlier open survives. A table without memo
// fields is a success with no file open. The path kept in the handle is preferred to tablePath.
TResult TblOpenMemo(TTableHandle* h, const std::string& tablePath, bool forWriting,
                    std::string* detail) {
  if (detail) detail->clear();
  if (!h) return tblInvalidHandle;
  TMemoFile& m = h->Memo;
  m = TMemoFile{};
  m.Kind = TblMemoKindOf(h);
  // Set before the first step that can fail, so that Fail names the file instead of saying it was
  // not opened.
  m.Tried = true;
  if (m.Kind == mkNone) return tblOk;
  m.Path = FindMemoFile(h->Path.empty() ? tablePath : h->Path, m.Kind, &m.LookedFor);
  if (m.Path.empty()) return Fail(tblFileNotFound, m, "", detail);
  if (!m.File.Open(m.Path, !forWriting, forWriting || h->Exclusive))
    return Fail(tblCannotOpen, m, "cannot open it", detail);
  m.Writable = forWriting;
  std::string why;
  if (m.Kind == mkParadox) {
    m.BlockSize = kPdxMemoChunk;
  } else if (TResult r = DbfMemoBlockSize(m, &m.BlockSize, &why)) {
    // Closed again so that the IsOpen tests of the other functions turn this file away; its path
    // stays for messages.
    m.File.Close();
    return Fail(r, m, why, detail);
  }
  return tblOk;
}

TResult TblGetMemo(TTableHandle* h, uint16_t fieldNo, const uint8_t* image,
                   std::vector<uint8_t>* content, uint8_t* blank, std::string* detail) {
  if (detail) detail->clear();
  if (!h) return tblInvalidHandle;
  const TFieldDesc* d = MemoField(h, fieldNo);
  if (!d || !image || !content) return tblInvalidFieldDesc;
  const TBytes stored(image + d->Offset, d->FileWidth);
  bool isBlank = false;
  std::string why;
  // Answered before the memo file is touched, so a null memo can be read even when that file is
  // missing.
  if (IsFoxProFamily(h->Format) && FoxFlagSet(h, image, d->NullBit)) {  // null
    content->clear();
    if (blank) *blank = 1;
    return tblOk;
  }
  h->Memo.Window.Follow(h->DataBlocks.Generation());
  const TResult r = IsParadoxFamily(h->Format)
                        ? PdxReadMemo(h->Memo, d->Kind, stored, content, &isBlank, &why)
                        : DbfReadMemo(h->Memo, stored, content, &isBlank, &why);
  if (blank) *blank = isBlank ? 1 : 0;
  if (r != tblOk) {
    // A reader may have delivered part of the memo before failing; the caller gets none of it.
    content->clear();
    return Fail(r, h->Memo, why, detail);
  }
  // Converted in place, and for dBASE text only: FoxPro memos are handed out as stored, and
  // Paradox ones may be binary.
  if (IsDBaseFamily(h->Format) && !IsFoxProFamily(h->Format) && !content->empty())
    TblOemToAnsi(reinterpret_cast<char*>(content->data()), content->size());
  return tblOk;
}

// Reads by file offset, without a field or a record image, which only the Paradox layout offers
// here. The bytes are not converted.
TResult TblGetMemoBlock(TTableHandle* h, uint32_t offset, uint32_t most,
                        std::vector<uint8_t>* content, std::string* detail) {
  if (detail) detail->clear();
  if (!h) return tblInvalidHandle;
  if (!content || h->Memo.Kind != mkParadox) return tblInvalidFieldDesc;
  h->Memo.Window.Follow(h->DataBlocks.Generation());
  std::string why;
  const TResult r = PdxReadBlock(h->Memo, offset, most, content, &why);
  return r == tblOk ? r : Fail(r, h->Memo, why, detail);
}

TResult TblPutMemo(TTableHandle* h, uint16_t fieldNo, uint8_t* image, TBytes content,
                   std::string* detail) {
  if (detail) detail->clear();
  if (!h) return tblInvalidHandle;
  const TFieldDesc* d = MemoField(h, fieldNo);
  if (!d || !image) return tblInvalidFieldDesc;
  // Empty content is stored as null where the column allows it. For other content the bit must be
  // cleared, or TblGetMemo would answer blank without looking at the reference.
  if (IsFoxProFamily(h->Format)) FoxSetNull(h, *d, image, content.empty());
  // The blank follows the reference's form: spaces for the 10 characters of dBASE, zeros for a
  // 4-byte number and for Paradox. With a writable file, empty content goes through the encoders
  // below instead.
  if (content.empty() && !h->Memo.Writable) {
    // A blank reference needs no memo file.
    std::fill(image + d->Offset, image + d->Offset + d->FileWidth,
              IsDBaseFamily(h->Format) && d->FileWidth != 4 ? uint8_t{' '} : uint8_t{0});
    return tblOk;
  }
  if (!h->Memo.File.IsOpen() || !h->Memo.Writable)
    return Fail(tblFileNotFound, h->Memo, "not open for writing", detail);
  h->Memo.Window.Forget();  // the bytes read so far may change
  const TResult r = IsParadoxFamily(h->Format) ? PutParadoxMemo(h, *d, image, content, detail)
                                               : PutDBaseMemo(h, *d, image, content, detail);
  // Forgotten a second time because bytes taken in while the write was under way may be older than
  // what it stored.
  h->Memo.Window.Forget();
  return r;
}

// False also when no memo file is open, so a caller must not take that as a failed sync for a
// table without memos.
bool TblSyncMemoFile(TTableHandle* h) {
  return h && h->Memo.File.IsOpen() && ::fsync(h->Memo.File.Descriptor()) == 0;
}

// The size taken before a TblPutMemo can be given to TblCutMemoFile to drop what was appended; the
// -1 for no open file is refused there.
int64_t TblMemoFileSize(const TTableHandle* h) {
  return h && h->Memo.File.IsOpen() ? h->Memo.File.Size() : -1;
}

bool TblCutMemoFile(TTableHandle* h, int64_t size) {
  if (!h || !h->Memo.File.IsOpen() || size < 0) return false;
  // Kept bytes may lie beyond the new end, so they go before the cut. Only the length changes: the
  // header's next free block or modification count stays as the last write left it.
  h->Memo.Window.Forget();
  return ::ftruncate(h->Memo.File.Descriptor(), size) == 0;
}
