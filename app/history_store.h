// The entries the user settled on, newest last, kept across runs in history.tsv:
// one line per entry, "ISO-8601 local time<TAB>RO-EN or EN-RO<TAB>headword", oldest
// first, at most Bound() entries (the oldest dropped). Also the browser-like back and
// forward over this run's entries. Switched off, nothing is recorded or written.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

struct THistoryEntry {
  QDateTime When;
  QString Direction;  // "RO-EN" or "EN-RO"
  QString Headword;
  bool operator==(const THistoryEntry& o) const {
    return When == o.When && Direction == o.Direction && Headword == o.Headword;
  }
};

class THistoryStore {
 public:
  static constexpr int kDefaultBound = 10000;
  explicit THistoryStore(QString path, int bound = kDefaultBound);

  // Reads the file. A cut last line and lines that are not entries are left out; a
  // cut line is also removed from the file, so the next entry starts a line of its own.
  void Load();

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool on) { FEnabled = on; }
  int Bound() const { return FBound; }

  // Records an entry the user settled on (nothing when switched off, or when it is the
  // entry shown last). A new entry ends the forward part of back/forward. Returns false
  // when the file could not be written (the entry is kept for this run).
  bool Record(const QString& direction, const QString& headword,
              const QDateTime& when = QDateTime::currentDateTime());

  // Every entry, oldest first.
  const QList<THistoryEntry>& Entries() const { return FEntries; }
  // The entries newest first whose headword holds filter (ignoring case); with their
  // indexes into Entries().
  QList<int> NewestFirst(const QString& filter = {}) const;

  bool Remove(int index);
  bool Clear();

  // Back and forward over this run's recorded entries; null when there is none.
  const THistoryEntry* Back();
  const THistoryEntry* Forward();
  bool CanGoBack() const { return FCursor > 0; }
  bool CanGoForward() const { return FCursor + 1 < FVisited.size(); }

 private:
  bool Save() const;

  QString FPath;
  int FBound;
  bool FEnabled = true;
  QList<THistoryEntry> FEntries;
  QList<THistoryEntry> FVisited;  // this run's entries for back and forward
  qsizetype FCursor = -1;         // the shown entry in FVisited
};
