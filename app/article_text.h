// What the article pane shows for one entry: the headword in bold, then the article,
// each of its lines (a sense, a note, a numbered item) a line of its own. Text only:
// the entry's characters are never read as markup.
#pragma once

#include <QString>
#include <QStringList>

// The lines of an article: split at line breaks (LF or CR LF), blank lines at its
// start and end left out.
QStringList ArticleLines(const QString& article);
