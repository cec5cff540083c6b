/*
 * Reads and writes files made of lines that each end in a line feed. Rewrite replaces the file
 * through a temporary one, while Append adds to it in place; a write cut short there is what
 * ReadLines detects.
 */
#include "app/line_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace line_file {

QStringList ReadLines(const QString& path, bool* cut) {
  if (cut) *cut = false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QStringList lines;
  qsizetype start = 0;
  for (;;) {
    const qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) break;
    lines << QString::fromUtf8(bytes.constData() + start, end - start);
    start = end + 1;
  }
  // Bytes left after the last line feed are a cut line: "a\nb" gives the one line "a", with start
  // 2 below size 3.
  if (start < bytes.size() && cut) *cut = true;
  return lines;
}

bool WriteWhole(const QString& path, const QByteArray& bytes) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool Rewrite(const QString& path, const QStringList& lines) {
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toUtf8() + '\n';
  return WriteWhole(path, bytes);
}

bool Append(const QString& path, const QString& line) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QFile file(path);
  // Unbuffered, so the line and its line feed go to the system together instead of in buffer-sized
  // pieces.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
  const QByteArray bytes = line.toUtf8() + '\n';
  return file.write(bytes) == bytes.size() && file.flush();
}

QString Field(QString text) {
  for (QChar& c : text) {
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  }
  return text;
}

}  // namespace line_file
