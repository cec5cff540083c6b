// The hand-over file of a second start: one entry per line, every line ended
// by CR LF, no byte-order mark, text in the system's 8-bit encoding for
// command lines (the encoding the entries came in).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The file's bytes for entries.
QByteArray EncodeHandOverLines(const QStringList& entries);

// Entries of a file's bytes; CR LF, a lone CR or a lone LF each end a line,
// and a final line needs no ending.
QStringList DecodeHandOverLines(const QByteArray& bytes);

// Replaces the file at path: writes a new file beside it (created exclusively,
// never through a link) and renames it over path, so a link planted at path is
// replaced, not followed. False when the file could not be written.
bool WriteHandOverFile(const QString& path, const QStringList& entries);

// The entries of the file at path (not followed when it is a link); empty
// when it is missing, is not a plain file, or cannot be read.
QStringList ReadHandOverFile(const QString& path);
