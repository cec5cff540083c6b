// The rules that make short translations and the headwords of a turned-around
// direction: each a table of the cases their header describes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dictionary/translation_text.h"

namespace {

using TTexts = std::vector<std::string>;

TTexts Strings(const std::vector<std::string_view>& views) { return {views.begin(), views.end()}; }

TEST(TranslationText, CutAtBlank) {
  struct TCase {
    std::string Text;
    size_t Width;
    bool Utf8;
    std::string Cut;
  } cases[] = {
      {"short", 10, false, "short"},                 // shorter text whole
      {"exactly", 7, false, "exactly"},              // as long as the width
      {"alpha beta gamma", 12, false, "alpha beta"},  // at the last blank within the width
      {"ab cdefghijkl", 8, false, "ab cdefg"},       // the blank lies in the first half: at width
      {"abcdefghij", 4, false, "abcd"},              // no blank
      {"one; two three", 5, false, "one"},           // "; " left at the end is dropped
      {"one   two three", 7, false, "one"},          // and so are blanks
      {"\xC4\x83\xC4\x83\xC4\x83", 3, true, "\xC4\x83"},      // UTF-8: never inside a character
      {"\xC4\x83\xC4\x83\xC4\x83", 3, false, "\xC4\x83\xC4"},  // bytes
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text + " to " + std::to_string(c.Width));
    EXPECT_EQ(CutAtBlank(c.Text, c.Width, c.Utf8), c.Cut);
  }
}

TEST(TranslationText, InvertedLineIsHeadwordDashShortTranslation) {
  EXPECT_EQ(InvertedLine("cat", "pisic\xC4\x83"), "cat \u2014 pisic\xC4\x83");
}

TEST(TranslationText, ShortOfLinesAndOfArticle) {
  struct TCase {
    TTexts Lines;
    size_t Width;
    std::string Short;
  } cases[] = {
      {{"a", "b"}, 10, "a; b"},
      {{"", "a", ""}, 10, "a"},                     // empty texts left out
      {{"unu doi", "trei patru"}, 12, "unu doi"},    // cut at a blank, "; " dropped
      {{"\xC4\x83\xC4\x83\xC4\x83\xC4\x83"}, 3, "\xC4\x83\xC4\x83\xC4\x83"},  // width in characters
      {{}, 10, ""},
  };
  for (const TCase& c : cases) {
    std::string article;
    for (const std::string& line : c.Lines) article.append(article.empty() ? "" : "\n").append(line);
    SCOPED_TRACE(article);
    EXPECT_EQ(ShortOfLines(c.Lines, c.Width), c.Short);
    EXPECT_EQ(ShortOfArticle(article, c.Width), c.Short);
    std::string into = "left over";
    ShortOfArticleInto(article, c.Width, &into);
    EXPECT_EQ(into, c.Short);
  }
}

TEST(TranslationText, TranslationTerms) {
  struct TCase {
    std::string Text;
    TTexts Terms;
  } cases[] = {
      {"cas\xC4\x83, locuin\xC8\x9B\xC4\x83 (veche)",
       {"cas\xC4\x83", "locuin\xC8\x9B\xC4\x83 (veche)"}},
      {"1. a abandona; 2) a p\xC4\x83r\xC4\x83si", {"a abandona", "a p\xC4\x83r\xC4\x83si"}},
      {"10. zece", {"zece"}},
      {"1.5 kg", {"1.5 kg"}},                         // a number, not a numbering
      {"a (b, c), d", {"a (b, c)", "d"}},             // no cut inside brackets
      {"[x; y] z", {"[x; y] z"}},
      {"{a, b}", {"{a, b}"}},
      {" ; ,, x ", {"x"}},                            // blanks trimmed, empty pieces left out
      {"", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Strings(TranslationTerms(c.Text)), c.Terms);
  }
}

TEST(TranslationText, SplitNotes) {
  struct TCase {
    std::string Text, Rest, Note;
  } cases[] = {
      {"(pentru tip\xC4\x83rire) orizontal", "orizontal", "(pentru tip\xC4\x83rire)"},
      {"orizontal (pentru tip\xC4\x83rire)", "orizontal", "(pentru tip\xC4\x83rire)"},
      {"(a) x [b]", "x", "(a) [b]"},                 // leading and trailing notes joined
      {"(a) (b) x", "x", "(a) (b)"},
      {"x (a (b))", "x", "(a (b))"},                 // nested
      {"(numai note)", "(numai note)", ""},          // nothing but notes: kept whole
      {"carte (de) bancar\xC4\x83", "carte (de) bancar\xC4\x83", ""},  // a note inside stays
      {"  x  ", "x", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TNoteSplit split = SplitNotes(c.Text);
    EXPECT_EQ(split.Rest, c.Rest);
    EXPECT_EQ(split.Note, c.Note);
  }
}

}  // namespace
