/*
 * Takes stamps of a file's state and keeps copies of index blocks read in one such state. Reset
 * ties the cache to a new stamp and gives back the last level's room along with the blocks.
 */
#include "engine/index_cache.h"

#include <sys/stat.h>

TFileStamp TblFileStamp(int descriptor) {
  struct stat st {};
  if (descriptor < 0 || fstat(descriptor, &st) != 0) return {};
  return TFileStamp{static_cast<int64_t>(st.st_size),
                    int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
                    static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Stamps the file the name leads to now, which can differ from the file an open descriptor still
// holds.
TFileStamp TblPathStamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return TFileStamp{static_cast<int64_t>(st.st_size),
                    int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
                    static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

void TIndexCache::Reset(const TFileStamp& stamp) {
  stamp_ = stamp;
  hasHead_ = false;
  head_.clear();
  blocks_.clear();
  lastLevelBytes_ = 0;
}

void TIndexCache::KeepHead(TBytes head) {
  head_.assign(head.begin(), head.end());
  hasHead_ = true;
}

// The view points into the kept copy and stays good until Reset: adding other blocks does not move
// it.
TBytes TIndexCache::Block(int32_t n) const {
  auto it = blocks_.find(n);
  return it == blocks_.end() ? TBytes() : TBytes(it->second.data(), it->second.size());
}

void TIndexCache::KeepBlock(int32_t n, TBytes bytes, bool lastLevel) {
  // A block already kept must not count against the room twice.
  if (blocks_.count(n)) return;
  if (lastLevel) {
    if (lastLevelBytes_ + bytes.size() > kLastLevelRoom) return;
    lastLevelBytes_ += bytes.size();
  }
  blocks_.emplace(n, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}
