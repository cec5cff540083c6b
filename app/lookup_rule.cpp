/*
 * Converts the text to the tables' code page, then lets one step move the table: a prefix search,
 * the folded index, or the word forms, whose headword is located in turn. A step that finds a
 * record leaves the table on it, so trying the steps in order can end at the first success.
 */
#include "app/lookup_rule.h"

#include <string>

#include "dataset/alp_table.h"
#include "dataset/word_form_lookup.h"
#include "platform/ui/ansi_text.h"

namespace {

bool LocateWordForm(TALPTable& table, const char* keyField, const std::string& key,
                    TWordFormLookup* forms) {
  if (!forms || !forms->Forms()) return false;
  const std::string headword = forms->HeadwordOf(key);
  if (headword.empty()) return false;
  // The first headword beginning with the one found is that headword itself.
  return table.Locate(keyField, TVariant(headword), loPartialKey) &&
         table.FieldByName(keyField)->AsString() == headword;
}

}  // namespace

bool LocateByStep(TALPTable& table, const char* keyField, const QString& text, TLookupStep step,
                  TWordFormLookup* forms) {
  const std::string key = ToAnsiKey(text).toStdString();
  switch (step) {
    case TLookupStep::Exact:
      return table.Locate(keyField, TVariant(key), loPartialKey);
    case TLookupStep::Folded:
      return table.LocateFolded(key);
    case TLookupStep::WordForm:
      return LocateWordForm(table, keyField, key, forms);
  }
  // Reached only by a value outside the enumeration, as each case above returns.
  return false;
}

bool LocateByRule(TALPTable& table, const char* keyField, const QString& text,
                  TWordFormLookup* forms) {
  for (TLookupStep step : kLookupSteps)
    if (LocateByStep(table, keyField, text, step, forms)) return true;
  return false;
}
