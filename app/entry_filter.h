// The filter of the history and favourites lists: a headword matches when it holds
// the typed text, ignoring case and diacritics ("fisier" matches "fişier" and
// "Fișier", "CASA" matches "casă").
#pragma once

#include <QString>

// The text with its letters lowered and their diacritics taken off.
QString FoldForFilter(const QString& text);
// Whether headword holds filter once both are folded (an empty filter holds everywhere).
bool EntryMatchesFilter(const QString& headword, const QString& filter);
