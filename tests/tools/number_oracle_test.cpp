// dBASE numbers as their text says, checked by independent programs: tables of
// numbers at and past the 16- and 32-bit limits, written by python-dbf and by
// GDAL's ogr2ogr (tests/tools/dbf_numbers.py), dumped as JSON and compared with
// dbfread (dbf_oracle.py), exported to SQLite and compared with the dump
// (sqlite_oracle.py), and dumped as CSV with the same numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "tools/tool_run.h"

namespace {

using tb::TByteVec;
using tooltest::RunTool;
using tooltest::TRun;

class NumberOracle : public ::testing::Test {
 protected:
  std::string Python(const std::string& python, const std::string& script,
                     const std::vector<std::string>& args, int* exitCode) {
    return tooltest::RunScript(dir, python, script, args, exitCode);
  }

  // The dump of table as JSON agrees with dbfread, its SQLite export with the dump,
  // and its CSV holds the dump's numbers; returns the JSON dump.
  std::string CheckAgainstOracles(const std::string& python, const std::string& table) {
    const TRun json = RunTool(dir, {"dump", table, "--format", "json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const std::string dump = dir.Write("dump.json", TByteVec(json.out.begin(), json.out.end()));
    int exitCode = -1;
    std::string report = Python(python, "dbf_oracle.py", {table, dump}, &exitCode);
    EXPECT_EQ(exitCode, 0) << "dbfread reads otherwise:\n" << report << json.out;
    const std::string db = dir.PathOf("numbers.sqlite");
    const TRun sqlite = RunTool(dir, {"dump", table, "--format", "sqlite", "--out", db,
                                      "--table", "numbers"});
    EXPECT_EQ(sqlite.exitCode, 0) << sqlite.err;
    report = Python(python, "sqlite_oracle.py", {db, "numbers", dump}, &exitCode);
    EXPECT_EQ(exitCode, 0) << "the SQLite export differs from the dump:\n" << report;
    const TRun csv = RunTool(dir, {"dump", table});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out.find("e+"), std::string::npos) << csv.out;
    return json.out;
  }

  tb::TTempDir dir;
};

TEST_F(NumberOracle, TablesWrittenByPythonDbf) {
  const std::string python = tooltest::PythonWith("dbf dbfread sqlite3");
  if (python.empty()) GTEST_SKIP() << "python3 with dbf, dbfread and sqlite3 is not installed";
  const std::string table = dir.PathOf("numbers.dbf");
  int exitCode = -1;
  const std::string made = Python(python, "dbf_numbers.py", {"dbf", table}, &exitCode);
  ASSERT_EQ(exitCode, 0) << made;
  const std::string dump = CheckAgainstOracles(python, table);
  // Past the 16- and 32-bit kinds, whole; "*" marks are no value.
  for (const char* value : {"\"S\": 72226, \"I\": 4294967296", "\"S\": -32769, \"I\": -2147483649",
                            "\"S\": null, \"I\": null, \"D\": 150000", "\"F\": 100000}"})
    EXPECT_NE(dump.find(value), std::string::npos) << value << " in " << dump;
  const TRun csv = RunTool(dir, {"dump", table});
  EXPECT_NE(csv.out.find("\r\n72226,4294967296,0.01,-1,\r\n"), std::string::npos) << csv.out;
}

TEST_F(NumberOracle, TablesWrittenByGdal) {
  const std::string python = tooltest::PythonWith("dbfread sqlite3");
  if (python.empty()) GTEST_SKIP() << "python3 with dbfread and sqlite3 is not installed";
  if (std::system("ogr2ogr --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
  int exitCode = -1;
  const std::string made = Python(python, "dbf_numbers.py", {"gdal", dir.PathOf("gdal")}, &exitCode);
  ASSERT_EQ(exitCode, 0) << made;
  const std::string dump = CheckAgainstOracles(python, dir.PathOf("gdal/numbers.dbf"));
  for (const char* value : {"\"S\": 999999, \"I\": 99999999999", "\"W\": 9223372036854775807}",
                            "\"W\": -9223372036854775808}"})
    EXPECT_NE(dump.find(value), std::string::npos) << value << " in " << dump;
}

}  // namespace
