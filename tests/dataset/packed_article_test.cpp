// The packed stored form of articles: what is packed and what is kept as it is, the
// round trip with and without a dictionary, and every damaged or hostile form refused
// as a damaged article, within bounded memory.
#include "dataset/packed_article.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dataset/packed_corpus.h"

namespace {

using packedcorpus::Corpus;
using packedcorpus::TrainedPacker;

// The dictionary block of a packer trained on the corpus of a seed.
std::string BlockOf(unsigned seed) {
  TArticlePacker packer;
  TrainedPacker(&packer, seed);
  // Returned by value, because the packer that holds the block goes out of scope here.
  return packer.DictionaryBlock();
}

// FromBlock gives null for a block it refuses. EXPECT_TRUE records that together with the reason
// but does not stop the test, so the null pointer still reaches the caller.
std::shared_ptr<const TArticleUnpacker> UnpackerOf(const std::string& block) {
  std::string why;
  auto u = TArticleUnpacker::FromBlock(block, &why);
  EXPECT_TRUE(u) << why;
  return u;
}

TEST(PackedArticle, ADictionaryIsTrainedWhenItPays) {
  TArticlePacker packer;
  TrainedPacker(&packer, 1);
  const std::string& block = packer.DictionaryBlock();
  // Strictly more than the head, so there must be dictionary content behind it. ASSERT ends the
  // test here because the checks of the magic and the size limit mean nothing for an empty block.
  ASSERT_GT(block.size(), kDictionaryHead);
  EXPECT_EQ(block.substr(0, kDictionaryMagic.size()), kDictionaryMagic);
  EXPECT_LE(block.size(), kMaxDictionaryBlock);
  // A sample too small trains none; a dictionary that would cost more than it saves
  // over the direction's few records is not kept.
  TArticlePacker tiny, few;
  const std::vector<std::string> articles = Corpus(1, 40);
  std::string sample;
  std::vector<size_t> sizes;
  // Articles are joined with nothing between them, so sizes is the only record of where each one
  // ends. The two must grow in step, one size for each article appended.
  for (const std::string& a : articles) sample += a, sizes.push_back(a.size());
  tiny.Train(sample, sizes, 40);
  EXPECT_EQ(tiny.DictionaryBlock(), "");
  const std::vector<std::string> more = Corpus(1, 2000);
  // Both are emptied together: sizes left over from the first 40 articles would no longer match
  // the bytes of the new sample.
  sample.clear(), sizes.clear();
  for (const std::string& a : more) sample += a, sizes.push_back(a.size());
  // The sample is ample this time, 2000 articles, but only 3 records would gain from the
  // dictionary, so an empty block here comes from the record count and not from the sample.
  few.Train(sample, sizes, 3);
  EXPECT_EQ(few.DictionaryBlock(), "");
}

TEST(PackedArticle, RoundTripKeepsEveryByte) {
  TArticlePacker withDictionary, alone;
  TrainedPacker(&withDictionary, 1);
  const auto unpackWith = UnpackerOf(withDictionary.DictionaryBlock());
  const auto unpackAlone = TArticleUnpacker::WithoutDictionary();
  struct TCase {
    const char* Name;
    std::string Article;
    bool Packed;  // stored packed (else as it is)
  };
  // An article kept as it is must not begin with the mark byte, or a reader would take it for a
  // packed one. This one is therefore packed although two bytes leave nothing to save.
  const std::string marked = std::string("\xFF") + "x";  // not UTF-8, yet must read back
  const std::vector<TCase> cases = {
      {"empty", "", false},
      {"one letter: packing would make it longer", "a", false},
      {"an article like the sample's", Corpus(9, 1)[0], true},
      {"the rich stored form", "<!--vexa-rich-->" + Corpus(9, 1)[0], true},
      {"one that begins with the mark", marked, true},
      {"a long one", std::string(1 << 20, 'q') + Corpus(9, 1)[0], true},
      {"past the largest packed size", std::string(kMaxUnpackedArticle + 1, 'z'), false},
  };
  // Each case runs through both packers, and whether an article is packed must not depend on the
  // dictionary; only the form byte differs.
  for (TArticlePacker* packer : {&withDictionary, &alone}) {
    const bool dictionary = packer == &withDictionary;
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (dictionary ? ", with the dictionary" : ", alone"));
      const std::string stored(packer->Pack(c.Article));
      ASSERT_EQ(IsPackedArticle(stored), c.Packed);
      if (!c.Packed) {
        EXPECT_EQ(stored, c.Article);
        continue;
      }
      // The byte after the mark names the form, which tells a reader whether the dictionary is
      // needed. The cast keeps the comparison unsigned where char is signed.
      EXPECT_EQ(uint8_t(stored[1]), dictionary ? kPackedWithDictionary : kPackedAlone);
      // The two-byte article is packed for its first byte, not for its size, so its stored form
      // may be longer than the text.
      if (c.Article != marked) {
        EXPECT_LT(stored.size(), c.Article.size());
      }
      std::string text, why;
      ASSERT_TRUE((dictionary ? unpackWith : unpackAlone)->Unpack(stored, &text, &why)) << why;
      EXPECT_EQ(text, c.Article);
    }
  }
}

