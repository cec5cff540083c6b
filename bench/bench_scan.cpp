// Scanning a dBASE table of 1 000 000 records: the engine's TblNext + TblGetField
// over every field of every record, against reading the same file with plain
// read() calls of the engine's block size. Prints the throughput ratio
// (at least a fifth of the raw read speed; goal: half of it or better).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/tbl.h"

namespace {

constexpr int kRecords = 1000000;

struct TColumn {
  const char* name;
  char type;
  uint8_t width, decimals;
};
constexpr TColumn kColumns[] = {
    {"NAME", 'C', 20, 0}, {"QTY", 'N', 6, 0}, {"PRICE", 'N', 10, 2},
    {"BORN", 'D', 8, 0},  {"OK", 'L', 1, 0},  {"CODE", 'N', 11, 0},
};

int RecordSize() {
  int n = 1;
  for (const auto& c : kColumns) n += c.width;
  return n;
}

void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}

// One stored record with values that vary by i.
std::string Record(int i) {
  char buf[128];
  std::snprintf(buf, sizeof buf, " %-20.20s%6d%10.2f%04d%02d%02d%c%11d",
                ("name" + std::to_string(i)).c_str(), i % 30000, i * 0.25, 1950 + i % 70,
                1 + i % 12, 1 + i % 28, i % 2 ? 'T' : 'F', i * 7);
  return std::string(buf, RecordSize());
}

// Writes the table once per run; answers its path.
std::string BuildTable() {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vexa-bench-scan-" + std::to_string(::getpid()) + ".dbf"))
                               .string();
  const size_t columns = std::size(kColumns);
  const uint16_t headerLength = static_cast<uint16_t>(32 + 32 * columns + 1);
  std::string head(headerLength, '\0');
  head[0] = 3;
  head[1] = 126, head[2] = 12, head[3] = 15;
  const uint32_t count = kRecords;
  std::memcpy(&head[4], &count, 4);
  Put16(head, 8, headerLength);
  Put16(head, 10, static_cast<uint16_t>(RecordSize()));
  for (size_t i = 0; i < columns; ++i) {
    char* d = &head[32 + 32 * i];
    std::memcpy(d, kColumns[i].name, std::strlen(kColumns[i].name));
    d[11] = kColumns[i].type;
    d[16] = static_cast<char>(kColumns[i].width);
    d[17] = static_cast<char>(kColumns[i].decimals);
  }
  head[headerLength - 1] = 0x0D;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head;
  std::string chunk;
  for (int i = 0; i < kRecords; ++i) {
    chunk += Record(i);
    if (chunk.size() > (1 << 20)) {
      out << chunk;
      chunk.clear();
    }
  }
  out << chunk << '\x1A';
  return path;
}

const std::string& TablePath() {
  static const std::string path = BuildTable();
  return path;
}

int64_t FileSize() { return static_cast<int64_t>(std::filesystem::file_size(TablePath())); }

void BM_ScanTblNextGetField(benchmark::State& state) {
  THandlePtr h;
  if (TblOpen(TablePath(), true, false, h) != tblOk) {
    state.SkipWithError("cannot open the table");
    return;
  }
  std::vector<uint8_t> image(h->DataSize);
  std::vector<uint8_t> value(64);
  int64_t records = 0, checksum = 0;
  for (auto _ : state) {
    TblFirst(h.get());
    while (TblNext(h.get(), image.data(), nullptr) == tblOk) {
      for (uint16_t f = 1; f <= h->FieldCount; ++f) {
        uint8_t blank;
        TblGetField(h.get(), f, image.data(), value.data(), &blank);
        checksum += value[0];
      }
      ++records;
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * FileSize());
  state.counters["records"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  TblClose(h);
}

void BM_RawRead(benchmark::State& state) {
  const size_t blockSize = 32768 / RecordSize() * RecordSize();  // the engine's block
  std::vector<char> block(blockSize);
  int64_t checksum = 0;
  for (auto _ : state) {
    const int fd = ::open(TablePath().c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0) checksum += block[n - 1];
    ::close(fd);
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * FileSize());
}

// The same file read one stored record per read() call, as a naive reader would.
void BM_RawReadPerRecord(benchmark::State& state) {
  std::vector<char> record(static_cast<size_t>(RecordSize()));
  int64_t checksum = 0;
  for (auto _ : state) {
    const int fd = ::open(TablePath().c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, record.data(), record.size())) > 0) checksum += record[n - 1];
    ::close(fd);
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * FileSize());
}

BENCHMARK(BM_ScanTblNextGetField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadPerRecord)->Unit(benchmark::kMillisecond);

// Console output as usual, and the time per iteration of each benchmark kept.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      real[r.run_name.function_name] = r.GetAdjustedRealTime();
      cpu[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }
  }
  std::map<std::string, double> real, cpu;
};

// Prints raw time / scan time: the scan's speed as a share of the raw read's.
void PrintRatio(const char* what, std::map<std::string, double>& times, const char* raw) {
  const double scan = times["BM_ScanTblNextGetField"], base = times[raw];
  if (scan > 0 && base > 0)
    std::printf(
        "scan/raw read speed ratio, %s: %.3f (at least 0.2, goal 0.5; scan %.1f ms, %s %.1f ms)\n",
        what, base / scan, scan, raw, base);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Wall-clock time is shown as measured; CPU time is steadier on a shared machine.
  PrintRatio("block-sized reads, real time", reporter.real, "BM_RawRead");
  PrintRatio("block-sized reads, CPU time", reporter.cpu, "BM_RawRead");
  PrintRatio("one read per record, real time", reporter.real, "BM_RawReadPerRecord");
  PrintRatio("one read per record, CPU time", reporter.cpu, "BM_RawReadPerRecord");
  std::filesystem::remove(TablePath());
  benchmark::Shutdown();
  return 0;
}
