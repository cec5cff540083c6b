// The headword of a dictd entry: the index word as the article's first line writes it,
// the rest of that line kept apart for the article.
#include "dictionary/dictd_headword.h"

#include <gtest/gtest.h>

namespace {

struct TCase {
  const char* IndexWord;
  const char* FirstLine;
  const char* Headword;
  const char* Rest;
};

const TCase kCases[] = {
    {"Fachmann", "Fachmann /fˈaxman/ <masc, n, sg>", "Fachmann", "/fˈaxman/ <masc, n, sg>"},
    {"fachmann", "Fachmann /fˈaxman/", "Fachmann", "/fˈaxman/"},
    {"saber", "saber <n>", "saber", "<n>"},
    {"met", "met <v>", "met", "<v>"},
    {"abort", "abort /ɐbˈɔːt/", "abort", "/ɐbˈɔːt/"},
    {"inputoutput", "input/output /ˈɪnpʊt ˈaʊtpʊt/", "input/output", "/ˈɪnpʊt ˈaʊtpʊt/"},
    {"email", "e-mail /ˈiː mˈeɪl/", "e-mail", "/ˈiː mˈeɪl/"},
    {"blocklevel parallelism", "block-level parallelism /blˈɒk/", "block-level parallelism",
     "/blˈɒk/"},
    {"aljaška", "Aljaška", "Aljaška", ""},
    {"ÄRGER", "Ärger /ˈɛʁɡɐ/", "Ärger", "/ˈɛʁɡɐ/"},
    // The first line goes on with more letters: the index word alone.
    {"philippinen", "Philippinendrongo /x/", "philippinen", "Philippinendrongo /x/"},
    {"vermengen", "vermengend", "vermengen", "vermengend"},
    // The first line names another word altogether.
    {"colour", "color /ˈkʌlə/", "colour", "color /ˈkʌlə/"},
    {"  two   words ", "two words", "two words", ""},
};

TEST(DictdHeadword, IndexWordAsTheArticleWritesIt) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.FirstLine);
    std::string rest = "unchanged";
    EXPECT_EQ(DictdHeadword(c.IndexWord, c.FirstLine, &rest), c.Headword);
    EXPECT_EQ(rest, c.Rest);
  }
}

}  // namespace
