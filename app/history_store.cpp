/*
 * Keeps two lists: FEntries, mirrored in the file across runs, and FVisited with FCursor, which
 * serve back and forward in memory. Load should come before the first Record, because it removes a
 * cut last line that an appended line would otherwise join. Record extends both lists, while Back
 * and Forward just move the cursor.
 */
#include "app/history_store.h"

#include "app/entry_filter.h"
#include "app/line_file.h"

namespace {

QString LineOf(const THistoryEntry& e) {
  return e.When.toString(Qt::ISODate) + u'\t' + e.Direction + u'\t' + line_file::Field(e.Headword);
}

bool ParseLine(const QString& line, THistoryEntry* entry) {
  const QStringList parts = line.split(u'\t');
  // LineOf passes the headword through Field, so a tab inside it cannot make a fourth part here.
  if (parts.size() != 3 || parts[2].isEmpty()) return false;
  if (parts[1] != u"RO-EN" && parts[1] != u"EN-RO") return false;
  entry->When = QDateTime::fromString(parts[0], Qt::ISODate);
  if (!entry->When.isValid()) return false;
  entry->Direction = parts[1];
  entry->Headword = parts[2];
  return true;
}

}  // namespace

THistoryStore::THistoryStore(QString path, int bound) : FPath(std::move(path)), FBound(bound) {}

void THistoryStore::Load() {
  bool cut = false;
  FEntries.clear();
  for (const QString& line : line_file::ReadLines(FPath, &cut)) {
    THistoryEntry entry;
    if (ParseLine(line, &entry)) FEntries << entry;
  }
  const bool over = FEntries.size() > FBound;
  if (over) FEntries.remove(0, FEntries.size() - FBound);
  if (cut || over) Save();
}

bool THistoryStore::Record(const QString& direction, const QString& headword,
                           const QDateTime& when) {
  if (!FEnabled || headword.isEmpty()) return true;
  const THistoryEntry entry{when.toLocalTime(), direction, line_file::Field(headword)};
  const bool sameAsShown = FCursor >= 0 && FVisited[FCursor].Direction == direction &&
                           FVisited[FCursor].Headword == entry.Headword;
  if (sameAsShown) return true;
  // Entries after the cursor are dropped first: with A, B, C visited and the cursor back on B (1),
  // recording D leaves A, B, D and the cursor at 2. With nothing visited, FCursor is -1 and the
  // size becomes 0.
  FVisited.resize(FCursor + 1);
  FVisited << entry;
  FCursor = FVisited.size() - 1;
  FEntries << entry;
  if (FEntries.size() > FBound) {
    FEntries.remove(0, FEntries.size() - FBound);
    // Dropping the oldest entry changes the start of the file, which an append cannot do, so the
    // file is rewritten.
    return Save();
  }
  return line_file::Append(FPath, LineOf(entry));
}

QList<int> THistoryStore::NewestFirst(const QString& filter) const {
  QList<int> found;
  for (qsizetype i = FEntries.size() - 1; i >= 0; --i) {
    if (EntryMatchesFilter(FEntries[i].Headword, filter)) {
      found << int(i);
    }
  }
  return found;
}

bool THistoryStore::Remove(int index) {
  if (index < 0 || index >= FEntries.size()) return false;
  FEntries.removeAt(index);
  return Save();
}

bool THistoryStore::Clear() {
  FEntries.clear();
  FVisited.clear();
  FCursor = -1;
  return Save();
}

const THistoryEntry* THistoryStore::Back() {
  if (!CanGoBack()) return nullptr;
  // The pointer leads into FVisited and holds only until Record or Clear changes that list.
  return &FVisited[--FCursor];
}

const THistoryEntry* THistoryStore::Forward() {
  if (!CanGoForward()) return nullptr;
  return &FVisited[++FCursor];
}

bool THistoryStore::Save() const {
  QStringList lines;
  lines.reserve(FEntries.size());
  for (const THistoryEntry& e : FEntries) lines << LineOf(e);
  return line_file::Rewrite(FPath, lines);
}
