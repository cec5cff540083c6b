// pxlib reading the memos of a Paradox table from its .MB: a blob file attached
// to a pxlib document by hand.
//
// PX_set_blob_file of Debian's pxlib 0.6.8 overruns its stack: it reads the memo
// file's 12-byte header into a smaller structure. So the blob object is set up
// here instead: PX_new_blob, then a stream over our own FILE*, with read, seek
// and tell functions of our own, put into pxdoc->px_blob. That skips the header
// read (reading a memo does not need it); PX_get_data_blob and
// PX_get_data_graphic then read memos as usual.
#pragma once

extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <string>

namespace pxblob {

inline size_t BlobRead(pxblob_t* b, pxstream_t*, size_t n, void* buffer) {
  return std::fread(buffer, 1, n, b->mb_stream->s.fp);
}
inline int BlobSeek(pxblob_t* b, pxstream_t*, long offset, int whence) {
  return std::fseek(b->mb_stream->s.fp, offset, whence);
}
inline long BlobTell(pxblob_t* b, pxstream_t*) { return std::ftell(b->mb_stream->s.fp); }
inline size_t BlobWrite(pxblob_t*, pxstream_t*, size_t, void*) { return 0; }

// The memo file attached to a pxlib document for the life of the object.
class TPxBlobFile {
 public:
  TPxBlobFile(pxdoc_t* doc, const std::string& path) : doc_(doc) {
    stream_.type = pxfIOFile;
    stream_.mode = pxfFileRead;
    stream_.close = 0;
    stream_.s.fp = std::fopen(path.c_str(), "rb");
    if (!stream_.s.fp) return;
    blob_ = PX_new_blob(doc);
    blob_->mb_stream = &stream_;
    blob_->read = BlobRead;
    blob_->seek = BlobSeek;
    blob_->tell = BlobTell;
    blob_->write = BlobWrite;
    doc->px_blob = blob_;
  }
  ~TPxBlobFile() {
    if (blob_) {
      doc_->px_blob = nullptr;
      blob_->mb_stream = nullptr;
      PX_delete_blob(blob_);
    }
    if (stream_.s.fp) std::fclose(stream_.s.fp);
  }
  bool Open() const { return blob_ != nullptr; }

 private:
  pxdoc_t* doc_;
  pxblob_t* blob_ = nullptr;
  pxstream_t stream_{};
};

inline bool IsBlobType(int type) { return type >= pxfMemoBLOb && type <= pxfGraphic; }

// The memo of a blob field as pxlib reads it: 1 with its bytes, 0 when blank, -1
// when pxlib cannot read it.
inline int ReadMemo(pxdoc_t* px, const pxfield_t& f, const char* data, std::string* bytes) {
  char* value = nullptr;
  int mod = 0, size = 0;
  const int got = f.px_ftype == pxfGraphic
                      ? PX_get_data_graphic(px, data, f.px_flen, &mod, &size, &value)
                      : PX_get_data_blob(px, data, f.px_flen, &mod, &size, &value);
  bytes->clear();
  if (got > 0 && value) bytes->assign(value, static_cast<size_t>(size));
  if (value) px->free(px, value);
  return got > 0 && value ? 1 : got == 0 ? 0 : -1;
}

}  // namespace pxblob
