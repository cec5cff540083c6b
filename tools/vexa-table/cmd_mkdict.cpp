// vexa-table mkdict [--en-ro SOURCE]... [--ro-en SOURCE]... [--en SOURCE]... [--ro SOURCE]... --out DIR
// Builds the dictionary tables er.dat/er.dx/er.MB (English -> Romanian) and
// re.dat/re.dx/re.MB (Romanian -> English): one record per headword, its
// whole article in the memo file. Each direction is made from the sources
// given for it plus the inversion of the other direction's sources; an
// explanatory source (--en, --ro) adds to its own language's direction only. The new
// files are written into a set folder of their own, which becomes the current
// one only when all are complete (dictionary/file_set.h); any failure, and
// Ctrl+C or SIGTERM, leaves DIR as it was (exit 3).
#include <signal.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/codepage/codepage.h"
#include "dictionary/builder.h"
#include "dictionary/dict_text.h"
#include "dictionary/file_set.h"
#include "dictionary/fold_index.h"
#include "dictionary/progress.h"
#include "dictionary/search_index_job.h"
#include "dictionary/source.h"
#include "engine/tbl.h"
#include "tools/vexa-table/command.h"

namespace {

constexpr int kTrimThreshold = 1 << 20;  // bytes free at the top of a heap kept, at most

constexpr const char* kHelp =
    "usage: vexa-table mkdict [--en-ro SOURCE]... [--ro-en SOURCE]... [--en SOURCE]...\n"
    "                         [--ro SOURCE]... --out DIR [--verbose | --skipped FILE]\n"
    "                         [--no-search-index]\n"
    "Builds er.dat/er.dx (English->Romanian) and re.dat/re.dx (Romanian->English) in DIR,\n"
    "each with its article memo file (er.MB, re.MB), its folded side index\n"
    "(er-fold.dat/er-fold.dx, re-fold.dat/re-fold.dx) and the search index of its\n"
    "headwords and articles (er.fts, re.fts; see search). One record per headword: the\n"
    "headword, the short translation (the beginning of the article) and the whole\n"
    "article (ARTICOL, UTF-8, exactly as the source has it once markup is removed).\n"
    "Each direction takes the sources given for it and the inversion of the other's.\n"
    "  --en-ro SOURCE  English->Romanian source; may be repeated\n"
    "  --ro-en SOURCE  Romanian->English source; may be repeated\n"
    "  --en SOURCE     English explanatory source (English definitions of English\n"
    "                  headwords): added to er.dat only, never turned around; may be repeated\n"
    "  --ro SOURCE     Romanian explanatory source: added to re.dat only; may be repeated\n"
    "  --name NAME     names the dictionary of the source that follows; once one is\n"
    "                  named, every article holds one block per source, in the order\n"
    "                  given, under a line with its name (an unnamed one: its file name),\n"
    "                  and the short translation comes from the first bilingual one\n"
    "  --out DIR       folder for the files (created when missing)\n"
    "  --verbose       name every entry left out or changed (reason TAB entry) on stdout\n"
    "  --skipped FILE  the same list written to FILE\n"
    "At least one source is given; each direction is also made by inversion (the terms of\n"
    "its translations as headwords). When a direction made only by inversion would\n"
    "pass the format's limit, it is left out with a warning and the other is built.\n"
    "SOURCE, told by its name:\n"
    "  NAME.ifo        StarDict (.idx or .idx.gz, .dict or .dict.dz, .syn beside it)\n"
    "  NAME.dsl[.dz]   DSL (UTF-16 or UTF-8)\n"
    "  NAME.xdxf       XDXF\n"
    "  NAME.index      dictd (.dict or .dict.dz beside it)\n"
    "  anything else   TSV (UTF-8, one \"headword<TAB>translation\" per line)\n"
    "Headwords and short translations are stored in Windows-1250, headwords in lower\n"
    "case; a character Windows-1250 lacks is stored there as its closest letters (IPA\n"
    "and other scripts left out of headwords). Articles keep the exact text.\n"
    "A headword column is as wide as its longest headword, at most 255 bytes; longer\n"
    "headwords are left out and named (--verbose, --skipped). The files in DIR are\n"
    "replaced only when every new file is complete; on any failure, Ctrl+C or SIGTERM\n"
    "(exit 3) DIR keeps its old files. Each build is a hidden set folder\n"
    "(DIR/.vexa-set-STAMP) behind one pointer (DIR/.vexa-set), switched by one rename;\n"
    "the names in DIR are links through it, and a program that opened a table reads\n"
    "its build to the end. While another program writes one of the tables, mkdict\n"
    "waits up to 3 s, then refuses (exit 3). --no-search-index leaves the search\n"
    "indexes out (a quicker build; search then reads every article), removing those\n"
    "of an older build.\n";

struct TMkdictOptions {
  std::vector<std::string> EnRo, RoEn;
  std::vector<std::string> En, Ro;  // explanatory, never turned around
  // Every source in the order given, with its flag and the name given before it.
  struct TSource {
    std::string Flag, Path, Name;
  };
  std::vector<TSource> Sources;
  bool Named = false;  // some source has a --name
  std::string Out;
  bool Verbose = false;
  bool SearchIndex = true;
  std::string Skipped;  // file listing every entry left out or changed
};

// Answers 0 to go on, -1 when help was shown, or the exit code to end with.
int ParseOptions(const std::vector<std::string>& args, TMkdictOptions& o) {
  std::string name;  // the --name for the next source
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return -1;
    }
    if (a == "--verbose") {
      o.Verbose = true;
      continue;
    }
    if (a == "--no-search-index") {
      o.SearchIndex = false;
      continue;
    }
    if (a != "--en-ro" && a != "--ro-en" && a != "--en" && a != "--ro" && a != "--out" &&
        a != "--skipped" && a != "--name")
      return UsageError("mkdict", "unknown argument " + a);
    if (i + 1 >= args.size() || args[i + 1].empty())
      return UsageError("mkdict", a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--name") {
      if (!name.empty()) return UsageError("mkdict", "--name twice before a source");
      if (v.find_first_of("\r\n") != std::string::npos)
        return UsageError("mkdict", "a --name cannot hold a line break");
      name = v;
      o.Named = true;
      continue;
    }
    if (a == "--en-ro" || a == "--ro-en" || a == "--en" || a == "--ro") {
      o.Sources.push_back({a, v, name.empty() ? BaseNameOf(v) : name});
      name.clear();
    }
    if (a == "--en-ro") o.EnRo.push_back(v);
    else if (a == "--ro-en") o.RoEn.push_back(v);
    else if (a == "--en") o.En.push_back(v);
    else if (a == "--ro") o.Ro.push_back(v);
    else if (a == "--skipped") o.Skipped = v;
    else if (!o.Out.empty()) return UsageError("mkdict", "more than one --out");
    else o.Out = v;
  }
  if (!name.empty()) return UsageError("mkdict", "--name " + name + " names no source");
  if (o.EnRo.empty() && o.RoEn.empty() && o.En.empty() && o.Ro.empty())
    return UsageError("mkdict", "no source (--en-ro, --ro-en, --en or --ro)");
  if (o.Out.empty()) return UsageError("mkdict", "--out DIR missing");
  if (o.Verbose && !o.Skipped.empty())
    return UsageError("mkdict", "--verbose and --skipped together");
  return 0;
}

