// Memo contents: the columns whose content lies in a memo file beside the table
// (Paradox memo, formatted memo, blob, OLE and graphic columns with their .MB;
// dBASE memo columns with their .dbt; FoxPro memo, general, picture and blob
// columns with their .fpt). The record keeps only a reference (and,
// in Paradox, the memo's leading part); TblGetField keeps handing out those
// stored bytes, and these routines read and write what they refer to.
//
// The memo file has the table's stem with the extension MB (Paradox), FPT
// (FoxPro) or DBT (dBASE) in any case, in the table's folder
// (engine/companion_names.h). Clarion and EJM tables have no
// memo columns here: their columns are handed out as stored.
//
// Every offset, length and block number read from a memo file or a reference
// is checked against the file before it is used. A damaged or missing memo file
// makes the memo routines return a code and a message naming the file; the
// rest of the record is read as usual.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/tbl.h"

// Whether field d's content lies in a memo file (see above).
bool TblIsMemoField(const TTableHandle* h, const TFieldDesc& d);
// Whether the table has such a field.
bool TblHasMemoFields(const TTableHandle* h);
// Whether field d's memo content is text in the table's code page (memo); the
// other memo kinds are bytes, the formatted memo too (its text lies inside a
// binary layout of runs and styles).
bool TblIsTextMemo(const TFieldDesc& d);
// The memo layout that goes with the table's format; mkNone when it has no memo field.
TMemoKind TblMemoKindOf(const TTableHandle* h);

// Finds the memo file of the table and opens it, named by TblCompanionNames beside
// the file the table was opened from (TTableHandle::Path; tablePath for a handle
// without one), so that it is of the table's own build: read-only with the
// table's sharing, or (forWriting) for reading and writing with exclusive sharing.
// Fills h->Memo (Path, Kind, BlockSize). Results: tblOk; tblOk with nothing done when the
// table has no memo field; tblFileNotFound when no memo file is there (h->Memo.LookedFor names
// it); tblCannotOpen when it cannot be opened; tblInvalidFile when its header is damaged. detail
// (may be null) receives the message, naming the file.
TResult TblOpenMemo(TTableHandle* h, const std::string& tablePath, bool forWriting,
                    std::string* detail);

// The memo content of field fieldNo of a record image. Text memos of dBASE tables
// are translated as the table's text fields are (TblOemToAnsi); FoxPro's are not. A blank reference
// sets *blank and empties content. Results: tblOk; tblInvalidFieldDesc for a field that is not a
// memo field; tblFileNotFound when the content lies in the memo file and the table has none;
// tblInvalidFile when the reference or the memo file is damaged; tblCannotSeek or tblCannotRead
// when reading fails. detail (may be null) receives the message, naming the memo file.
TResult TblGetMemo(TTableHandle* h, uint16_t fieldNo, const uint8_t* image,
                   std::vector<uint8_t>* content, uint8_t* blank, std::string* detail);

// The memo of the single-blob block at offset of a Paradox memo file that no record
// need refer to (see PdxReadBlock), at most most bytes. Results: tblOk; tblInvalidFieldDesc
// for a table of another family; tblFileNotFound when the memo file is not open;
// tblInvalidFile when no such block is there; tblCannotRead when reading fails.
TResult TblGetMemoBlock(TTableHandle* h, uint32_t offset, uint32_t most,
                        std::vector<uint8_t>* content, std::string* detail);

// Stores content as the memo of field fieldNo: written first to a new place at
// the end of the memo file (opened with TblOpenMemo for writing), then its
// reference into the record image, so that until the record is written the old
// memo stays the one referred to. Paradox content short enough for the field's
// leading part is kept in the record alone. Empty content blanks the reference.
// Text for a dBASE table is taken in the ANSI code page and stored in the OEM
// one, as TblSetField does. Results: tblOk; tblInvalidFieldDesc for a field that is not a memo
// field; tblFileNotFound when the memo file is not open for writing; tblInvalidFile for content the
// layout cannot hold (detail says why); tblCannotSeek or tblCannotWrite when writing fails.
TResult TblPutMemo(TTableHandle* h, uint16_t fieldNo, uint8_t* image, TBytes content,
                   std::string* detail);

// Makes the memos written so far durable, before the records that refer to
// them are written; false when the system refuses or no memo file is open.
bool TblSyncMemoFile(TTableHandle* h);

// Bytes of the memo file, for undoing a write that failed half-way: its size,
// and cutting it back to that size. -1 / false without an open memo file.
int64_t TblMemoFileSize(const TTableHandle* h);
bool TblCutMemoFile(TTableHandle* h, int64_t size);
