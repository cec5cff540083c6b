// Articles kept compressed in the memo file, each a self-contained blob of its own.
//
// The stored form of a packed article (a blob memo of the article column):
//   OFFSET  SIZE  MEANING
//   0       1     kPackedMark, FF: a byte that UTF-8 text never holds, so neither
//                 plain text nor the rich stored form ("<!--vexa-rich-->") begins
//                 with it
//   1       1     form: kPackedAlone, a zstd frame that needs no dictionary;
//                 kPackedWithDictionary, a zstd frame made with the memo file's
//                 dictionary. Any other value is a form this version cannot read.
//   2       n-2   the zstd frame, magicless (ZSTD_f_zstd1_magicless), holding the
//                 article's size (at most kMaxUnpackedArticle) and the checksum of
//                 its bytes; no dictionary id
// Any other stored article (not beginning with FF) is the article's bytes as they
// are: tables built before packing keep being read as they were.
//
// The memo file's dictionary, when it has one: the content of the single-blob block
// at byte kDictionaryBlockAt (the first block after the header block), which no
// record refers to:
//   OFFSET  SIZE  MEANING
//   0       8     kDictionaryMagic, "VexaZDic"
//   8       4     the dictionary's id (ZDICT_getDictID), little-endian
//   12      n-12  the zstd dictionary, trained from a sample of the direction's articles
// A checksum that does not match tells a damaged frame and a frame made with another
// dictionary alike.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tbl.h"

inline constexpr uint8_t kPackedMark = 0xFF;
inline constexpr uint8_t kPackedAlone = 1;
inline constexpr uint8_t kPackedWithDictionary = 2;
inline constexpr size_t kPackedHead = 2;
inline constexpr uint32_t kDictionaryBlockAt = 4096;
inline constexpr std::string_view kDictionaryMagic = "VexaZDic";
inline constexpr size_t kDictionaryHead = 12;
// The largest article a packed frame may unpack to: a frame that claims more is damaged.
inline constexpr size_t kMaxUnpackedArticle = 16u << 20;
// The largest dictionary a memo file's block may hold.
inline constexpr uint32_t kMaxDictionaryBlock = 1u << 20;

// Whether stored begins with kPackedMark: it is in the packed form (or damaged).
bool IsPackedArticle(std::string_view stored);

// Makes the stored form of a direction's articles.
class TArticlePacker {
 public:
  TArticlePacker();
  ~TArticlePacker();
  TArticlePacker(const TArticlePacker&) = delete;
  TArticlePacker& operator=(const TArticlePacker&) = delete;

  // Trains a dictionary from sample (articles one after the other, sizes their
  // sizes) for a direction of records articles; it is kept only when packing the
  // sample with it saves, over all records, more than its own size. Bounded: the
  // caller keeps the sample small (a few MB).
  void Train(std::string_view sample, const std::vector<size_t>& sizes, int64_t records);
  // The content of the memo file's dictionary block; empty when there is no dictionary.
  const std::string& DictionaryBlock() const { return block_; }
  // The stored form of article: packed when that is smaller (and the article is at
  // most kMaxUnpackedArticle bytes), else the article as it is, but packed whenever
  // it begins with kPackedMark. Returns a view of article or of room kept here, valid
  // until the next call.
  std::string_view Pack(std::string_view article);
  // A packer that packs exactly as this one does, for another thread: the same
  // trained dictionary (shared: this packer must outlive the twin), contexts of its own.
  std::unique_ptr<TArticlePacker> Twin() const;

 private:
  struct TZstd;
  std::unique_ptr<TZstd> zstd_;
  std::string block_;
  std::string out_;
};

// Reads packed articles with the dictionary of one memo file (none when made from
// an empty block).
class TArticleUnpacker {
 public:
  // From the content of the memo file's dictionary block; null (why set) when the
  // block is damaged.
  static std::shared_ptr<const TArticleUnpacker> FromBlock(std::string_view block,
                                                           std::string* why);
  static std::shared_ptr<const TArticleUnpacker> WithoutDictionary();
  ~TArticleUnpacker();
  // The article of a stored form that IsPackedArticle; false (why set, text
  // empty) when it is damaged, needs a dictionary this memo file lacks, or is of a
  // form this version cannot read. Memory is bounded by kMaxUnpackedArticle.
  bool Unpack(std::string_view stored, std::string* text, std::string* why) const;
  bool HasDictionary() const { return dictionary_ != nullptr; }

 private:
  TArticleUnpacker() = default;
  struct TDictionary;
  std::unique_ptr<TDictionary> dictionary_;
};

// Replaces *article, the stored form of a blob of table h's article column as
// TblGetMemo returned it, with the article's text when it is packed; the memo file's
// dictionary is read once and kept with the memo's window (dropped with its bytes
// when the table changes). Returns false (detail says why, article emptied) for a
// damaged article.
bool UnpackStoredArticle(TTableHandle* h, std::string* article, std::string* detail);
