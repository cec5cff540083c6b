// The translations of a dictd body: the lines after the headword line, without the
// examples and the labelled lines of references and remarks, which stay in the article.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dictionary/dict_text.h"
#include "dictionary/dictd.h"

namespace {

struct TCase {
  const char* Body;
  std::vector<std::string> Translations;
};

const TCase kCases[] = {
    // FreeDict's German-English entries: a translation, its synonyms, an example, references.
    {"gelaufen /ɡəlˈaʊfən/\nrun\n      \"er/sie ist/war gelaufen\"  - he/she has/had run\n"
     " see: {laufen}, {laufend}\n",
     {"run"}},
    {"abgefärbt /x/\nrun, bled on\n   Synonyms: {ausgefärbt}, {ausgeblutet}\n\n see: {abfärben}\n",
     {"run, bled on"}},
    {"Zeug /x/\nstuff\n   Synonym: {Kram}\n   Note: colloquial\n   SEE ALSO: {Sachen}\n"
     "   Antonyms: {nichts}\n   \u201Cdas Zeug\u201D - the stuff\n",
     {"stuff"}},
    // Lines that only begin like a label, or hold a quote further on, are translations.
    {"casa\n1. house\n2. seeing \"the\" home\nnoted, notes\n", {"1. house", "2. seeing \"the\" home",
                                                                "noted, notes"}},
    // Nothing but remarks: no translation, the article whole.
    {"word\nsee: {other}\n", {}},
};

TEST(DictdBody, ExamplesAndLabelledLinesAreNoTranslations) {
  for (const TCase& c : kCases) {
    const std::string body = c.Body;
    const TDictEntry e = ParseDictdBody(body.substr(0, body.find_first_of(" \n")), body);
    EXPECT_EQ(e.Translations, c.Translations) << c.Body;
    // Every line after the headword's stays in the article.
    std::istringstream lines(body.substr(body.find('\n') + 1));
    for (std::string line; std::getline(lines, line);)
      EXPECT_NE(e.Article.find(SquashBlanks(line)), std::string::npos) << line;
  }
}

}  // namespace
