#include "app/lookup_rule.h"

#include <string>

#include "dataset/alp_table.h"
#include "platform/ui/ansi_text.h"

bool LocateByStep(TALPTable& table, const char* keyField, const QString& text, TLookupStep step) {
  const std::string key = ToAnsiKey(text).toStdString();
  switch (step) {
    case TLookupStep::Exact:
      return table.Locate(keyField, TVariant(key), loPartialKey);
    case TLookupStep::Folded:
      return table.LocateFolded(key);
  }
  return false;
}

bool LocateByRule(TALPTable& table, const char* keyField, const QString& text) {
  for (TLookupStep step : kLookupSteps)
    if (LocateByStep(table, keyField, text, step)) return true;
  return false;
}
