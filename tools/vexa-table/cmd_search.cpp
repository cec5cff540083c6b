// vexa-table search TABLE WORDS... [--limit N] [--encoding NAME]
// Full-text search in a dictionary table's articles, through the search index
// beside the table, or by reading every article when it has none.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dictionary/table_search.h"
#include "tools/vexa-table/command.h"
#include "tools/vexa-table/record_format.h"
#include "tools/vexa-table/table_open.h"

namespace {

// Parses the command line, opens the table, runs the search and prints each hit as a JSON object
// on its own line. Parsing finishes before the table is opened, so a usage error touches no file.
// The output is gathered in one string and written only after the search has succeeded, which
// leaves stdout free of partial results when the table is refused. The registrar at the end hands
// the entry function to the tool's dispatcher during static initialization.
constexpr const char* kHelp =
    "usage: vexa-table search TABLE WORDS... [--limit N] [--encoding NAME]\n"
    "Finds the records whose headword or article holds every word, as whole words,\n"
    "case and diacritics ignored (fisier finds fişier and fișier), and prints one\n"
    "line per record, best first: {\"recno\": N, \"headword\": \"...\", \"snippet\": \"...\"}.\n"
    "Headword matches come first, then the articles whose words stand closest\n"
    "together. The snippet is a short piece of the article around the words.\n"
    "TABLE is opened as the dictionary window opens it; its search index is the\n"
    "file beside it named as TABLE up to its last '.' + \".fts\" (re.dat -> re.fts).\n"
    "A table without one is searched by reading every article, which is slow; a\n"
    "note on stderr says so. A word is never read as query syntax; \"--\" ends the\n"
    "options.\n"
    "  --limit N       print at most N records (default 20, 1 to 1000000)\n"
    "  --encoding NAME code page of Paradox and EJM text (default windows-1250)\n"
    "Exit 0 with hits; 1 and \"not found\" on stderr without.\n";

constexpr long kDefaultLimit = 20;
constexpr long kMostLimit = 1000000;

struct TSearchArgs {
  std::string Table;
  std::vector<std::string> Words;
  long Limit = kDefaultLimit;
  std::string Encoding = kWindows1250;
};

// strtol clamps a number too large for a long, so it still fails the range test, and "12x" is
// refused because the parse stops at the x. The limit is overwritten even on failure, so the
// caller must stop on a nonzero answer.
int ParseLimit(const std::string& v, long* limit) {
  char* end = nullptr;
  *limit = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || *end != '\0' || *limit < 1 || *limit > kMostLimit)
    return UsageError("search", "--limit needs a count from 1 to 1000000");
  return 0;
}

// Answers 0 to go on, -1 when the help was printed, or else the exit code of a usage error.
int ParseOptions(const std::vector<std::string>& args, TSearchArgs& o) {
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && (a == "--help" || a == "-h")) {
      std::fputs(kHelp, stdout);
      return -1;
    }
    // Only the first "--" is dropped; after it even "--limit" is taken as TABLE or a word.
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--limit" || a == "--encoding")) {
      if (i + 1 >= args.size()) return UsageError("search", a + " needs a value");
      const std::string& v = args[++i];
      if (a == "--limit") {
        if (int code = ParseLimit(v, &o.Limit)) return code;
      } else if (!IsKnownCodePage(v)) {
        return UsageError("search", "unknown encoding \"" + v + "\"");
      } else {
        o.Encoding = v;
      }
    } else if (options && a.size() > 1 && a[0] == '-' && a[1] == '-') {
      // A single dash does not mark an option here, so "-5" falls through to TABLE or the words.
      return UsageError("search", "unknown option " + a);
    } else if (o.Table.empty()) {
      o.Table = a;
    } else {
      // One argument can give several words or none, so the check after the loop counts words, not
      // arguments.
      for (std::string& w : SearchWords(a)) o.Words.push_back(std::move(w));
    }
  }
  if (o.Table.empty()) return UsageError("search", "TABLE missing");
  if (o.Words.empty()) return UsageError("search", "WORDS missing");
  return 0;
}

int Refuse(const std::string& message) { return ReportError("search", message, kExitRefused); }

int RunSearch(const std::vector<std::string>& args) {
  TSearchArgs o;
  // The -1 of a printed help becomes a successful exit.
  if (int code = ParseOptions(args, o)) return code < 0 ? kExitOk : code;
  TALPTable t;
  std::vector<TTableSearchResult> results;
  // An exception from opening or searching ends as an ordinary refusal with exit code 3.
  try {
    if (!OpenTableLikeWindow(o.Table, t)) return Refuse(TblResultMessage(tblCannotOpen));
    TTableSearch search;
    std::string note, error;
    if (!search.Open(t, TableTextEncoding(t.Handle(), o.Encoding), &note, &error))
      return Refuse(error);
    // The note goes to stderr, so stdout still holds nothing but JSON lines.
    if (search.Scanned())
      std::fprintf(stderr, "vexa-table search: note: %s; every article was read, which is slow\n",
                   note.c_str());
    // ParseLimit kept the limit at 1 or more, so the cast cannot turn a negative number into a
    // huge count.
    if (!search.Find(o.Words, size_t(o.Limit), "", "", &results, &error)) return Refuse(error);
  } catch (const std::exception& e) {
    return Refuse(e.what());
  }
  if (results.empty()) {
    std::fputs("not found\n", stderr);
    return kExitNotFound;
  }
  std::string out;
  for (const TTableSearchResult& r : results) {
    out += "{\"recno\": " + std::to_string(r.RecNo) + ", \"headword\": ";
    AppendJsonString(out, r.Headword);
    out += ", \"snippet\": ";
    AppendJsonString(out, r.Snippet);
    out += "}\n";
  }
  // The result of fwrite is not looked at here; FinishOutput reports a failed write and sets the
  // exit code.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return FinishOutput("search");
}

TCommandRegistrar reg("search", "find the records whose articles hold every word", &RunSearch);

}  // namespace
