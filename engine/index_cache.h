// What the searches of one side index keep between them: the first bytes of
// the file (header and, in the usual layout, the top block) and index blocks,
// the upper levels always and the last level while the room allows. It belongs
// to one state of the file: the owner drops it when the file's stamp changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/bytes.h"
#include "engine/file_stamp.h"

class TIndexCache {
 public:
  // Blocks of the last level are kept up to this many bytes in all.
  static constexpr size_t kLastLevelRoom = size_t{1} << 20;

  // Forgets everything and belongs to the file in the state stamp from now on.
  void Reset(const TFileStamp& stamp);
  const TFileStamp& Stamp() const { return stamp_; }

  bool HasHead() const { return hasHead_; }
  TBytes Head() const { return TBytes(head_.data(), head_.size()); }
  void KeepHead(TBytes head);

  // Block n as kept (empty when it is not).
  TBytes Block(int32_t n) const;
  // Keeps block n: always for an upper level, for the last level within kLastLevelRoom.
  void KeepBlock(int32_t n, TBytes bytes, bool lastLevel);

 private:
  TFileStamp stamp_;
  bool hasHead_ = false;
  std::vector<uint8_t> head_;
  std::unordered_map<int32_t, std::vector<uint8_t>> blocks_;
  size_t lastLevelBytes_ = 0;
};
