// What the article pane shows for one entry: the headword in bold, then the article,
// each of its lines (a sense, a note, a numbered item) a line of its own. Text only:
// the entry's characters are never read as markup.
#pragma once

#include <QString>
#include <QStringList>

class TALPTable;

// The lines of an article: split at line breaks (LF or CR LF), blank lines at its
// start and end left out.
QStringList ArticleLines(const QString& article);

// The whole article of table's current record, from its article column (UTF-8, or the
// table's code page for a memo column). Empty when the table has no article column, the
// record's article is blank, or its memo file is missing or damaged: the caller shows
// the translation then. Never raises.
QString ArticleText(TALPTable& table);
