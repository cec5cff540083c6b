// The text of an article blob as a test reads it from a dump or from pxlib: packed
// articles (dataset/packed_article.h) unpacked, with the dictionary taken from the
// memo file's bytes at kDictionaryBlockAt only when the article needs it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "dataset/packed_article.h"

namespace packedtext {

// The content of the single-blob block at kDictionaryBlockAt of memoPath; empty when none.
inline std::string DictionaryBlockOf(const std::string& memoPath) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(memoPath.c_str(), "rb"), std::fclose);
  uint8_t head[9];
  if (!f || std::fseek(f.get(), kDictionaryBlockAt, SEEK_SET) != 0 ||
      std::fread(head, 1, sizeof head, f.get()) != sizeof head || head[0] != 2)
    return "";
  const uint32_t length = head[3] | head[4] << 8 | head[5] << 16 | uint32_t{head[6]} << 24;
  if (length > kMaxDictionaryBlock) return "";
  std::string block(length, '\0');
  if (std::fread(block.data(), 1, length, f.get()) != length) return "";
  return block;
}

// The article of stored; "!damaged: WHY" when it cannot be unpacked.
inline std::string ArticleTextOf(const std::string& stored, const std::string& memoPath) {
  if (!IsPackedArticle(stored)) return stored;
  std::string why;
  const bool needsDictionary = stored.size() > 1 && uint8_t(stored[1]) == kPackedWithDictionary;
  const auto unpacker = needsDictionary
                            ? TArticleUnpacker::FromBlock(DictionaryBlockOf(memoPath), &why)
                            : TArticleUnpacker::WithoutDictionary();
  std::string text;
  if (!unpacker || !unpacker->Unpack(stored, &text, &why)) return "!damaged: " + why;
  return text;
}

}  // namespace packedtext
