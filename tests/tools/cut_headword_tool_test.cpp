// mkdict cuts the headword column where that gives the smaller table; a cut headword
// is found by every lookup of vexa-table and shown whole in its output: locate's JSON
// values, --article, --fold, search hits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/tbl.h"
#include "tool_run.h"

namespace {

using tooltest::RecNoOf;
using tooltest::RunTool;

// 3,000 headwords, one in ten of them long (56 bytes and more, sharing their first 40).
std::string ManyHeadwordsTsv() {
  std::string tsv;
  char line[160];
  for (int i = 0; i < 3000; ++i) {
    const int n =
        i % 10 == 0
            ? std::snprintf(line, sizeof line,
                            "exceedingly long phrase that goes on and on number %05d\tlung %d\n", i, i)
            : std::snprintf(line, sizeof line, "word%05d\tcuvant %d\n", i, i);
    tsv.append(line, static_cast<size_t>(n));
  }
  tsv += "Ştiinţă exceedingly long phrase that goes on and on\tscience\n";
  return tsv;
}

// Writes tsv as dir/s.tsv and builds dir/out from it with mkdict; true when it exits 0.
bool BuildFromTsv(const tb::TTempDir& dir, const std::string& tsv) {
  FILE* f = std::fopen(dir.PathOf("s.tsv").c_str(), "w");
  if (!f) return false;
  const bool written = std::fwrite(tsv.data(), 1, tsv.size(), f) == tsv.size();
  if (std::fclose(f) != 0 || !written) return false;
  return RunTool(dir, {"mkdict", "--en-ro", dir.PathOf("s.tsv"), "--out", dir.PathOf("out")})
             .exitCode == 0;
}

TEST(CutHeadwordTool, MkdictCutsLongHeadwordsAndEveryOutputShowsThemWhole) {
  tb::TTempDir dir;
  ASSERT_TRUE(BuildFromTsv(dir, ManyHeadwordsTsv()));
  const std::string er = dir.PathOf("out/er.dat");
  const tooltest::TRun info = RunTool(dir, {"info", er});
  EXPECT_NE(info.out.find("ENGLEZA  ftString          24"), std::string::npos) << info.out;

  const std::string whole = "exceedingly long phrase that goes on and on number 02990";
  tooltest::TRun run = RunTool(dir, {"locate", er, "exceedingly long phrase that goes on and on number 0299"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"ENGLEZA\": \"" + whole + "\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"ROMANA\": \"lung 2990\""), std::string::npos) << run.out;
  run = RunTool(dir, {"locate", er, whole, "--article"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, whole + "\nlung 2990\n");
  run = RunTool(dir, {"locate", er, whole + "0"});
  EXPECT_EQ(run.exitCode, 1) << run.out;
  // Folded: the key without diacritics, punctuation or spaces, past both columns.
  run = RunTool(dir, {"locate", er, "stiintaexceedinglylongphrasethatgoes", "--fold"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("ştiinţă exceedingly long phrase that goes on and on"), std::string::npos)
      << run.out;
  run = RunTool(dir, {"search", er, "lung", "2990"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"headword\": \"" + whole + "\""), std::string::npos) << run.out;
}

// Runs of equal cut headwords move whole into the next block and leave short blocks
// behind; the search index names every record by the number locate gives it.
TEST(CutHeadwordTool, SearchHitsNameTheRecordsLocateFindsPastShortBlocks) {
  tb::TTempDir dir;
  std::string tsv;
  char line[160];
  for (int i = 0; i < 3000; ++i) {
    int n = std::snprintf(line, sizeof line, "w%05d\tp%05d\n", i, i);
    tsv.append(line, static_cast<size_t>(n));
    // Every 50th, a run of three headwords whose first 24 bytes are the same.
    for (int k = 0; i % 50 == 0 && k < 3; ++k) {
      n = std::snprintf(line, sizeof line, "w%05d and a long tail goes on, %d\tt%05d%d\n", i, k, i, k);
      tsv.append(line, static_cast<size_t>(n));
    }
  }
  ASSERT_TRUE(BuildFromTsv(dir, tsv));
  const std::string er = dir.PathOf("out/er.dat");
  for (const char* word : {"p00007", "t000502", "t014501", "p02222", "t029500", "p02999"}) {
    const tooltest::TRun hit = RunTool(dir, {"search", er, word, "--limit", "1"});
    ASSERT_EQ(hit.exitCode, 0) << word << hit.err;
    const size_t headwordAt = hit.out.find("\"headword\": \"");
    ASSERT_NE(headwordAt, std::string::npos) << hit.out;
    const std::string headword =
        hit.out.substr(headwordAt + 13, hit.out.find('"', headwordAt + 13) - headwordAt - 13);
    const tooltest::TRun found = RunTool(dir, {"locate", er, headword});
    ASSERT_EQ(found.exitCode, 0) << headword;
    EXPECT_EQ(RecNoOf(hit.out), RecNoOf(found.out)) << word << "\n" << hit.out << found.out;
    EXPECT_NE(hit.out.find(word), std::string::npos) << word << "\n" << hit.out;
  }
}

}  // namespace
