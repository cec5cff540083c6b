/*
 * Keeps the favourites in memory in file order, one "direction, tab, headword" line each. Load
 * fills the list; adding appends a single line to the file, while removing and clearing rewrite
 * it. The two exports write separate files, taking each article's text from the caller's function.
 */
#include "app/favourites_store.h"

#include "app/line_file.h"

namespace {

QString CsvCell(QString text) {
  // Quotes inside a cell are doubled: say "hi" is written as "say ""hi""".
  text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + text + u'"';
}

}  // namespace

void TFavouritesStore::Load() {
  FEntries.clear();
  bool cut = false;
  for (const QString& line : line_file::ReadLines(FPath, &cut)) {
    const QStringList parts = line.split(u'\t');
    // Skipped lines, and repeats of an entry, are not kept in memory, so the next Save drops them
    // from the file too.
    if (parts.size() != 2 || parts[1].isEmpty()) continue;
    if (parts[0] != u"RO-EN" && parts[0] != u"EN-RO") continue;
    const TFavourite entry{parts[0], parts[1]};
    if (!FEntries.contains(entry)) FEntries << entry;
  }
  if (cut) Save();  // the next entry then starts a line of its own
}

bool TFavouritesStore::Contains(const QString& direction, const QString& headword) const {
  return FEntries.contains(TFavourite{direction, line_file::Field(headword)});
}

bool TFavouritesStore::Toggle(const QString& direction, const QString& headword, bool* saved) {
  // The headword goes through the same Field call as in Contains, so both look for the form that
  // is stored.
  const TFavourite entry{direction, line_file::Field(headword)};
  const qsizetype at = FEntries.indexOf(entry);
  bool ok;
  if (at >= 0) {
    FEntries.removeAt(at);
    ok = Save();
  } else {
    FEntries << entry;
    ok = line_file::Append(FPath, entry.Direction + u'\t' + entry.Headword);
  }
  if (saved) *saved = ok;
  // Tells whether the entry is now a favourite, even when writing failed; that result goes to
  // saved.
  return at < 0;
}

bool TFavouritesStore::Remove(int index) {
  if (index < 0 || index >= FEntries.size()) return false;
  FEntries.removeAt(index);
  return Save();
}

bool TFavouritesStore::Clear() {
  FEntries.clear();
  return Save();
}

bool TFavouritesStore::ExportCsv(const QString& path, const TArticleText& article) const {
  QString text;
  for (const TFavourite& e : FEntries) {
    text += CsvCell(e.Headword) + u',' + CsvCell(article(e)) + QStringLiteral("\r\n");
  }
  return line_file::WriteWhole(path, text.toUtf8());
}

bool TFavouritesStore::ExportTsv(const QString& path, const TArticleText& article) const {
  QString text;
  for (const TFavourite& e : FEntries) {
    QString back = article(e);
    back.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Each entry must fit one line: an article of "a", a blank line and "b" becomes "a; b".
    back = back.split(u'\n', Qt::SkipEmptyParts).join(QStringLiteral("; "));
    text += line_file::Field(e.Headword) + u'\t' + line_file::Field(back) + u'\n';
  }
  return line_file::WriteWhole(path, text.toUtf8());
}

bool TFavouritesStore::Save() const {
  QStringList lines;
  for (const TFavourite& e : FEntries) lines << e.Direction + u'\t' + e.Headword;
  return line_file::Rewrite(FPath, lines);
}