int Fail(const std::string& message) {
  return ReportError("mkdict", message, kExitRefused);
}

// Feeds the sources to the builder in the order given, each to its direction
// (an explanatory one never turned around), each a dictionary of its own when
// some are named. Returns false (error set) when a source cannot be read or
// gives no entries. entriesRead: the entries of --en-ro, --ro-en, --en, --ro.
bool LoadSources(const TMkdictOptions& o, TDictionaryBuilder& dict, TSkipLog& skips,
                 int64_t entriesRead[4], std::string* error) {
  static const char* kFlags[] = {"--en-ro", "--ro-en", "--en", "--ro"};
  for (const TMkdictOptions::TSource& source : o.Sources) {
    const int flag = static_cast<int>(std::find(kFlags, kFlags + 4, source.Flag) - kFlags);
    const bool enRo = flag == 0 || flag == 2, turnAround = flag < 2;
    dict.SetEnglishRomanian(enRo);
    dict.SetTurnAround(turnAround);
    if (o.Named) dict.BeginSource(source.Name, turnAround);
    const std::string& path = source.Path;
    int64_t entries = 0;
    try {
      if (!ReadDictSource(path, &dict, &skips, &entries, error)) return false;
      dict.Flush();  // every entry of the source stored: a refusal is this source's
    } catch (const TBuildRefused& refused) {
      *error = path + ": " + refused.what();
      return false;
    }
    if (entries == 0) {
      *error = path + ": no dictionary entries in it";
      return false;
    }
    entriesRead[flag] += entries;
  }
  return true;
}

