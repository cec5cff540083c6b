// libFuzzer target over the dictionary source readers of mkdict. The first
// byte chooses the reader: even, a StarDict .idx (then .syn and articles with
// and without a type sequence, from the same bytes); odd, a DSL file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dsl.h"
#include "dictionary/stardict.h"

namespace {

void StarDict(std::string_view bytes, bool wide) {
  TStarDictInfo info;
  info.Version = wide ? "3.0.0" : "2.4.2";
  info.OffsetBits = wide ? 64 : 32;
  std::vector<TStarDictWord> words;
  std::string error;
  // wordcount as the data says, so that sound inputs go all the way through.
  info.WordCount = 0;
  ParseStarDictIdx(bytes, info, &words, &error);
  info.WordCount = words.size();
  words.clear();
  ParseStarDictIdx(bytes, info, &words, &error);
  std::vector<TStarDictSynonym> synonyms;
  ParseStarDictSyn(bytes, info.WordCount, &synonyms, &error);
  std::vector<std::string> parts;
  std::vector<char> skipped;
  for (const TStarDictWord& w : words) {
    if (w.Offset > bytes.size() || w.Size > bytes.size() - w.Offset) continue;
    StarDictArticleParts(bytes.substr(w.Offset, w.Size), "", &parts, &skipped);
    StarDictArticleParts(bytes.substr(w.Offset, w.Size), "tmhx", &parts, &skipped);
  }
  StarDictArticleParts(bytes, "", &parts, &skipped);
  StarDictArticleParts(bytes, "gW", &parts, &skipped);
  ParseStarDictIfo(bytes, &info, &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    StarDict(bytes, data[0] & 2);
  } else {
    size_t cards = 0;
    ParseDsl(DslToUtf8(bytes), [&](const TDslCard& c) { cards += c.Parts.size(); });
  }
  return 0;
}
