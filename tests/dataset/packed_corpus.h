// Articles alike in their layout and words, as a dictionary's are, for the tests of
// the packed stored form: enough of them train a dictionary that pays.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dataset/packed_article.h"

namespace packedcorpus {

// count articles of a few hundred bytes, drawn from the words of seed.
inline std::vector<std::string> Corpus(unsigned seed, size_t count) {
  static const char* kWords[] = {"casă",   "locuință",  "clădire", "a locui", "acoperiș",
                                 "perete", "fereastră", "ușă",     "grădină", "curte",
                                 "drum",   "oraș",      "sat",     "țară",    "râu"};
  static const char* kKinds[] = {"n.", "v. t.", "adj.", "adv."};
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  std::vector<std::string> articles;
  for (size_t i = 0; i < count; ++i) {
    std::string a = "word" + std::to_string(seed * 100000 + i) + " \\wurd\\, " + kKinds[pick(4)] +
                    " [From the Old Sample Dictionary.]\n";
    const size_t senses = 1 + pick(5);
    for (size_t s = 1; s <= senses; ++s) {
      a += std::to_string(s) + ". ";
      for (size_t w = 0, n = 3 + pick(8); w < n; ++w) a += std::string(kWords[pick(15)]) + ", ";
      a += "as, see {" + std::string(kWords[pick(15)]) + "}.\n[1913 Webster]\n";
    }
    articles.push_back(std::move(a));
  }
  return articles;
}

// Trains packer on 3000 articles of seed, for a direction of as many records.
inline void TrainedPacker(TArticlePacker* packer, unsigned seed) {
  std::string sample;
  std::vector<size_t> sizes;
  for (const std::string& a : Corpus(seed, 3000)) sample += a, sizes.push_back(a.size());
  packer->Train(sample, sizes, 3000);
}

}  // namespace packedcorpus