// A value that tells this build's files from those of any other build.
uint32_t NewStamp() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  uint64_t v =
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  v ^= static_cast<uint64_t>(::getpid()) << 32;
  v ^= v >> 29;
  v *= 0xBF58476D1CE4E5B9ull;
  v ^= v >> 32;
  const uint32_t stamp = static_cast<uint32_t>(v);
  return stamp != 0 ? stamp : 1;
}

// The files of a direction: table, index, memo file, folded side index, search index.
std::vector<std::string> FilesOf(const TDirectionLayout& l) {
  return {l.TableFile, l.IndexFile, l.MemoFile, l.FoldTableFile, l.FoldIndexFile, l.SearchFile};
}

// Writes a direction's table, index, memo file, folded side index and (when
// searchIndex) search index under temporary names of files, then releases its pairs.
int WriteDirection(TFileSet& files, TDictDirection& d, uint32_t stamp, bool searchIndex) {
  const TDirectionLayout& l = d.Layout();
  // The memo file goes in place before its table.
  const std::string memo = files.Add(l.MemoFile);
  const std::string data = files.Add(l.TableFile, true), index = files.Add(l.IndexFile);
  // The search index is written on a thread of its own while the table is.
  TSearchIndexJob search;
  std::string error;
  if (searchIndex && !search.Start(files.Add(l.SearchFile), kDictCodePage, &error))
    return Fail(files.FinalPath(l.SearchFile) + ": " + error);
  TResult r = d.Write(data, index, memo, stamp, searchIndex ? &search : nullptr);
  d.Release();
  if (r != tblOk) return Fail(files.FinalPath(l.TableFile) + ": " + TblResultMessage(r));
  // The folded side index, read from the table just written, stamped like the pair; the
  // format holds it wherever it holds the table (see dictionary/fold_index.h).
  const std::string foldData = files.Add(l.FoldTableFile, true);
  const std::string foldIndex = files.Add(l.FoldIndexFile);
  r = WriteFoldedIndex(data, foldData, foldIndex, stamp);
  if (r != tblOk) return Fail(files.FinalPath(l.FoldTableFile) + ": " + TblResultMessage(r));
  if (searchIndex && !search.Finish(&error))
    return Fail(files.FinalPath(l.SearchFile) + ": " + error);
  if (!searchIndex) files.Drop(l.SearchFile);
  return kExitOk;
}

// The outcome of planning a direction (TDictDirection::Plan).
struct TPlanned {
  TDictDirection* Direction;
  bool OwnSources;
  bool Ok = false;
  std::string Error;
};

// Answers the exit code when a direction's plan failed and the build cannot go
// on (a direction with sources of its own), else kExitOk; a direction made
// only by turning the other around is left out with a warning.
int Decide(TPlanned& p, const std::string& out, std::vector<TDictDirection*>* leftOut) {
  if (p.Ok) return kExitOk;
  if (p.OwnSources) return Fail(p.Error + "; " + out + " left as it was");
  std::fprintf(stderr,
               "vexa-table mkdict: warning: %s left out, made only by turning the other "
               "direction around: %s\n",
               p.Direction->Layout().TableFile.c_str(), p.Error.c_str());
  p.Direction->Release();
  leftOut->push_back(p.Direction);
  return kExitOk;
}

