/*
 * Compares folded text: canonical decomposition splits ș into s and a combining mark, the marks
 * are dropped, then case is folded before a substring search.
 */
#include "app/entry_filter.h"

QString FoldForFilter(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString folded;
  folded.reserve(decomposed.size());
  for (const QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing) folded.append(c);
  return folded.toCaseFolded();
}

bool EntryMatchesFilter(const QString& headword, const QString& filter) {
  return filter.isEmpty() || FoldForFilter(headword).contains(FoldForFilter(filter));
}
