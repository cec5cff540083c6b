// The part of a memo file read last, kept so that memos read one after another
// (the articles of records in storage order) read each stretch of the file once:
// a read that misses the window and goes on forward from it (starting less than
// kJump past its end) fills it with kSpan bytes from the offset asked for onwards,
// and later reads inside it are served from memory; a read that jumps elsewhere
// (records read out of storage order, as search hits are, even forward: hits in
// record order lie tens of KB apart) reads kJump bytes. The last kJumpsKept
// stretches of kJump bytes at most that the window held are kept besides it, so
// that the hits of a search asked again (or refined) read no stretch twice: at
// most kJumpsKept * kJump bytes. The file's size is asked of the system once and
// kept; a range that lies past the kept size has it asked again before the range
// is refused, so a file grown by another writer is still read whole. Forget drops
// the bytes and the size: every write through the engine does, and so does a
// change of the table's kept blocks (Follow), so that a table found changed is
// never paired with memo bytes read before the change.
//
// The window also keeps one object that a reader made from the file's bytes (the
// articles' decoding dictionary, dataset/packed_article.h), dropped with the bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/file/os_file.h"

class TMemoWindow {
 public:
  static constexpr int32_t kSpan = 64 << 10;
  static constexpr int32_t kJump = 4 << 10;
  static constexpr size_t kJumpsKept = 32;

  void Forget();
  // Forgets everything when generation differs from the one followed so far.
  void Follow(uint64_t generation);
  // The file's size as kept (asked of the system when not kept yet, or when
  // atLeast lies past it); -1 when the system cannot tell.
  int64_t Size(const TOsFile& file, int64_t atLeast = 0);
  // Reads up to n bytes at offset as TOsFile::ReadAt does: the count delivered,
  // fewer at the end of the file, -1 on failure.
  int32_t ReadAt(const TOsFile& file, int64_t offset, void* buffer, int32_t n);
  // The object kept with the bytes; null when none is kept (or it was dropped).
  const std::shared_ptr<const void>& Kept() const { return kept_; }
  void Keep(std::shared_ptr<const void> object) { kept_ = std::move(object); }

 private:
  struct TStretch {
    int64_t Start = 0;  // file offset of Bytes[0]
    std::vector<uint8_t> Bytes;
  };
  // Keeps the window's bytes among the jumps, before it is refilled, when a jump read them.
  void KeepJump();

  int64_t size_ = -1;  // -1: not asked yet
  int64_t start_ = 0;  // file offset of bytes_[0]
  std::vector<uint8_t> bytes_;
  std::vector<TStretch> jumps_;  // at most kJumpsKept; the oldest replaced first
  size_t nextJump_ = 0;          // where the next stretch kept goes
  uint64_t generation_ = 0;
  std::shared_ptr<const void> kept_;
};