// Plans both directions and writes them under temporary names, then puts
// them in place together; the files of a direction left out are removed with
// them, so no older build's stay beside. The second direction is sorted and
// written on a thread of its own while the first is written; nothing is put in
// place unless both plans hold.
int WriteFiles(const std::string& out, std::vector<TPlanned>& plans, bool searchIndex,
               std::vector<TDictDirection*>* written, std::vector<TDictDirection*>* leftOut) {
  TPlanned &first = plans[0], &second = plans[1];
  first.Ok = first.Direction->Plan(&first.Error);
  if (int code = Decide(first, out, leftOut); code != kExitOk) return code;
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) return Fail("cannot create " + out + ": " + ec.message());
  const uint32_t stamp = NewStamp();
  TFileSet files(out);
  std::string error;
  if (!files.Begin(&error)) return Fail(error + "; " + out + " left as it was");
  // Waited for before files goes: it writes there.
  auto secondJob = std::async(std::launch::async, [&files, &second, stamp, searchIndex] {
    second.Ok = second.Direction->Plan(&second.Error);
    return second.Ok ? WriteDirection(files, *second.Direction, stamp, searchIndex) : kExitOk;
  });
  int code = first.Ok ? WriteDirection(files, *first.Direction, stamp, searchIndex) : kExitOk;
  const int secondCode = secondJob.get();
  if (code != kExitOk) return code;
  if (first.Ok) written->push_back(first.Direction);
  if (code = Decide(second, out, leftOut); code != kExitOk) return code;
  if (second.Ok) {
    if (secondCode != kExitOk) return secondCode;
    written->push_back(second.Direction);
  }
  if (written->empty()) return Fail("no direction could be built; " + out + " left as it was");
  for (TDictDirection* d : *leftOut)
    for (const std::string& name : FilesOf(d->Layout())) files.Drop(name);
  if (BuildStopRequested()) throw TBuildStopped();
  if (!files.Commit(&error)) return Fail(error + "; " + out + " left as it was");
  return kExitOk;
}

// As WriteFiles; a folder it had to create is removed again when the build fails.
int WriteAll(const std::string& out, std::vector<TPlanned>& plans, bool searchIndex,
             std::vector<TDictDirection*>* written, std::vector<TDictDirection*>* leftOut) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(out, ec);
  int code = kExitRefused;
  try {
    code = WriteFiles(out, plans, searchIndex, written, leftOut);
  } catch (const TBuildStopped&) {
    if (!existed) std::filesystem::remove(out, ec);  // only when empty
    throw;
  }
  if (code != kExitOk && !existed) std::filesystem::remove(out, ec);
  return code;
}

