// Dictionary tables for window tests, written by our own Paradox writer: re.dat/re.dx
// (ROMANA 32, ENGLEZA 75) and er.dat/er.dx (ENGLEZA 31, ROMANA 70), Windows-1250 text,
// records in ascending byte order of the headword.
#pragma once

#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "dictionary/fold_index.h"
#include "engine/pdx_writer.h"
#include "platform/ui/ansi_text.h"

using TEntries = QList<QPair<QString, QString>>;

// Writes <folder>/<base>.dat and <base>.dx; returns the writer's result.
inline TResult WriteDictionaryTable(const QString& folder, const char* base, const char* keyName,
                                    uint8_t keySize, const char* valueName, uint8_t valueSize,
                                    const TEntries& entries) {
  std::vector<std::vector<uint8_t>> records;
  for (const auto& [headword, translation] : entries) {
    std::vector<uint8_t> record(size_t{keySize} + valueSize, 0);
    const QByteArray key = ToAnsiText(headword), value = ToAnsiText(translation);
    std::memcpy(record.data(), key.constData(), std::min<size_t>(key.size(), keySize));
    std::memcpy(record.data() + keySize, value.constData(),
                std::min<size_t>(value.size(), valueSize));
    records.push_back(std::move(record));
  }
  std::sort(records.begin(), records.end(), [keySize](const auto& a, const auto& b) {
    return std::memcmp(a.data(), b.data(), keySize) < 0;
  });
  TPdxTableDef def;
  def.TableName = std::string(base) + ".dat";
  def.Fields = {{keyName, pxtAlpha, keySize}, {valueName, pxtAlpha, valueSize}};
  def.BlockKiB = 1;  // small blocks: even a small fixture spans several blocks
  const std::string path = QDir(folder).filePath(base).toStdString();
  TPdxTableWriter writer;
  TResult result = writer.Create(path + ".dat", path + ".dx", def);
  for (size_t i = 0; result == tblOk && i < records.size(); ++i)
    result = writer.Add(records[i].data());
  return result == tblOk ? writer.Finish() : result;
}

inline TResult WriteRoEn(const QString& folder, const TEntries& entries) {
  return WriteDictionaryTable(folder, "re", "ROMANA", 32, "ENGLEZA", 75, entries);
}

inline TResult WriteEnRo(const QString& folder, const TEntries& entries) {
  return WriteDictionaryTable(folder, "er", "ENGLEZA", 31, "ROMANA", 70, entries);
}

// The folded side index (<base>-fold.dat/.dx) of the table <base>.dat already written.
inline bool WriteFolded(const QString& folder, const char* base) {
  const std::string path = QDir(folder).filePath(QLatin1String(base)).toStdString();
  return WriteFoldedIndex(path + ".dat", path + "-fold.dat", path + "-fold.dx", 0) == tblOk;
}

// An entry of a table with an article column.
struct TArticleEntry {
  QString headword, translation, article;  // an empty article: a blank reference
};
using TArticleEntries = QList<TArticleEntry>;

// Writes <folder>/<base>.dat, .dx and .MB: the headword (keySize bytes) and the short
// translation (valueSize) as WriteDictionaryTable does, then ARTICOL, a blob column with
// 20 leading bytes holding each entry's article as UTF-8 (a longer one lies in the .MB).
inline TResult WriteArticleTable(const QString& folder, const char* base, const char* keyName,
                                 uint8_t keySize, const char* valueName, uint8_t valueSize,
                                 TArticleEntries entries) {
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return ToAnsiText(a.headword) < ToAnsiText(b.headword);
  });
  TPdxTableDef def;
  def.TableName = std::string(base) + ".dat";
  def.Fields = {
      {keyName, pxtAlpha, keySize}, {valueName, pxtAlpha, valueSize}, {"ARTICOL", pxtBlob, 30}};
  def.BlockKiB = 1;
  const std::string path = QDir(folder).filePath(base).toStdString();
  TPdxTableWriter writer;
  TResult result = writer.Create(path + ".dat", path + ".dx", def);
  for (const TArticleEntry& entry : entries) {
    if (result != tblOk) break;
    std::vector<uint8_t> record(writer.RecordSize(), 0);
    const QByteArray key = ToAnsiText(entry.headword), value = ToAnsiText(entry.translation);
    std::memcpy(record.data(), key.constData(), std::min<size_t>(key.size(), keySize));
    std::memcpy(record.data() + keySize, value.constData(),
                std::min<size_t>(value.size(), valueSize));
    const QByteArray article = entry.article.toUtf8();
    if (!article.isEmpty())
      result = writer.PutMemo(
          record.data(), 2,
          TBytes(reinterpret_cast<const uint8_t*>(article.constData()), size_t(article.size())));
    if (result == tblOk) result = writer.Add(record.data());
  }
  return result == tblOk ? writer.Finish() : result;
}
