// The entries the user keeps to study, in the order added, kept in favourites.tsv:
// "RO-EN or EN-RO<TAB>headword" a line. Exported for flashcard programs as CSV (front:
// the headword, back: the article's plain text) or TSV.
#pragma once

#include <QList>
#include <QString>

#include <functional>

struct TFavourite {
  QString Direction;  // "RO-EN" or "EN-RO"
  QString Headword;
  bool operator==(const TFavourite& o) const {
    return Direction == o.Direction && Headword == o.Headword;
  }
};

class TFavouritesStore {
 public:
  explicit TFavouritesStore(QString path) : FPath(std::move(path)) {}

  // Reads the file; a cut last line and lines that are not entries are left out.
  void Load();

  bool Contains(const QString& direction, const QString& headword) const;
  // Adds the entry at the end, or removes it when it is there; returns whether it is a
  // favourite now. *saved (when given) is false when the file could not be written.
  bool Toggle(const QString& direction, const QString& headword, bool* saved = nullptr);
  bool Remove(int index);
  bool Clear();
  const QList<TFavourite>& Entries() const { return FEntries; }

  // The plain text of an entry's article, for the export.
  using TArticleText = std::function<QString(const TFavourite&)>;
  // RFC 4180 CSV, no header line: "headword","article" a record. False when the file
  // could not be written whole (it is then left as it was).
  bool ExportCsv(const QString& path, const TArticleText& article) const;
  // headword<TAB>article a line, the article's line breaks as "; ".
  bool ExportTsv(const QString& path, const TArticleText& article) const;

 private:
  bool Save() const;

  QString FPath;
  QList<TFavourite> FEntries;
};
