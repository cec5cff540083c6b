// The articles of a dictionary's data file (.dict, .dict.dz) asked for by
// offset and size, read once, front to back, through TSourceStream. When the
// offsets are asked in ascending order only the bytes from the last offset on
// are held, so a data file of any size costs about its longest article; asked
// in any order, the whole text is held, as a caller that cannot sort must have.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary/source_stream.h"

class TArticleWindow {
 public:
  enum class TResult { Got, PastEnd, Failed };

  // Opens path (an empty regular file holds no articles). ascending: every
  // offset asked is at least the one asked before. False with error set.
  bool Open(const std::string& path, bool ascending, std::string* error);
  // The bytes [offset, offset + size) of the text, valid until the next call.
  // PastEnd when the text ends before them (TextSize() then tells its length);
  // Failed when reading fails (Error() tells why, naming the file).
  TResult Get(uint64_t offset, uint64_t size, std::string_view* bytes);
  // Reads what is left of the file, checking it to its end. False with error set.
  bool Finish(std::string* error);
  // The text's length, once reading has reached its end.
  uint64_t TextSize() const { return start_ + (held_.size() - heldAt_); }
  const std::string& Error() const { return error_; }
  // Bytes of text held now (what streaming keeps small).
  size_t HeldBytes() const { return held_.size() - heldAt_; }
  // About how many bytes of text the file holds (a hint for reserving): the file's
  // size, or for gzip the length its trailer records. 0 when it cannot be told.
  int64_t TextSizeHint() const;

 private:
  bool ReadMore();  // false at the end of the text or on failure (failed_ set)
  void DropBelow(uint64_t offset);

  TSourceStream in_;
  std::string path_, error_;
  std::string held_;  // text bytes from start_ on begin at held_[heldAt_]
  size_t heldAt_ = 0;
  uint64_t start_ = 0;
  bool ascending_ = true, ended_ = false, failed_ = false;
};
