// A RO->EN dictionary table with whole articles, for the benchmarks of the window and
// of the article read: ROMANA alpha 32, ENGLEZA alpha 75, ARTICOL blob (12 leading bytes
// + the reference), with its side index, memo file and folded side index. Every record
// has an article; every kLongArticleEvery-th headword's is a long one of several lines
// that lies in the memo file, packed as mkdict packs it (dataset/packed_article.h: a
// dictionary trained on a sample of them), the others lie in the record alone.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/packed_article.h"
#include "dictionary/fold_index.h"
#include "engine/pdx_writer.h"

inline constexpr int kLongArticleEvery = 16;
// 32 + 75 + 10 + 12 = 129 bytes a record: 31 records in a 4 KiB block, so that a
// million headwords stay within the format's 32,767 data blocks.
inline constexpr uint8_t kArticleLead = 12;

// Whether the i-th headword (in table order) has its article in the memo file.
inline bool LongArticle(size_t i) { return i % kLongArticleEvery == 0; }

// word (Windows-1250) in UTF-8: its ş and ţ, the only letters past ASCII it has.
inline std::string WordUtf8(const std::string& word) {
  std::string out;
  for (char c : word) out += c == '\xBA' ? "\u015F" : c == '\xFE' ? "\u0163" : std::string(1, c);
  return out;
}

// The article of word: a short line in ASCII (kept in the record), or several numbered
// senses with letters beyond Windows-1250 (in the memo file), formatted: in the stored
// form of dictionary/rich_text.h, with bold, italic, labels and a cross-reference a line.
inline std::string ArticleOf(const std::string& word, bool longArticle) {
  if (!longArticle) {
    std::string plain = word.substr(0, kArticleLead - 3) + " n.";
    for (char& c : plain)
      if (static_cast<unsigned char>(c) >= 0x80) c = '-';
    return plain;
  }
  const std::string utf8 = WordUtf8(word);
  std::string article = "<!--vexa-rich--><b>" + utf8 +
                        "</b> <span class=\"trs\">/\u02C8w\u025C\u02D0d/</span> "
                        "<span class=\"pos\">n.</span>";
  for (int sense = 1; sense <= 8; ++sense) {
    const std::string n = std::to_string(sense);
    article.append("\n<div class=\"m1\"><b>").append(n).append(".</b> ");
    article.append("<a href=\"word:sense\">sense</a> ").append(n).append(" of ").append(utf8);
    article.append(", <i>\u0153uvre</i> and acqu\u00EAt, <span class=\"ex\">with an example of ");
    article.append("its use in a sentence</span></div>");
  }
  return article;
}

// count distinct headwords of ten letters and digits, in ascending order.
inline std::vector<std::string> SortedHeadwords(int count) {
  std::vector<std::string> words;
  words.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%c%c%07d", 'a' + (i / 40000) % 26, 'a' + (i / 1600) % 25, i);
    words.push_back(text);
  }
  std::sort(words.begin(), words.end());
  return words;
}

// Trains packer as mkdict does, on a sample of the long articles spread over words.
inline void TrainPacker(TArticlePacker* packer, const std::vector<std::string>& words) {
  std::string sample;
  std::vector<size_t> sizes;
  for (size_t i = 0; i < words.size() && sample.size() < (size_t{4} << 20);
       i += kLongArticleEvery * 8) {
    const std::string article = ArticleOf(words[i], true);
    sample += article;
    sizes.push_back(article.size());
  }
  packer->Train(sample, sizes, static_cast<int64_t>(words.size() / kLongArticleEvery));
}

// Writes <base>.dat, .dx, .MB and <base>-fold.dat/.dx from words in ascending order; packed
// false: every article as it is (the stored bytes a peer holding the text also holds).
inline bool WriteArticleTable(const std::string& base, const std::vector<std::string>& words,
                              bool packed = true) {
  TPdxTableDef def;
  def.TableName = "re.dat";
  def.Fields = {{"ROMANA", pxtAlpha, 32},
                {"ENGLEZA", pxtAlpha, 75},
                {"ARTICOL", pxtBlob, static_cast<uint8_t>(kArticleLead + 10)}};
  TPdxTableWriter writer;
  if (writer.Create(base + ".dat", base + ".dx", def) != tblOk) return false;
  TArticlePacker packer;
  if (packed) TrainPacker(&packer, words);
  const std::string& dictionary = packer.DictionaryBlock();
  if (!dictionary.empty() &&
      writer.PutBlock(
          TBytes(reinterpret_cast<const uint8_t*>(dictionary.data()), dictionary.size()),
          nullptr) != tblOk)
    return false;
  std::vector<uint8_t> record(writer.RecordSize());
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    std::fill(record.begin(), record.end(), 0);
    std::memcpy(record.data(), word.data(), std::min<size_t>(word.size(), 32));
    std::snprintf(reinterpret_cast<char*>(record.data()) + 32, 75, "translation of %s",
                  word.c_str());
    const std::string article = ArticleOf(word, LongArticle(i));
    const std::string_view stored = packed ? packer.Pack(article) : std::string_view(article);
    const TBytes bytes(reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
    if (writer.PutMemo(record.data(), 2, bytes) != tblOk) return false;
    if (writer.Add(record.data()) != tblOk) return false;
  }
  if (writer.Finish() != tblOk) return false;
  return WriteFoldedIndex(base + ".dat", base + "-fold.dat", base + "-fold.dx", 0) == tblOk;
}
