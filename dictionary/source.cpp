/*
 * Picks a reader by the file name's ending and hands the whole call on to it. SourceKindOf looks
 * at the name alone, so content that does not match is left for the chosen reader to report.
 */
#include "dictionary/source.h"

#include "dictionary/dictd.h"
#include "dictionary/dsl.h"
#include "dictionary/stardict.h"
#include "dictionary/tsv.h"
#include "dictionary/xdxf.h"

namespace {

bool EndsWithAny(const std::string& s, std::initializer_list<const char*> tails) {
  for (const char* t : tails)
    if (EndsWith(s, t)) return true;
  return false;
}

}  // namespace

TSourceKind SourceKindOf(const std::string& path) {
  if (EndsWith(path, ".index")) return TSourceKind::Dictd;
  if (EndsWith(path, ".ifo")) return TSourceKind::StarDict;
  // Endings are compared with case: "a.DSL.dz" is Dsl, while "a.Dsl" matches nothing here and ends
  // up as Tsv.
  if (EndsWithAny(path, {".dsl", ".dsl.dz", ".DSL", ".DSL.dz"})) return TSourceKind::Dsl;
  if (EndsWithAny(path, {".xdxf", ".xdxf.dz", ".XDXF"})) return TSourceKind::Xdxf;
  return TSourceKind::Tsv;
}

bool ReadDictSource(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
                    std::string* error) {
  switch (SourceKindOf(path)) {
    case TSourceKind::Dictd:
      return ReadDictd(path, sink, skips, entries, error);
    case TSourceKind::StarDict:
      return ReadStarDict(path, sink, skips, entries, error);
    case TSourceKind::Dsl:
      return ReadDsl(path, sink, skips, entries, error);
    case TSourceKind::Xdxf:
      return ReadXdxf(path, sink, skips, entries, error);
    // Tsv leaves the switch so that the function ends in a return for every value.
    case TSourceKind::Tsv:
      break;
  }
  return ReadTsv(path, sink, skips, entries, error);
}
