/*
 * Turns lines of tab-separated text into dictionary entries, one at a time as they are read. The
 * head of the file is first compared with the marks of other formats, so that a misnamed file is
 * refused before any entry reaches the sink. After that a bad line is skipped, while a read
 * failure ends the run with false, when earlier entries have already been handed over.
 */
#include "dictionary/tsv.h"

#include <algorithm>
#include <vector>

#include "dictionary/dict_text.h"
#include "dictionary/progress.h"

namespace {

// What a TSV-named file looks like instead, or empty when it may be TSV.
std::string NotTsvBecause(const std::string& head) {
  std::string_view h = head;
  if (StartsWith(h, "\xEF\xBB\xBF")) h.remove_prefix(3);
  if (StartsWith(h, "StarDict's dict ifo file"))
    return "a StarDict .ifo file (give it with its .ifo name)";
  if (StartsWith(h, "\xFF\xFE") || StartsWith(h, "\xFE\xFF"))
    return "UTF-16 text (a DSL dictionary is read under a .dsl name)";
  if (h.find('\0') != std::string_view::npos) return "binary data";
  // For a head of blanks alone the search gives npos; the limit turns that into an empty view,
  // where substr would throw.
  std::string_view t = h.substr(std::min(h.find_first_not_of(" \t\r\n"), h.size()));
  if (StartsWith(t, "<?xml") || StartsWith(t, "<xdxf"))
    return "XML (an XDXF dictionary is read under a .xdxf name)";
  if (StartsWith(t, "#NAME")) return "a DSL dictionary (give it with its .dsl name)";
  return {};
}

}  // namespace

bool ReadTsv(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
             std::string* error) {
  TLineReader lines(path, skips);
  if (!lines.Open(error)) return false;
  const std::string notTsv = NotTsvBecause(std::string(lines.Head()));
  if (!notTsv.empty()) {
    *error = path + ": read as TSV by its name, but it is " + notTsv;
    return false;
  }
  const int64_t size = FileSize(path);
  sink->Expect(size * (lines.Compressed() ? 4 : 1));
  TProgress progress("reading " + BaseNameOf(path), size);
  std::vector<std::string> translations;
  std::string_view line;
  for (int64_t lineNo = 0; lines.Next(&line); progress.Advance(lines.Offset()), ++lineNo) {
    if (lineNo == 0 && StartsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);  // byte-order mark
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      std::string squashed = SquashBlanks(line);
      if (!squashed.empty() && squashed[0] != '#') skips->Add("TSV line without a tab", squashed);
      continue;
    }
    std::string headword = SquashBlanks(line.substr(0, tab));
    // A line is dropped silently only when it is blank throughout. An empty headword beside a
    // translation is still passed on.
    if (headword.empty() && SquashBlanks(line).empty()) continue;
    if (!headword.empty() && headword[0] == '#') continue;
    size_t end = line.find('\t', tab + 1);
    translations.clear();
    // Only the second column is taken: in "a TAB b TAB c" the tabs are at 1 and 3, so one byte
    // from 2 is read, "b".
    std::string translation =
        SquashBlanks(line.substr(tab + 1, end == std::string_view::npos ? end : end - tab - 1));
    if (!translation.empty()) translations.push_back(std::move(translation));
    ++*entries;
    sink->Entry(headword, translations, {});
  }
  // Next answers false at the end and on failure alike; this tells them apart.
  if (lines.Failed()) {
    *error = lines.Error();
    return false;
  }
  return true;
}
