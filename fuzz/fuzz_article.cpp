// libFuzzer target over the packed stored form of articles. The first byte chooses
// (by its value modulo 4): 0, the rest unpacked without a dictionary; 1, with a
// dictionary trained at start; 2, the rest as a memo file's dictionary block, then
// an article packed with the trained dictionary unpacked with it; 3, the rest packed
// and unpacked again, which must give it back. Damaged input must be refused as a
// damaged article, with no text, never a crash or a read outside a buffer.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/packed_article.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Articles alike enough for a dictionary to pay.
std::vector<std::string> Sample() {
  std::vector<std::string> articles;
  for (int i = 0; i < 3000; ++i)
    articles.push_back("word" + std::to_string(i) + " \\wurd\\, n.\n1. casa, locuinta " +
                       std::to_string(i * 7919 % 1000) + ", see {cladire}.\n[1913 Webster]\n" +
                       (i % 3 ? "2. a locui la tara, acoperis de tabla.\n" : ""));
  return articles;
}

struct TFixture {
  TArticlePacker Packer;
  std::shared_ptr<const TArticleUnpacker> Unpacker;
  std::string Packed;  // an article packed with the dictionary
  TFixture() {
    std::string sample;
    std::vector<size_t> sizes;
    for (const std::string& a : Sample()) sample += a, sizes.push_back(a.size());
    Packer.Train(sample, sizes, 3000);
    std::string why;
    Unpacker = TArticleUnpacker::FromBlock(Packer.DictionaryBlock(), &why);
    Check(Unpacker != nullptr);
    Packed = std::string(Packer.Pack(Sample()[5]));
  }
};

void CheckRefusedOrRead(bool read, const std::string& text, const std::string& why) {
  Check(read || (text.empty() && why.rfind("damaged article: ", 0) == 0));
  Check(text.size() <= kMaxUnpackedArticle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFixture fixture;
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string text, why;
  switch (data[0] % 4) {
    case 0:
    case 1: {
      const auto unpacker =
          data[0] % 4 == 0 ? TArticleUnpacker::WithoutDictionary() : fixture.Unpacker;
      const std::string stored = std::string(1, static_cast<char>(kPackedMark)) + std::string(rest);
      CheckRefusedOrRead(unpacker->Unpack(stored, &text, &why), text, why);
      break;
    }
    case 2: {
      const auto unpacker = TArticleUnpacker::FromBlock(rest, &why);
      if (unpacker) CheckRefusedOrRead(unpacker->Unpack(fixture.Packed, &text, &why), text, why);
      break;
    }
    default: {
      const std::string stored(fixture.Packer.Pack(rest));
      if (!IsPackedArticle(stored)) {
        Check(stored == rest);
        break;
      }
      Check(fixture.Unpacker->Unpack(stored, &text, &why));
      Check(text == rest);
    }
  }
  return 0;
}
