/*
 * Finds a dictionary entry by trying lookup steps in the caller's order. LocateByRule hands each
 * step to LocateByStep, which picks the table search for it, and stops at the first hit, so a
 * later step runs only when those before it found nothing. An exception from the table ends the
 * whole rule.
 */
#include "dataset/lookup_rule.h"

#include "dataset/alp_table.h"
#include "dataset/word_form_lookup.h"

namespace {

bool LocateWordForm(TALPTable& table, const std::string& key, TWordFormLookup* forms) {
  if (!forms || !forms->Forms()) return false;
  const std::string headword = forms->HeadwordOf(key);
  if (headword.empty()) return false;
  // The first headword beginning with the one found is that headword itself.
  return table.Locate(table.Fields(0)->FieldName(), TVariant(headword), loPartialKey) &&
         table.Headword() == headword;
}

}  // namespace

bool LocateByStep(TALPTable& table, const std::string& key, TLookupStep step,
                  TWordFormLookup* forms) {
  // The steps name the search column through Fields(0), so a closed table or one without fields
  // has to be turned away first.
  if (!table.Active() || table.FieldCount() == 0) return false;
  switch (step) {
    case TLookupStep::Exact:
      // Despite its name the step accepts a longer headword that begins with the key.
      return table.Locate(table.Fields(0)->FieldName(), TVariant(key), loPartialKey);
    case TLookupStep::Folded:
      return table.LocateFolded(key);
    case TLookupStep::WordForm:
      return LocateWordForm(table, key, forms);
  }
  return false;
}

std::optional<TLookupStep> LocateByRule(TALPTable& table, const std::string& key,
                                        std::span<const TLookupStep> steps,
                                        TWordFormLookup* forms) {
  for (TLookupStep step : steps)
    if (LocateByStep(table, key, step, forms)) return step;
  return std::nullopt;
}

const char* LookupStepName(TLookupStep step) {
  switch (step) {
    case TLookupStep::Exact:
      return "exact";
    case TLookupStep::Folded:
      return "folded";
    case TLookupStep::WordForm:
      return "word form";
  }
  return "";
}
