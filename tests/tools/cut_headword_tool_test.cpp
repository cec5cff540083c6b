// mkdict cuts the headword column where that gives the smaller table; a cut headword
// is found by every lookup of vexa-table and shown whole in its output: locate's JSON
// values, --article, --fold, search hits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/tbl.h"
#include "tool_run.h"

namespace {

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

TEST(CutHeadwordTool, MkdictCutsLongHeadwordsAndEveryOutputShowsThemWhole) {
  tb::TTempDir dir;
  FILE* f = std::fopen(dir.PathOf("s.tsv").c_str(), "w");
  ASSERT_NE(f, nullptr);
  const std::string tsv = ManyHeadwordsTsv();
  std::fwrite(tsv.data(), 1, tsv.size(), f);
  std::fclose(f);
  ASSERT_EQ(RunTool(dir, {"mkdict", "--en-ro", dir.PathOf("s.tsv"), "--out", dir.PathOf("out")})
                .exitCode,
            0);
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

}  // namespace