TEST(PackedArticle, TheDictionaryPacksSmallArticlesSmaller) {
  TArticlePacker withDictionary, alone;
  TrainedPacker(&withDictionary, 1);
  size_t with = 0, without = 0;
  for (const std::string& a : Corpus(5, 200)) {
    with += withDictionary.Pack(a).size();
    without += alone.Pack(a).size();
  }
  // Whole-number form of "under two thirds": if the articles packed alone take 30000 bytes, those
  // packed with the dictionary must take fewer than 20000. Seed 5 keeps the measured articles
  // apart from the seed 1 training sample.
  EXPECT_LT(with * 3, without * 2) << with << " against " << without;
}

// A frame header, magicless, of a single segment whose content size (8 bytes) is size.
std::string FrameClaiming(uint64_t size) {
  std::string frame = {static_cast<char>(kPackedMark), static_cast<char>(kPackedAlone),
                       static_cast<char>(0xE0)};
  // Lowest byte first: a size of 1000 (0x3E8) is written as E8 03 and six zero bytes.
  for (int i = 0; i < 8; ++i) frame.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
  // The length 3 is needed because the literal holds zero bytes; without it the string would end
  // after the first byte.
  frame += std::string("\x01\x00\x00", 3);  // a last raw block of no bytes
  return frame;
}

TEST(PackedArticle, DamagedAndHostileFormsAreDamagedArticles) {
  TArticlePacker packer, other;
  TrainedPacker(&packer, 1);
  TrainedPacker(&other, 2);
  const auto unpacker = UnpackerOf(packer.DictionaryBlock());
  const std::string article = Corpus(9, 1)[0];
  const std::string good(packer.Pack(article));
  // The damaged forms below are cut and edited from this one, so it must really be packed.
  ASSERT_TRUE(IsPackedArticle(good));
  std::string flipped = good;
  // XOR with a nonzero mask changes the byte whatever it held, so the damage is certain.
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
  std::string unknownForm = good;
  unknownForm[1] = 7;
  struct TCase {
    const char* Name;
    std::string Stored;
    std::shared_ptr<const TArticleUnpacker> Unpacker;
  };
  // The last three cases differ in what stops them: two claim sizes above the limit, by one byte
  // and by far, while 1000 is within it and fails only because the frame carries no content.
  const std::vector<TCase> cases = {
      {"the mark alone", "\xFF", unpacker},
      {"the head without a frame", good.substr(0, kPackedHead), unpacker},
      {"a frame cut short", good.substr(0, good.size() - 5), unpacker},
      {"a byte changed inside", flipped, unpacker},
      {"a form this version cannot read", unknownForm, unpacker},
      {"made with another dictionary", std::string(other.Pack(article)), unpacker},
      {"needing the dictionary the memo file lacks", good, TArticleUnpacker::WithoutDictionary()},
      {"claiming more than an article may hold", FrameClaiming(kMaxUnpackedArticle + 1), unpacker},
      {"claiming a terabyte", FrameClaiming(uint64_t{1} << 40), unpacker},
      {"claiming bytes it does not hold", FrameClaiming(1000), unpacker},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The text starts out filled so that the check for an empty one proves a failed Unpack clears
    // it, and no earlier article can show through.
    std::string text = "left over", why;
    EXPECT_FALSE(c.Unpacker->Unpack(c.Stored, &text, &why));
    EXPECT_EQ(text, "");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(why.rfind("damaged article: ", 0), 0u) << why;
  }
}

TEST(PackedArticle, DamagedDictionaryBlocksAreRefused) {
  const std::string block = BlockOf(1);
  std::string otherId = block;
  // Flips the lowest bit of the first byte after the magic. The magic itself stays whole, so the
  // refusal has to come from a later check.
  otherId[kDictionaryMagic.size()] = static_cast<char>(otherId[kDictionaryMagic.size()] ^ 1);
  std::string magic = block;
  magic[0] = 'v';
  for (const std::string& damaged :
       {magic, otherId, block.substr(0, kDictionaryHead), std::string()}) {
    std::string why;
    EXPECT_EQ(TArticleUnpacker::FromBlock(damaged, &why), nullptr);
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
