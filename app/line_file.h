// A small text file of whole lines (the user's history and favourites), kept so that a
// crash never leaves a half line behind a later one and never loses what was there.
// Lines are UTF-8 and end with a line feed; a last line without its line feed (a write
// cut short) is not a line.
#pragma once

#include <QString>
#include <QStringList>

namespace line_file {

// Returns the whole lines of the file at path; an absent file has none. When the file
// ends in a cut line, *cut is set (when given) and that line is left out.
QStringList ReadLines(const QString& path, bool* cut = nullptr);

// Replaces the file with bytes in one rename: readers see the old file or the new
// one. Makes the folder when missing. False when anything fails; the old file stays.
bool WriteWhole(const QString& path, const QByteArray& bytes);

// Replaces the file with lines in one rename: readers see the old file or the new
// one. Makes the folder when missing. False when anything fails; the old file stays.
bool Rewrite(const QString& path, const QStringList& lines);

// Adds one line at the end with a single write, so that a crash leaves the line whole
// or absent. False when the write fails.
bool Append(const QString& path, const QString& line);

// A field of a tab-separated line: tabs and line breaks become spaces.
QString Field(QString text);

}  // namespace line_file
