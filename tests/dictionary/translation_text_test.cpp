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
      // A bracket without its match holds no cut back.
      {"carte (de debit, de credit", {"carte (de debit", "de credit"}},
      {"a ) b, c", {"a ) b", "c"}},
      {"(a [b) c, d]", {"(a [b) c", "d]"}},  // "[" and "]" do not match across ")"
      {"a (b; c) d, e", {"a (b; c) d", "e"}},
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

TEST(TranslationText, BalanceBrackets) {
  struct TCase {
    std::string Text, Balanced;
  } cases[] = {
      {"no brackets", "no brackets"},
      {"already (fine) [x] {y}", "already (fine) [x] {y}"},
      {"carte (de debit", "carte (de debit)"},        // an open without its close: closed at the end
      {"(telefonic\xC4\x83", "(telefonic\xC4\x83)"},
      {"a (b [c", "a (b [c])"},                       // innermost closed first
      {"{a", "{a}"},
      {"de acces)", "de acces"},                      // a close without its open: left out
      {"a ) b", "a b"},                               // with the blank it doubles
      {") x", "x"},
      {"a (", "a"},                                   // nothing follows the open: left out
      {"a ( [ ", "a"},
      {"x (a [b) c", "x (a b) c"},                    // an open inside another pair: left out
      {"(a [b) c]", "(a b) c"},
      {"((((", ""},
      {"))))", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    std::string text = c.Text;
    BalanceBrackets(&text);
    EXPECT_EQ(text, c.Balanced);
  }
}

TEST(TranslationText, JoinedAtBrackets) {
  // "a (b", then fillers "x", then "c)": closed by the 32nd translation after it, or the 33rd.
  auto spanning = [](int fillers) {
    TTexts t = {"a (b"};
    t.insert(t.end(), fillers, "x");
    t.push_back("c)");
    return t;
  };
  std::string joined32 = "a (b";
  for (int i = 0; i < 31; ++i) joined32 += ", x";
  joined32 += ", c)";
  struct TCase {
    TTexts Translations, Joined;
  } cases[] = {
      {{"2. cartel\xC4\x83 (telefonic\xC4\x83", "3. de metrou", "4. de acces)", "5. carte (de debit",
        "6. de credit"},
       {"2. cartel\xC4\x83 (telefonic\xC4\x83, de metrou, de acces)", "5. carte (de debit",
        "6. de credit"}},
      {{"a (b [c", "d]", "e)", "f"}, {"a (b [c, d], e)", "f"}},  // joined until every open closes
      {{"a (b", "", "c)"}, {"a (b, c)"}},                      // empty ones add nothing
      {{"a (b", "c (d", "e)", "f)"}, {"a (b, c (d, e), f)"}},
      {{"x)", "(y"}, {"x)", "(y"}},                            // a close before its open
      {spanning(31), {joined32}},                             // the 32nd after it closes
      {spanning(32), spanning(32)},                           // the 33rd is too far
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Translations.front());
    TTexts scratch;
    EXPECT_EQ(JoinedAtBrackets(c.Translations, &scratch), c.Joined);
  }
  const TTexts plain = {"a", "b (c)", "d"};
  TTexts scratch;
  EXPECT_EQ(&JoinedAtBrackets(plain, &scratch), &plain);  // nothing joined: no copy
}

}  // namespace
