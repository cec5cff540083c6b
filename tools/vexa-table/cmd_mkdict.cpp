// vexa-table mkdict --en-ro SOURCE [--ro-en SOURCE] --out DIR
// Builds the dictionary tables er.dat/er.dx (English -> Romanian) and
// re.dat/re.dx (Romanian -> English). Each direction is made from the sources
// given for it plus the inversion of the other direction's sources.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/tbl.h"
#include "tools/vexa-table/command.h"
#include "tools/vexa-table/mkdict_build.h"
#include "tools/vexa-table/mkdict_source.h"

namespace {

constexpr const char* kHelp =
    "usage: vexa-table mkdict --en-ro SOURCE [--ro-en SOURCE] --out DIR\n"
    "Builds er.dat/er.dx (English->Romanian) and re.dat/re.dx (Romanian->English) in DIR,\n"
    "each with its folded side index (er-fold.dat/er-fold.dx, re-fold.dat/re-fold.dx).\n"
    "Each direction takes the sources given for it and the inversion of the other's.\n"
    "  --en-ro SOURCE  English->Romanian source; may be repeated\n"
    "  --ro-en SOURCE  Romanian->English source; may be repeated\n"
    "  --out DIR       folder for the files (created when missing)\n"
    "SOURCE is a dictd dictionary (its .index, with .dict or .dict.dz beside it)\n"
    "or a TSV file (UTF-8, one \"headword<TAB>translation\" per line).\n"
    "Text is stored in Windows-1250, headwords in lower case.\n";

struct TMkdictOptions {
  std::vector<std::string> EnRo, RoEn;
  std::string Out;
};

// Answers 0 to go on, -1 when help was shown, or the exit code to end with.
int ParseOptions(const std::vector<std::string>& args, TMkdictOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return -1;
    }
    if (a != "--en-ro" && a != "--ro-en" && a != "--out")
      return UsageError("mkdict", "unknown argument " + a);
    if (i + 1 >= args.size() || args[i + 1].empty())
      return UsageError("mkdict", a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--en-ro") o.EnRo.push_back(v);
    else if (a == "--ro-en") o.RoEn.push_back(v);
    else if (!o.Out.empty()) return UsageError("mkdict", "more than one --out");
    else o.Out = v;
  }
  if (o.EnRo.empty() && o.RoEn.empty())
    return UsageError("mkdict", "no source (--en-ro or --ro-en)");
  if (o.Out.empty()) return UsageError("mkdict", "--out DIR missing");
  return 0;
}

// Reads the sources of one direction into it and their inversion into the other.
// Answers false (message printed) when a source cannot be read.
bool LoadSources(const std::vector<std::string>& paths, TDirectionBuilder& direct,
                 TDirectionBuilder& inverse, TSkipLog& skips, int64_t* entriesRead) {
  for (const std::string& path : paths) {
    std::vector<TDictEntry> entries;
    std::string error;
    if (!ReadDictSource(path, &entries, &skips, &error)) {
      std::fprintf(stderr, "vexa-table mkdict: %s\n", error.c_str());
      return false;
    }
    *entriesRead += static_cast<int64_t>(entries.size());
    for (const TDictEntry& e : entries) {
      direct.Add(e.Headword, e.Translations, &skips);
      for (const std::string& t : e.Translations) inverse.Add(t, {e.Headword}, &skips);
    }
  }
  return true;
}

void PrintDirection(const TDirectionBuilder& b) {
  const TDirectionStats& s = b.Stats();
  std::printf(
      "%s: %lld records, %lld headwords, %lld merged, %lld overflow records, %lld split "
      "translations\n",
      b.Layout().TableFile.c_str(), static_cast<long long>(s.Records),
      static_cast<long long>(s.Headwords), static_cast<long long>(s.Merged),
      static_cast<long long>(s.Overflow), static_cast<long long>(s.SplitTexts));
}

void PrintSkips(const TSkipLog& skips) {
  std::printf("skipped or changed: %lld\n", static_cast<long long>(skips.Total()));
  for (const auto& [reason, r] : skips.Reasons()) {
    std::printf("  %s: %lld\n", reason.c_str(), static_cast<long long>(r.Count));
    for (const std::string& example : r.Examples) std::printf("    e.g. %s\n", example.c_str());
  }
}

int RunMkdict(const std::vector<std::string>& args) {
  TMkdictOptions o;
  int parsed = ParseOptions(args, o);
  if (parsed != 0) return parsed < 0 ? kExitOk : parsed;

  TDirectionBuilder er(EnglishRomanianLayout()), re(RomanianEnglishLayout());
  TSkipLog skips;
  int64_t enRoRead = 0, roEnRead = 0;
  if (!LoadSources(o.EnRo, er, re, skips, &enRoRead) ||
      !LoadSources(o.RoEn, re, er, skips, &roEnRead))
    return kExitUsage;

  std::error_code ec;
  std::filesystem::create_directories(o.Out, ec);
  for (TDirectionBuilder* b : {&er, &re}) {
    TResult r = b->Write(o.Out);
    if (r != tblOk) {
      std::fprintf(stderr, "vexa-table mkdict: %s/%s: %s\n", o.Out.c_str(),
                   b->Layout().TableFile.c_str(), TblResultMessage(r));
      return kExitRefused;
    }
  }
  std::printf("entries read: %lld (en-ro %lld, ro-en %lld)\n",
              static_cast<long long>(enRoRead + roEnRead), static_cast<long long>(enRoRead),
              static_cast<long long>(roEnRead));
  PrintDirection(er);
  PrintDirection(re);
  PrintSkips(skips);
  return kExitOk;
}

TCommandRegistrar reg("mkdict", "build the dictionary tables er.dat/er.dx and re.dat/re.dx",
                      &RunMkdict);

}  // namespace
