// The source stream of the dictionary readers: plain and gzip files read once,
// every gzip member checked to its trailer, and the text limit.
#include "dictionary/source_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/clip_text.h"
#include "engine/table_builder.h"
#include "gzip_member.h"

namespace {

using tb::TByteVec;

std::string Gzip(const std::string& text) { return GzipMember(text); }

// fromEnd counts from 1 for the last byte and must not exceed the size. A gzip member ends in 4
// bytes of CRC and 4 of length, so 8 damages the CRC and 4 the length.
std::string Flipped(std::string s, size_t fromEnd) {
  s[s.size() - fromEnd] ^= 0x01;
  return s;
}

// 20000 lines, 348890 bytes in all, built once and shared by the tests below.
const std::string kText = [] {
  std::string t;
  for (int i = 0; i < 20000; ++i) t += "word" + std::to_string(i) + "\tcuvânt\n";
  return t;
}();

TEST(SourceStream, ReadsPlainAndGzipAndRefusesWhatIsCutShortOrDamaged) {
  tb::TTempDir dir;
  const std::string gz = Gzip(kText);
  struct TCase {
    const char* name;
    std::string bytes;
    std::string text;   // what is read when it succeeds
    std::string error;  // else what the error says
  };
  // An empty error marks a case that must succeed. Without its 8 trailer bytes a member still
  // holds all its compressed text, yet it must be refused, since nothing confirms the text.
  const TCase cases[] = {
      {"plain", kText, kText, ""},
      {"gzip", gz, kText, ""},
      {"two members", gz + Gzip("more\n"), kText + "more\n", ""},
      {"one byte", "x", "x", ""},
      {"cut in the header", gz.substr(0, 5), "", "damaged or cut short"},
      {"cut in the middle", gz.substr(0, gz.size() / 2), "", "damaged or cut short"},
      {"trailer missing", gz.substr(0, gz.size() - 8), "", "damaged or cut short"},
      {"trailer cut", gz.substr(0, gz.size() - 1), "", "damaged or cut short"},
      {"bad CRC", Flipped(gz, 8), "", "damaged or cut short (incorrect data check)"},
      {"bad length", Flipped(gz, 4), "", "damaged or cut short (incorrect length check)"},
      {"garbage after", gz + "garbage", "", "bytes that are no gzip data follow"},
      {"empty", "", "", "is empty"},
  };
  for (const TCase& c : cases) {
    const std::string path = dir.Write("source", TByteVec(c.bytes.begin(), c.bytes.end()));
    std::string text, error;
    const bool ok = ReadWholeSource(path, &text, &error);
    EXPECT_EQ(ok, c.error.empty()) << c.name << ": " << error;
    if (ok) {
      // Compared inside EXPECT_TRUE so that a failure does not print both long texts.
      EXPECT_TRUE(text == c.text) << c.name;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
      // rfind from position 0 can match only at the start, so this asks whether the error begins
      // with the path.
      EXPECT_EQ(error.rfind(path, 0), 0u) << c.name << ": the file is named first";
    }
  }
}

TEST(SourceStream, FoldersAndMissingFilesHaveTheirOwnMessages) {
  tb::TTempDir dir;
  std::string text, error;
  EXPECT_FALSE(ReadWholeSource(dir.Path(), &text, &error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
  EXPECT_FALSE(ReadWholeSource(dir.PathOf("none"), &text, &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// A pipe cannot be rewound, so bytes looked at to tell gzip from plain text must be kept and used,
// not read again.
TEST(SourceStream, APipeIsReadOnceToItsEnd) {
  tb::TTempDir dir;
  const std::string fifo = dir.PathOf("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string gz = Gzip(kText);
  // Opening a FIFO for writing waits until a reader opens it, so the writer needs its own thread;
  // on the test's thread it would wait for ever.
  std::thread writer([&] {
    FILE* f = std::fopen(fifo.c_str(), "wb");
    if (!f) return;
    std::fwrite(gz.data(), 1, gz.size(), f);
    std::fclose(f);
  });
  std::string text, error;
  const bool ok = ReadWholeSource(fifo, &text, &error);
  // Joined before the checks, as the thread uses gz and fifo by reference.
  writer.join();
  EXPECT_TRUE(ok) << error;
  EXPECT_TRUE(text == kText);
}

// Runs body in a child process with its address space limited to bytes where the
// runner allows it (not under AddressSanitizer); returns the child's exit code.
template <typename TBody>
int InChildWithMemoryLimit(rlim_t bytes, TBody body) {
  // The limit is set after the fork, so it binds only the child. The child leaves by _exit, which
  // skips the exit handlers and stream buffers it inherited from the test process.
  const pid_t pid = ::fork();
  if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
#else
    (void)bytes;
#endif
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus its number, as in a shell: an abort (6) gives 134,
  // apart from the codes the body returns.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// 64 MiB of address space cannot hold the 256 MiB of text allowed, so a stream that kept what it
// read would fail here.
TEST(SourceStream, AnEndlessSourceEndsAtTheLimitInBoundedMemory) {
  // /dev/zero never ends; the stream stops at kMaxSourceText and keeps one buffer.
  const int code = InChildWithMemoryLimit(rlim_t{64} << 20, [] {
    // A failed EXPECT in the child would not reach the parent's results, so each check has its own
    // exit code: 10 for the open, 11 for too little text, 12 for the wrong error.
    TSourceStream in;
    std::string error;
    if (!in.Open("/dev/zero", &error)) return 10;
    std::vector<char> chunk(1 << 16);
    int64_t total = 0;
    for (int64_t n; (n = in.Read(chunk.data(), chunk.size())) > 0;) total += n;
    // The read that meets the limit may fail without handing over its part, so the total may fall
    // short by up to one chunk of 65536 bytes.
    if (total < kMaxSourceText - int64_t{1 << 16}) return 11;
    return in.Error().find("more than 256 MiB of text") != std::string::npos ? 0 : 12;
  });
  EXPECT_EQ(code, 0);
}

TEST(ClipText, LongTextIsCutWithItsLength) {
  struct TCase {
    std::string text, want;
  };
  const std::string sixty(60, 'a');
  // Text of 60 characters is left whole; at 61 it is cut to the first 60, and the length of the
  // full text is added.
  const TCase cases[] = {
      {"", ""},
      {sixty, sixty},
      {sixty + "b", sixty + "\u2026 (61 bytes)"},
      {std::string(30, 'x') + std::string(40, 'y'),
       std::string(30, 'x') + std::string(30, 'y') + "\u2026 (70 bytes)"},
      {[] {
         // Each ă is two bytes: 70 of them are 140 bytes, and the 60 kept are 120. The cut counts
         // characters, while the length shown counts bytes.
         std::string s;
         for (int i = 0; i < 70; ++i) s += "ă";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 60; ++i) s += "ă";
         return s + "\u2026 (140 bytes)";
       }()},
  };
  for (const TCase& c : cases) EXPECT_EQ(ClipText(c.text), c.want);
}

}  // namespace