// Ctrl+C and SIGTERM, while it lives, ask the build to stop (RequestBuildStop);
// the handlers before it are put back as it goes.
class TStopOnSignals {
 public:
  TStopOnSignals() {
    struct sigaction stop {};
    stop.sa_handler = [](int) { RequestBuildStop(); };
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGINT, &stop, &oldInt_);
    ::sigaction(SIGTERM, &stop, &oldTerm_);
  }
  ~TStopOnSignals() {
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  TStopOnSignals(const TStopOnSignals&) = delete;
  TStopOnSignals& operator=(const TStopOnSignals&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

void PrintDirection(const TDictDirection& b) {
  const TDirectionStats& s = b.Stats();
  std::printf("%s: %lld records, %lld headwords, %lld merged, %lld repeated articles kept once\n",
              b.Layout().TableFile.c_str(), static_cast<long long>(s.Records),
              static_cast<long long>(s.Headwords), static_cast<long long>(s.Merged),
              static_cast<long long>(s.Repeats));
}

void PrintSkips(const TSkipLog& skips) {
  std::printf("skipped or changed: %lld\n", static_cast<long long>(skips.Total()));
  for (const auto& [reason, r] : skips.Reasons()) {
    std::printf("  %s: %lld\n", reason.c_str(), static_cast<long long>(r.Count));
    for (const std::string& example : r.Examples) std::printf("    e.g. %s\n", example.c_str());
  }
}

int BuildDictionary(const TMkdictOptions& o);

int RunMkdict(const std::vector<std::string>& args) {
  TMkdictOptions o;
  int parsed = ParseOptions(args, o);
  if (parsed != 0) return parsed < 0 ? kExitOk : parsed;
  const TStopOnSignals stopOnSignals;
  PrepareSearchIndexJobs();
#ifdef __GLIBC__
  // The build's threads free much memory as they go; past 1 MiB free at the top of a
  // heap it goes back to the system at once (the fixed threshold also keeps large blocks
  // in memory of their own, given back when freed), which keeps the peak near what the
  // build holds.
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
  try {
    return BuildDictionary(o);
  } catch (const TBuildStopped&) {
    return Fail("stopped by a signal; " + o.Out + " left as it was");
  }
}

int BuildDictionary(const TMkdictOptions& o) {

  if (!IsKnownCodePage(kDictCodePage))
    return Fail(std::string("this system cannot convert text to ") + kDictCodePage +
                " (iconv lacks the conversion); " + o.Out + " left as it was");
  TSkipLog skips;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> listing(nullptr, &std::fclose);
  if (!o.Skipped.empty()) {
    std::vector<std::string> inputs = o.EnRo;
    inputs.insert(inputs.end(), o.RoEn.begin(), o.RoEn.end());
    if (std::string clash = OutputOverInput(o.Skipped, inputs); !clash.empty())
      return Fail("--skipped " + clash + "; nothing was written");
    listing.reset(std::fopen(o.Skipped.c_str(), "w"));
    if (!listing) return Fail("cannot write " + o.Skipped + "; " + o.Out + " left as it was");
    skips.SetListing(listing.get());
  } else if (o.Verbose) {
    skips.SetListing(stdout);
  }
  TDictionaryBuilder dict(&skips);
  int64_t read[4] = {0, 0, 0, 0};
  std::string error;
  if (!LoadSources(o, dict, skips, read, &error) || !dict.Healthy(&error))
    return Fail(error + "; " + o.Out + " left as it was");
  dict.DoneReading();
#ifdef __GLIBC__
  malloc_trim(0);  // what reading freed inside the heaps goes back before writing starts
#endif
  // A direction made only by turning the other around is left out when it would
  // pass the format's limit; any other failure leaves o.Out as it was.
  std::vector<TPlanned> plans;
  for (TDictDirection* d : {&dict.EnRo(), &dict.RoEn()}) {
    const bool enRo = d == &dict.EnRo();
    // Sources that give this direction entries: its own, and the other's bilingual ones.
    const bool fed = !o.EnRo.empty() || !o.RoEn.empty() || !(enRo ? o.En : o.Ro).empty();
    if (fed && d->PairCount() == 0 && !d->TurnedOver())
      return Fail("no usable entries for " + d->Layout().TableFile + "; " + o.Out +
                  " left as it was");
    const bool own = !(enRo ? o.EnRo : o.RoEn).empty() || !(enRo ? o.En : o.Ro).empty();
    plans.push_back({d, own, false, {}});
  }
  std::vector<TDictDirection*> directions, leftOut;
  // The list is complete once reading is done: a failed write of it stops before DIR is touched.
  if (listing && (std::fflush(listing.get()) != 0 || std::ferror(listing.get())))
    return Fail("cannot write " + o.Skipped + " (" + std::strerror(errno) + "); " + o.Out +
                " left as it was");
  if (int code = WriteAll(o.Out, plans, o.SearchIndex, &directions, &leftOut); code != kExitOk)
    return code;
  std::printf("entries read: %lld (en-ro %lld, ro-en %lld",
              static_cast<long long>(read[0] + read[1] + read[2] + read[3]),
              static_cast<long long>(read[0]), static_cast<long long>(read[1]));
  if (!o.En.empty() || !o.Ro.empty())
    std::printf(", en %lld, ro %lld", static_cast<long long>(read[2]),
                static_cast<long long>(read[3]));
  std::printf(")\n");
  for (TDictDirection* d : directions) PrintDirection(*d);
  for (TDictDirection* d : leftOut) std::printf("%s: left out\n", d->Layout().TableFile.c_str());
  PrintSkips(skips);
  if (listing && (std::fflush(listing.get()) != 0 || std::ferror(listing.get())))
    return Fail("the tables are in place, but " + o.Skipped + " could not be written (" +
                std::strerror(errno) + ")");
  return kExitOk;
}

TCommandRegistrar reg("mkdict", "build the dictionary tables er.dat/er.dx and re.dat/re.dx",
                      &RunMkdict);

}  // namespace
